#include "framework/core/EventRuntime.h"

#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace {

engine::Handle<EventRuntime>& StoredInstance() {
  static engine::Handle<EventRuntime> instance;
  return instance;
}

// Hidden in the hierarchy, never saved, kept when unused assets are unloaded.
constexpr auto kHidden = engine::HideFlags::HideInHierarchy | engine::HideFlags::DontSaveInEditor |
                         engine::HideFlags::DontSaveInBuild | engine::HideFlags::DontUnloadUnusedAsset;
static_assert(static_cast<uint32_t>(kHidden) == 53);

}  // namespace

EventRuntime* EventRuntime::Instance() {
  auto& stored = StoredInstance();
  if (EventRuntime* live = stored.get()) return live;
  auto* go = engine::GameObject::Create("EventRuntime");
  go->setHideFlags(kHidden);
  auto* runtime = go->AddComponent<EventRuntime>();
  stored = runtime;
  engine::GameObject::DontDestroyOnLoad(go);
  return runtime;
}

void EventRuntime::Add(std::vector<Callback>& list, Callback callback) {
  if (std::find(list.begin(), list.end(), callback) != list.end()) return;
  list.push_back(std::move(callback));
}

void EventRuntime::Remove(std::vector<Callback>& list, const Callback& callback) {
  if (auto it = std::find(list.begin(), list.end(), callback); it != list.end()) list.erase(it);
}

void EventRuntime::AddUpdate(Callback callback) { Add(updates, std::move(callback)); }
void EventRuntime::AddLateUpdate(Callback callback) { Add(lateupdates, std::move(callback)); }
void EventRuntime::AddDispose(Callback callback) { Add(dispose, std::move(callback)); }
void EventRuntime::RemoveUpdate(const Callback& callback) { Remove(updates, callback); }
void EventRuntime::RemoveLateUpdate(const Callback& callback) { Remove(lateupdates, callback); }
void EventRuntime::RemoveDispose(const Callback& callback) { Remove(dispose, callback); }

void EventRuntime::Run(const std::vector<Callback>& list) {
  // The length is read before every step: callbacks added during the pass run in it, and one
  // that removes itself makes the next one wait for the following pass.
  for (std::size_t index = 0; index < list.size(); ++index) {
    Callback callback = list[index];  // the list may change under the call
    try {
      callback();
    } catch (const std::exception& e) {
      engine::Log::Error(engine::MessageAndTrace(e));
    } catch (...) {
      engine::Log::Error("unknown exception in a frame event callback");
    }
  }
}

void EventRuntime::Start() {
  // A second EventRuntime never survives.
  if (StoredInstance().get() != this) engine::Object::Destroy(gameObject());
}

// The passes keep the component alive: a callback may destroy its object at once.
void EventRuntime::Update() {
  auto keep = shared_from_this();
  Run(updates);
}
void EventRuntime::LateUpdate() {
  auto keep = shared_from_this();
  Run(lateupdates);
}
void EventRuntime::OnDestroy() {
  auto keep = shared_from_this();
  Run(dispose);
}
