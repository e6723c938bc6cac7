#include "framework/core/ZFBase.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SpinLock.h"

namespace morvane::Framework {

namespace {

using Snapshot = std::array<std::shared_ptr<ZFBase>, ZFBase::MaxModules>;

// Module passes log the trace alone.
template <class F>
void Guarded(F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    engine::Log::Error(engine::StackTraceOf(e));
  } catch (...) {
    engine::Log::Error("unknown exception in a module pass");
  }
}

}  // namespace

struct ZFBase::Host {
  // Changed on the main thread under modulesLock; read under it from any thread.
  std::mutex modulesLock;
  std::vector<std::shared_ptr<ZFBase>> modules;

  // Main thread only.
  Snapshot staging;  // the next snapshot, built outside the lock
  bool open = false;  // a sub-thread has been opened and not closed
  std::thread worker;
  std::shared_ptr<engine::AutoResetEvent> workerEvent;

  // The snapshot: written by the main thread under snapshotLock (the main thread reads it
  // freely); the sub-thread copies it under the lock into its own array.
  engine::SpinLock snapshotLock;
  Snapshot buffer;
  int32_t buffLen = 0;

  // Sub-thread only.
  Snapshot subBuffer;

  std::atomic<int32_t> mainFrame{0};
  std::atomic<int32_t> subFrame{0};
  std::atomic<bool> running{false};
  std::atomic<int32_t> alive{0};

  // The event LateUpdateAll signals; the sub-thread drops it when it ends.
  engine::SpinLock eventLock;
  std::shared_ptr<engine::AutoResetEvent> are;

  std::shared_ptr<engine::AutoResetEvent> CurrentEvent() {
    std::lock_guard lock(eventLock);
    return are;
  }

  void StopAndJoin() {
    open = false;
    running.store(false);
    // Asked from inside a sub pass: the loop ends after this pass and the main thread joins it
    // on the next open, shutdown or process exit.
    if (worker.joinable() && worker.get_id() == std::this_thread::get_id()) return;
    if (worker.joinable()) {
      workerEvent->Set();
      worker.join();
    }
    workerEvent.reset();
    std::lock_guard lock(eventLock);
    are.reset();
  }

  ~Host() { StopAndJoin(); }
};

ZFBase::Host& ZFBase::State() {
  static Host host;
  return host;
}

std::vector<std::shared_ptr<ZFBase>>& ZFBase::Modules() { return State().modules; }
std::mutex& ZFBase::ModulesLock() { return State().modulesLock; }

std::vector<std::shared_ptr<ZFBase>> ZFBase::ModulesCopy() {
  std::lock_guard lock(ModulesLock());
  return Modules();
}

std::shared_ptr<ZFBase> ZFBase::GetModuleByName(std::string_view type) {
  // TypeName is the module's own code: it runs on a copy, outside the lock.
  for (const auto& m : ModulesCopy()) {
    if (m->TypeName() == type) return m;
  }
  return nullptr;
}

std::shared_ptr<ZFBase> ZFBase::ReleaseModuleByName(std::string_view type) {
  std::shared_ptr<ZFBase> module;
  for (const auto& m : ModulesCopy()) {
    if (m->TypeName() == type) {
      module = m;
      break;
    }
  }
  if (!module) return nullptr;
  {
    std::lock_guard lock(ModulesLock());
    auto& list = Modules();
    auto it = std::find(list.begin(), list.end(), module);
    if (it == list.end()) return nullptr;  // released meanwhile
    list.erase(it);
  }
  module->Dispose();
  return module;
}

void ZFBase::UpdateAll(float time) {
  auto& h = State();
  std::size_t count;
  {
    std::lock_guard lock(h.modulesLock);
    count = h.modules.size();
    if (count <= static_cast<std::size_t>(MaxModules))
      for (std::size_t k = 0; k < count; ++k) h.staging[k] = h.modules[k];
  }
  if (count > static_cast<std::size_t>(MaxModules)) {
    h.mainFrame.fetch_add(1);
    throw std::invalid_argument("module host holds more than 64 modules");
  }
  {
    std::lock_guard lock(h.snapshotLock);
    for (std::size_t k = 0; k < h.buffer.size(); ++k) std::swap(h.buffer[k], h.staging[k]);
    h.buffLen = static_cast<int32_t>(count);
  }
  // The previous snapshot's references are dropped outside the lock: the last one of a
  // released module runs its destructor here.
  for (auto& old : h.staging) old.reset();
  // The frame is counted once its snapshot is in place, so that a sub pass that sees the new
  // frame number also sees that frame's modules.
  h.mainFrame.fetch_add(1);

  for (int32_t k = 0; k < h.buffLen; ++k) {
    ZFBase* m = h.buffer[k].get();
    Guarded([&] {
      if (m->CallCount == 0) m->Start();
      m->CallCount += 1;
      m->Update(time);
    });
  }
}

void ZFBase::LateUpdateAll() {
  auto& h = State();
  for (int32_t k = 0; k < h.buffLen; ++k) {
    ZFBase* m = h.buffer[k].get();
    Guarded([&] { m->LateUpdate(); });
  }
  if (auto event = h.CurrentEvent()) event->Set();
}

void ZFBase::SubPass(Host& h) {
  int32_t n;
  {
    std::lock_guard lock(h.snapshotLock);
    n = h.buffLen;
    for (int32_t k = 0; k < n; ++k) h.subBuffer[k] = h.buffer[k];
  }
  for (int32_t k = 0; k < n; ++k) {
    ZFBase* m = h.subBuffer[k].get();
    Guarded([&] { m->SubUpdate(); });
  }
  for (int32_t k = 0; k < n; ++k) h.subBuffer[k].reset();
}

void ZFBase::SubLoop(Host& h, std::shared_ptr<engine::AutoResetEvent> event) {
  while (h.running.load()) {
    if (h.mainFrame.load() == h.subFrame.load()) {
      event->Wait();
    } else {
      SubPass(h);
      h.subFrame.store(h.mainFrame.load());
    }
  }
  {
    std::lock_guard lock(h.eventLock);
    if (h.are == event) h.are.reset();
  }
  h.alive.fetch_sub(1);
}

void ZFBase::OpenSubThread() {
  auto& h = State();
  if (h.open) return;
  // A thread that was closed but has not been woken yet is ended and joined first, so that
  // there is never more than one sub-thread.
  if (h.worker.joinable()) {
    h.workerEvent->Set();
    h.worker.join();
  }
  h.running.store(true);
  auto event = std::make_shared<engine::AutoResetEvent>(false);
  {
    std::lock_guard lock(h.eventLock);
    h.are = event;
  }
  h.workerEvent = event;
  h.alive.fetch_add(1);
  h.worker = std::thread([&h, event] { SubLoop(h, event); });
  h.open = true;
}

void ZFBase::CloseSubThread() {
  auto& h = State();
  h.open = false;
  h.running.store(false);
}

void ZFBase::DisposeAll() {
  auto& h = State();
  const auto list = ModulesCopy();
  for (const auto& m : list) m->Dispose();
  std::vector<std::shared_ptr<ZFBase>> dropped;
  {
    std::lock_guard lock(h.modulesLock);
    dropped.swap(h.modules);
  }
}

void ZFBase::Shutdown() { State().StopAndJoin(); }

void ZFBase::ResetForTests() {
  auto& h = State();
  h.StopAndJoin();
  std::vector<std::shared_ptr<ZFBase>> forgotten;
  {
    std::lock_guard lock(h.modulesLock);
    forgotten.swap(h.modules);
  }
  {
    std::lock_guard lock(h.snapshotLock);
    for (std::size_t k = 0; k < h.buffer.size(); ++k) std::swap(h.buffer[k], h.staging[k]);
    h.buffLen = 0;
  }
  for (auto& old : h.staging) old.reset();
  h.mainFrame.store(0);
  h.subFrame.store(0);
}

int32_t ZFBase::ModuleCount() {
  std::lock_guard lock(ModulesLock());
  return static_cast<int32_t>(Modules().size());
}
int32_t ZFBase::MainFrame() { return State().mainFrame.load(); }
int32_t ZFBase::SubFrame() { return State().subFrame.load(); }
bool ZFBase::HasSubEvent() { return State().CurrentEvent() != nullptr; }
int32_t ZFBase::SubThreadsAlive() { return State().alive.load(); }

}  // namespace morvane::Framework
