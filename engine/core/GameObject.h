#pragma once
// Game objects: a name, a transform, components, activity (self and in hierarchy), layer, tag,
// hide flags and scene membership. A game object owns its components; the registry owns root
// and child objects alike, and destroying an object destroys its children.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
class Behaviour;
class Transform;

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "New Game Object");
  ~GameObject() override;

  // Creates a game object at the root of the active scene.
  static GameObject* Create(std::string name = "New Game Object");
  // The first live, active game object with this name (or "a/b" path from a root).
  static GameObject* Find(std::string_view nameOrPath);
  // Keeps a root object (or the root of the given one) across scene loads.
  static void DontDestroyOnLoad(Object* obj);
  // Every live game object without a parent, in creation order.
  static std::vector<GameObject*> AllRoots();

  Transform* transform() const { return transform_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto comp = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = comp.get();
    Attach(std::move(comp));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  // Every T on this object and its descendants, depth first (an object before its children,
  // children in order); objects inactive in the hierarchy are skipped unless asked for.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  int sceneHandle() const;
  // Internal: scene membership of a root object.
  void setSceneHandle(int handle) { sceneHandle_ = handle; }

  // Internal: called by Transform when the parent changes, to resync behaviour activity.
  void OnHierarchyActivityChanged();

 protected:
  void OnTeardown() override;

 private:
  friend class Transform;
  void Attach(std::shared_ptr<Component> comp);
  void CollectBehaviours(std::vector<Behaviour*>& out) const;

  Transform* transform_ = nullptr;
  std::vector<std::shared_ptr<Component>> components_;
  bool activeSelf_ = true;
  int layer_ = 0;
  std::string tag_ = "Untagged";
  int sceneHandle_ = 0;
};

}  // namespace engine

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->template GetComponent<T>() : nullptr;
}

template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->template GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  // An explicit stack: hierarchies from content may be deep.
  std::vector<const Transform*> stack{transform_};
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    const GameObject* go = t->gameObject();
    if (!go || (!includeInactive && !go->activeInHierarchy())) continue;
    for (auto& c : go->components_) {
      if (c->IsAlive())
        if (auto* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
    }
    const auto& kids = t->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (includeInactive || activeInHierarchy())
    if (auto* t = GetComponent<T>()) return t;
  for (int i = 0; i < transform_->childCount(); ++i) {
    if (auto* t = transform_->GetChild(i)->gameObject()->template GetComponentInChildren<T>(includeInactive))
      return t;
  }
  return nullptr;
}
}  // namespace engine
