/*
 * Turns each log call into an entry in one bounded queue, then echoes it to stderr if asked and
 * hands it to the listeners on the calling thread. The logging calls all go through Write, which
 * holds the mutex only to store the entry and pick up the current listener set, so echo and
 * listeners run unlocked. Adding or removing a listener publishes a new vector instead of editing
 * the one a writer may be walking. The on/off switch is a separate atomic, so a disabled log takes
 * no lock.
 */
#include "engine/core/Log.h"

#include "engine/core/Object.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::deque<LogEntry> entries;
  // Copied on change, so a log write takes the current set without copying it.
  std::shared_ptr<const std::vector<std::pair<int, Log::Listener>>> listeners =
      std::make_shared<const std::vector<std::pair<int, Log::Listener>>>();
  int nextId = 1;
  bool echo = false;
};

LogState& State() {
  static LogState state;
  return state;
}

// Per thread, so a listener busy on one thread does not silence the listeners for entries logged
// on another.
thread_local bool inListener = false;
std::atomic<bool> enabled{true};

const char* TypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "error";
    case LogType::Assert: return "assert";
    case LogType::Warning: return "warning";
    case LogType::Log: return "info";
    case LogType::Exception: return "exception";
  }
  return "info";
}

}  // namespace

namespace {
// Write has no context parameter, so the Warning overload leaves the id here just before calling
// it.
thread_local int pendingContext = 0;  // the context of the entry being written
}  // namespace

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
  if (!enabled.load(std::memory_order_relaxed)) return;
  LogEntry entry{type, std::string(message), std::string(stackTrace), pendingContext};
  // Cleared as soon as it is taken, so an entry logged by a listener during this write does not
  // inherit the object.
  pendingContext = 0;
  std::shared_ptr<const std::vector<std::pair<int, Listener>>> listeners;
  bool echo;
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.entries.push_back(entry);
    // The oldest entry makes room: with Capacity 20000, the 20001st entry pushes out the first.
    if (s.entries.size() > Capacity) s.entries.pop_front();
    // Holding this reference keeps the set valid after the lock is released; a listener removed
    // meanwhile may still receive this entry.
    listeners = s.listeners;
    echo = s.echo;
  }
  if (echo) {
    std::fprintf(stderr, "[%s] %s%s%s\n", TypeName(type), entry.message.c_str(),
                 entry.stackTrace.empty() ? "" : "\n", entry.stackTrace.c_str());
  }
  if (inListener) return;  // a listener that logs must not recurse into the listeners
  inListener = true;
  for (const auto& [id, listener] : *listeners) {
    // A throw is swallowed, not logged, so the remaining listeners still run and inListener is
    // reset below.
    try {
      listener(entry);
    } catch (...) {
    }
  }
  inListener = false;
}

void Log::Info(std::string_view message) { Write(LogType::Log, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Warning(std::string_view message, const Object* context) {
  pendingContext = context ? context->GetInstanceID() : 0;
  Write(LogType::Warning, message);
  // Needed when the log is disabled: Write then returns before clearing the id, and a later entry
  // would pick it up.
  pendingContext = 0;
}
void Log::Error(std::string_view message) { Write(LogType::Error, message); }
void Log::Exception(const std::exception& e) { Write(LogType::Exception, e.what(), StackTraceOf(e)); }

int Log::AddThreadedListener(Listener listener) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Ids start at 1 and are not reused; Reset leaves the counter alone, so an old id cannot remove
  // a newer listener.
  int id = s.nextId++;
  auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*s.listeners);
  next->emplace_back(id, std::move(listener));
  s.listeners = std::move(next);
  return id;
}

void Log::RemoveThreadedListener(int id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*s.listeners);
  std::erase_if(*next, [id](const auto& p) { return p.first == id; });
  s.listeners = std::move(next);
}

std::vector<LogEntry> Log::Entries() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return {s.entries.begin(), s.entries.end()};
}

std::vector<std::string> Log::Messages(LogType type) {
  std::vector<std::string> out;
  // Entries() returns a copy, so this loop runs without the lock.
  for (const auto& e : Entries()) {
    if (e.type == type) out.push_back(e.message);
  }
  return out;
}

std::size_t Log::Count(LogType type) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::size_t n = 0;
  for (const auto& e : s.entries) n += e.type == type;
  return n;
}

bool Log::Contains(std::string_view fragment) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  for (const auto& e : s.entries) {
    if (e.message.find(fragment) != std::string::npos || e.stackTrace.find(fragment) != std::string::npos)
      return true;
  }
  return false;
}

void Log::Clear() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.entries.clear();
}

void Log::SetEcho(bool echo) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

void Log::SetEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }
bool Log::IsEnabled() { return enabled.load(std::memory_order_relaxed); }

void Log::Reset() {
  enabled.store(true, std::memory_order_relaxed);
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.entries.clear();
  s.listeners = std::make_shared<const std::vector<std::pair<int, Listener>>>();
}

std::string StackTraceOf(const std::exception& e) {
  // typeid on the reference gives the thrown object's actual type, not std::exception; the
  // spelling of name() depends on the compiler.
  return std::string("  at ") + typeid(e).name() + ": " + e.what();
}

std::string MessageAndTrace(const std::exception& e) { return std::string(e.what()) + "\n" + StackTraceOf(e); }

}  // namespace engine
