#pragma once
// The engine log: info, warning, error and exception entries, a threaded log-message event that
// fires on whichever thread logged, and a bounded in-memory sink that tests and the player read.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogType { Error, Assert, Warning, Log, Exception };

struct LogEntry {
  LogType type = LogType::Log;
  std::string message;
  std::string stackTrace;
  // The instance id of the object the entry is about (0: none).
  int contextInstanceID = 0;
};

class Log {
 public:
  using Listener = std::function<void(const LogEntry&)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  // A warning about an object (its instance id is kept with the entry).
  static void Warning(std::string_view message, const Object* context);
  static void Error(std::string_view message);
  // Logs an exception as an exception entry: its message, with the trace kept apart.
  static void Exception(const std::exception& e);
  static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

  // The threaded log-message event. Listeners run on the logging thread, outside any lock, each
  // guarded: a listener that throws is dropped for that message and never re-enters the log.
  static int AddThreadedListener(Listener listener);
  static void RemoveThreadedListener(int id);

  // The sink: the most recent entries (at most Capacity), oldest first.
  static constexpr std::size_t Capacity = 20000;
  static std::vector<LogEntry> Entries();
  static std::vector<std::string> Messages(LogType type);
  static std::size_t Count(LogType type);
  static bool Contains(std::string_view fragment);
  static void Clear();

  // Mirror every entry to stderr (the player turns this on).
  static void SetEcho(bool echo);

  // The engine's log switch: while off, nothing is logged at all (no entry, no listener, no
  // echo). On by default and after Reset.
  static void SetEnabled(bool enabled);
  static bool IsEnabled();

  // Tests: drop listeners and entries.
  static void Reset();
};

// The textual trace of an exception. C++ exceptions carry no stack, so the trace names the
// exception's type and message; callers use it where a log form asks for "the stack trace".
std::string StackTraceOf(const std::exception& e);
// "message\ntrace": the form most guarded callbacks log.
std::string MessageAndTrace(const std::exception& e);

}  // namespace engine
