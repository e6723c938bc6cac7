/*
 * Drives the frame loop: Frame runs behaviour callbacks, triggers, routines, posted completions,
 * render hooks, rendering, deferred destruction and scene loading in a fixed order. Behaviours sit
 * in a list sorted by execution order, and each pass walks a copy of it through handles, so a
 * callback may add or destroy behaviours. The mutex covers only the posted completions; the other
 * state is touched without a lock, so Post is the one call here meant for other threads.
 */
#include "engine/core/Player.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/physics/Physics.h"

namespace engine {
namespace {

struct RoutineEntry {
  Handle<Behaviour> owner;
  // Only compared, never followed, so StopRoutinesOf can match an owner whose handle already reads
  // as null.
  Behaviour* ownerKey;
  Routine routine;
  bool stopped = false;
};

struct PlayerState {
  std::vector<Handle<Behaviour>> behaviours;
  std::vector<int> orders;  // ExecutionOrder of each entry, kept beside it for sorted insertion
  // Held by pointer, so an entry stays in place when a routine being resumed starts another and
  // the vector grows.
  std::vector<std::unique_ptr<RoutineEntry>> routines;
  std::mutex postMutex;
  std::vector<std::function<void()>> posted;
  std::vector<std::pair<int, std::function<void()>>> renderHooks;
  int nextHook = 1;
};

PlayerState& S() {
  static PlayerState s;
  return s;
}

void Guard(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Error("unknown exception in a frame callback");
  }
}

std::vector<Handle<Behaviour>> Snapshot() { return S().behaviours; }

void RunRoutines() {
  auto& s = S();
  // Routines started while this pass runs wait for the next frame.
  std::size_t n = s.routines.size();
  for (std::size_t i = 0; i < n && i < s.routines.size(); ++i) {
    RoutineEntry* e = s.routines[i].get();
    if (e->stopped) continue;
    Behaviour* owner = e->owner.get();
    // Deactivating the object ends its routines for good; they do not resume when it is activated
    // again.
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
      e->stopped = true;
      continue;
    }
    if (e->routine.Ready()) e->routine.Resume();
    if (e->routine.Done()) e->stopped = true;
  }
  std::erase_if(s.routines, [](const auto& e) { return e->stopped; });
}

}  // namespace

void Player::RegisterBehaviour(Behaviour* behaviour) {
  auto& s = S();
  int order = behaviour->ExecutionOrder();
  // upper_bound places a newcomer after its equals: with orders 0, 0, 10 a new 0 goes in at index
  // 2. The index is taken before the insert, which invalidates pos, and keeps both vectors in
  // step.
  auto pos = std::upper_bound(s.orders.begin(), s.orders.end(), order);
  auto index = pos - s.orders.begin();
  s.orders.insert(pos, order);
  s.behaviours.insert(s.behaviours.begin() + index, Handle<Behaviour>(behaviour));
}

void Player::Frame() {
  auto& s = S();
  Time::BeginFrame();
  std::vector<std::function<void()>> completions;
  {
    // Taken at the start of the frame but run after the routines; anything posted from here on
    // waits for the next frame.
    std::lock_guard lock(s.postMutex);
    completions.swap(s.posted);
  }

  for (auto& h : Snapshot()) {
    Behaviour* b = h.get();
    if (b && !b->started_ && b->isActiveAndEnabled()) {
      // Set before the call, so Start is not repeated next frame whatever happens inside it.
      b->started_ = true;
      b->Call("Start", [b] { b->Start(); });
    }
  }
  Physics::StepTriggers();
  for (auto& h : Snapshot()) {
    Behaviour* b = h.get();
    // A behaviour created during this pass starts (and first updates) next frame.
    if (b && b->started_ && b->isActiveAndEnabled()) b->Call("Update", [b] { b->Update(); });
  }
  RunRoutines();
  for (auto& c : completions) Guard(c);
  for (auto& h : Snapshot()) {
    Behaviour* b = h.get();
    if (b && b->started_ && b->isActiveAndEnabled()) b->Call("LateUpdate", [b] { b->LateUpdate(); });
  }
  // A copy, so hooks may add or remove hooks; one removed during the pass still runs this frame.
  auto hooks = s.renderHooks;
  for (auto& [id, hook] : hooks) Guard(hook);
  RenderingStep::Run();

  // Destructions requested during the frame finish before a pending scene load; the second call
  // handles those requested while loading.
  Object::ProcessPendingDestroys();
  SceneManager::ProcessPendingLoad();
  Object::ProcessPendingDestroys();

  // Runs backwards, so erasing an entry does not shift those still to be checked. Both vectors
  // lose the same index.
  for (std::size_t i = s.behaviours.size(); i-- > 0;) {
    if (!s.behaviours[i].get()) {
      s.behaviours.erase(s.behaviours.begin() + static_cast<std::ptrdiff_t>(i));
      s.orders.erase(s.orders.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void Player::RunFrames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

bool Player::RunUntil(const std::function<bool()>& done, int maxFrames) {
  // The condition is tested after each frame, so with a positive maxFrames at least one frame runs
  // even if it already holds.
  for (int i = 0; i < maxFrames; ++i) {
    Frame();
    if (done()) return true;
  }
  return done();
}

void Player::Post(std::function<void()> completion) {
  auto& s = S();
  std::lock_guard lock(s.postMutex);
  s.posted.push_back(std::move(completion));
}

int Player::AddRenderHook(std::function<void()> hook) {
  auto& s = S();
  s.renderHooks.emplace_back(s.nextHook, std::move(hook));
  return s.nextHook++;
}

void Player::RemoveRenderHook(int id) {
  std::erase_if(S().renderHooks, [id](auto& p) { return p.first == id; });
}

void Player::StartRoutine(Behaviour* owner, Routine routine) {
  if (!owner || !owner->IsAlive() || routine.Done()) return;
  if (!owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
    Log::Error("a routine cannot start on an inactive object");
    return;
  }
  auto entry = std::make_unique<RoutineEntry>(RoutineEntry{Handle<Behaviour>(owner), owner, std::move(routine)});
  // The first step runs here, inside the caller, not in the next frame; a routine that finishes in
  // it is never listed.
  entry->routine.Resume();
  if (!entry->routine.Done()) S().routines.push_back(std::move(entry));
}

void Player::StopRoutinesOf(Behaviour* owner) {
  for (auto& e : S().routines) {
    // Marked rather than erased, because RunRoutines may be walking the list; it drops marked
    // entries at the end of its pass.
    if (e->ownerKey == owner) e->stopped = true;
  }
}

void Player::Quit() {
  // Live behaviours are told whether active or not, unlike in SetFocus and SetPause, and before
  // the objects are destroyed.
  for (auto& h : Snapshot()) {
    if (Behaviour* b = h.get()) b->Call("OnApplicationQuit", [b] { b->OnApplicationQuit(); });
  }
  Object::DestroyAllForReset();
  S().routines.clear();
}

void Player::SetFocus(bool focus) {
  for (auto& h : Snapshot()) {
    if (Behaviour* b = h.get(); b && b->isActiveAndEnabled())
      b->Call("OnApplicationFocus", [b, focus] { b->OnApplicationFocus(focus); });
  }
}

void Player::SetPause(bool pause) {
  for (auto& h : Snapshot()) {
    if (Behaviour* b = h.get(); b && b->isActiveAndEnabled())
      b->Call("OnApplicationPause", [b, pause] { b->OnApplicationPause(pause); });
  }
}

void Player::Reset() {
  auto& s = S();
  // Routines go first, while the objects they may refer to still exist.
  s.routines.clear();
  Object::DestroyAllForReset();
  Physics::ResetTriggers();
  s.behaviours.clear();
  s.orders.clear();
  // Completions are dropped outside the lock: destroying one may join a worker that is itself
  // waiting to post.
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(s.postMutex);
    dropped.swap(s.posted);
  }
  dropped.clear();
  s.renderHooks.clear();
  RenderingStep::ResetForTests();
  SceneManager::Reset();
  Time::Reset();
}

}  // namespace engine
