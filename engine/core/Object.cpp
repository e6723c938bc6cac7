#include "engine/core/Object.h"

#include <atomic>
#include <exception>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct Registry {
  std::unordered_map<int, std::shared_ptr<Object>> owned;
  std::unordered_map<int, Object*> all;  // every live object, owned here or by a game object
  std::vector<Handle<Object>> pending;
};

// Never destroyed, for the same reason as the game-object list: objects may outlive other
// statics at process exit.
Registry& R() {
  static auto* r = new Registry;
  return *r;
}

std::atomic<int> nextId{1};

}  // namespace

Object::Object(std::string name) : id_(nextId++), name_(std::move(name)) { R().all[id_] = this; }

Object::~Object() { R().all.erase(id_); }

void Object::Register(std::shared_ptr<Object> obj) { R().owned[obj->id_] = std::move(obj); }

void Object::Teardown() {
  if (dead_) return;
  try {
    OnTeardown();
  } catch (const std::exception& e) {
    Log::Exception(e);
  }
  dead_ = true;
  R().all.erase(id_);
  // Dropping the registry's reference may free the object: nothing may touch `this` after.
  auto it = R().owned.find(id_);
  if (it != R().owned.end()) {
    auto keep = std::move(it->second);
    R().owned.erase(it);
  }
}

void Object::Destroy(Object* obj) {
  if (!obj || obj->dead_ || obj->destroyPending_) return;
  obj->destroyPending_ = true;
  R().pending.emplace_back(obj);
}

void Object::DestroyImmediate(Object* obj) {
  if (!obj || obj->dead_) return;
  auto keep = obj->shared_from_this();
  obj->Teardown();
}

void Object::ProcessPendingDestroys() {
  // Destructions requested by teardown callbacks run in the same pass.
  while (!R().pending.empty()) {
    auto batch = std::move(R().pending);
    R().pending.clear();
    for (auto& h : batch) {
      if (Object* obj = h.get()) DestroyImmediate(obj);
    }
  }
}

std::size_t Object::LiveObjectCount() { return R().all.size(); }

Object* Object::FindByInstanceID(int id) {
  auto it = R().all.find(id);
  return it == R().all.end() ? nullptr : it->second;
}

void Object::DestroyAllForReset() {
  ProcessPendingDestroys();
  while (!R().owned.empty()) {
    auto obj = R().owned.begin()->second;
    DestroyImmediate(obj.get());
    R().owned.erase(obj->id_);
  }
  R().pending.clear();
}

}  // namespace engine
