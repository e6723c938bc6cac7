#pragma once
// ZFBase is both the base class of the framework's long-lived modules and, through its static
// members, the process-wide host that keeps them in one list and drives them each frame: a
// one-time Initial when added, Start before the first Update (retried each frame until it
// returns normally), Update, LateUpdate and, on an optional sub-thread, SubUpdate at most once
// per main frame.
//
// Modules are held by shared ownership, and know it, so scripts can be handed one by reference.
// The per-frame snapshot and the sub-thread's own copy of it keep a released module alive until
// no pass can reach it any more, so a sub pass that is still running while the main thread
// releases a module never touches freed memory.
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AutoResetEvent.h"
#include "framework/core/TypeName.h"

namespace morvane::Framework {

class ZFBase : public std::enable_shared_from_this<ZFBase> {
 public:
  // The size of the per-frame snapshot: with more registered modules UpdateAll fails.
  static constexpr int32_t MaxModules = 64;

  ZFBase() = default;
  virtual ~ZFBase() = default;
  ZFBase(const ZFBase&) = delete;
  ZFBase& operator=(const ZFBase&) = delete;

  virtual void Dispose() {}
  virtual bool Pause() const { return pause; }
  virtual void SetPause(bool value) { pause = value; }

  // The first registered module that is a T (a subclass counts); otherwise a new T is appended
  // and its Initial runs at once (not guarded: its exception reaches the caller, the module
  // stays registered). Start comes with the next UpdateAll.
  template <class T>
  static std::shared_ptr<T> AddModule() {
    std::shared_ptr<T> module;
    {
      std::lock_guard lock(ModulesLock());
      for (const auto& m : Modules()) {
        if (auto cast = std::dynamic_pointer_cast<T>(m)) return cast;
      }
      module = std::make_shared<T>();
      Modules().push_back(module);
    }
    static_cast<ZFBase&>(*module).Initial();
    return module;
  }

  // Any thread: the list is read under its lock.
  template <class T>
  static std::shared_ptr<T> GetModule() {
    std::lock_guard lock(ModulesLock());
    for (const auto& m : Modules()) {
      if (auto cast = std::dynamic_pointer_cast<T>(m)) return cast;
    }
    return nullptr;
  }

  // Removes the first module that is a T, then calls its Dispose (not guarded) and returns it.
  template <class T>
  static std::shared_ptr<T> ReleaseModule() {
    std::shared_ptr<T> found;
    {
      std::lock_guard lock(ModulesLock());
      auto& list = Modules();
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (auto cast = std::dynamic_pointer_cast<T>(*it)) {
          found = std::move(cast);
          list.erase(it);
          break;
        }
      }
    }
    if (found) found->Dispose();
    return found;
  }

  // The first module whose TypeName equals T's simple (unqualified) name.
  template <class T>
  static std::shared_ptr<ZFBase> GetModuleByType() {
    return GetModuleByName(SimpleTypeName<T>());
  }
  // Any thread.
  static std::shared_ptr<ZFBase> GetModuleByName(std::string_view type);
  static std::shared_ptr<ZFBase> ReleaseModuleByName(std::string_view type);

  static void UpdateAll(float time);
  static void LateUpdateAll();
  static void OpenSubThread();
  // Asks the sub-thread to stop; it ends when the next LateUpdateAll wakes it.
  static void CloseSubThread();
  static void DisposeAll();

  // Stops the sub-thread at once (wakes it) and joins it. Called at application quit; safe to
  // call when no sub-thread exists.
  static void Shutdown();
  // Tests: joins the sub-thread and forgets every module (without Dispose), the snapshot and
  // the frame counters.
  static void ResetForTests();

  static int32_t ModuleCount();
  static int32_t MainFrame();
  static int32_t SubFrame();
  // Whether the sub-thread's wake-up event exists (from OpenSubThread until the thread ends).
  static bool HasSubEvent();
  // Sub-threads whose loop has not yet returned.
  static int32_t SubThreadsAlive();

 protected:
  virtual std::string TypeName() const { return "ZFBase"; }
  virtual void Initial() {}
  virtual void Start() {}
  virtual void Update(float time) {}
  virtual void LateUpdate() {}
  virtual void SubUpdate() {}

  bool pause = false;

 private:
  struct Host;
  static Host& State();
  // The module list and its lock. Lookups may come from any thread; changes come from the main
  // thread. The lock is never held while a module's own code runs.
  static std::vector<std::shared_ptr<ZFBase>>& Modules();
  static std::mutex& ModulesLock();
  // A copy of the list, taken under the lock.
  static std::vector<std::shared_ptr<ZFBase>> ModulesCopy();
  static void SubLoop(Host& host, std::shared_ptr<engine::AutoResetEvent> event);
  static void SubPass(Host& host);

  uint32_t CallCount = 0;  // frames in which Update was called; 0 until Start has succeeded
};

}  // namespace morvane::Framework
