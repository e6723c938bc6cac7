/*
 * Keeps one process-wide list of handlers, each tied to an owner behaviour and a function name,
 * and calls the fitting ones when an event is sent to an object. Adding and removing both sweep
 * out entries whose owner is gone, so dead owners need no clean-up of their own. SendBetween picks
 * the events of a time window and passes each to Send, which selects from the list first and calls
 * afterwards.
 */
#include "engine/animation/AnimationEvents.h"

#include <exception>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct Entry {
  Handle<Behaviour> owner;
  // Only compared by address, never dereferenced.
  const Behaviour* raw;
  std::string name;
  AnimationEvents::Handler handler;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

}  // namespace

void AnimationEvents::AddHandler(Behaviour* owner, std::string functionName, Handler handler) {
  if (!owner || !handler) return;
  std::erase_if(Entries(), [](const Entry& e) { return !e.owner; });
  Entries().push_back(Entry{Handle<Behaviour>(owner), owner, std::move(functionName), std::move(handler)});
}

void AnimationEvents::RemoveHandlers(const Behaviour* owner) {
  std::erase_if(Entries(), [owner](const Entry& e) { return e.raw == owner || !e.owner; });
}

int AnimationEvents::Send(GameObject* target, const AnimationEvent& event) {
  if (!target) return 0;
  // Handlers may register or remove others while they run.
  std::vector<Entry> matching;
  for (const Entry& e : Entries()) {
    Behaviour* b = e.owner.get();
    if (b && b->gameObject() == target && e.name == event.functionName) matching.push_back(e);
  }
  int n = 0;
  for (const Entry& e : matching) {
    Behaviour* b = e.owner.get();
    // Tested again here because an earlier handler may have destroyed or disabled this owner.
    if (!b || !b->isActiveAndEnabled()) continue;
    // Counted before the call, so a handler that throws still counts.
    ++n;
    try {
      e.handler(event);
    } catch (const std::exception& ex) {
      Log::Exception(ex);
    }
  }
  return n;
}

void AnimationEvents::SendBetween(GameObject* target, const AnimationClip& clip, float from, float to) {
  const std::vector<AnimationEvent> events = clip.events;  // a handler may change the clip
  // A handler may destroy the target; the handle then reads as null and the remaining events are
  // dropped.
  Handle<GameObject> keep(target);
  for (const AnimationEvent& e : events) {
    if (!keep) return;
    if (e.time > from && e.time <= to) Send(target, e);
  }
}

void AnimationEvents::ResetForTests() { Entries().clear(); }

}  // namespace engine
