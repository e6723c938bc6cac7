/*
 * Keeps each constructed game object in one creation-ordered list and answers lookups by walking
 * it, skipping objects already torn down. An object builds its own Transform first, and the links
 * between transforms carry everything hierarchical: activity and scene membership are read by
 * climbing towards the root, while activity changes and teardown travel down through the children.
 * Components added later pass through Attach, which links them to their object and enters
 * behaviours with the Player.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
// Never destroyed: game objects still alive when the process exits are torn down by other
// statics' destructors, after this list would otherwise be gone.
std::vector<GameObject*>& AllObjects() {
  static auto* all = new std::vector<GameObject*>;
  return *all;
}
}  // namespace

GameObject::GameObject(std::string name) : Object(std::move(name)) {
  auto t = std::make_shared<Transform>();
  transform_ = t.get();
  t->gameObject_ = this;
  t->transform_ = transform_;
  components_.push_back(std::move(t));
  // Only a root's handle counts: sceneHandle() climbs to the root, so this value goes unread while
  // the object has a parent.
  sceneHandle_ = SceneManager::GetActiveScene().handle;
  AllObjects().push_back(this);
}

GameObject::~GameObject() {
  auto& all = AllObjects();
  // The entry goes at destruction, not at teardown, so a dead object may still be listed; the
  // walks over this list therefore check IsAlive().
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

GameObject* GameObject::Create(std::string name) { return Object::New<GameObject>(std::move(name)); }

std::vector<GameObject*> GameObject::AllRoots() {
  std::vector<GameObject*> out;
  for (auto* go : AllObjects()) {
    if (go->IsAlive() && !go->transform_->parent()) out.push_back(go);
  }
  return out;
}

std::vector<GameObject*> GameObject::AllGameObjects() {
  std::vector<GameObject*> out;
  for (auto* go : AllObjects()) {
    if (go->IsAlive()) out.push_back(go);
  }
  return out;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  // For "a/b/c" a root named "a" is matched and its transform is asked for "b/c"; if that fails,
  // the search goes on to the next root named "a".
  auto slash = nameOrPath.find('/');
  for (auto* go : AllObjects()) {
    if (!go->IsAlive() || !go->activeInHierarchy()) continue;
    if (slash == std::string_view::npos) {
      if (go->name() == nameOrPath) return go;
    } else if (!go->transform_->parent() && go->name() == nameOrPath.substr(0, slash)) {
      if (auto* t = go->transform_->Find(nameOrPath.substr(slash + 1))) return t->gameObject();
    }
  }
  return nullptr;
}

void GameObject::DontDestroyOnLoad(Object* obj) {
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (!go) {
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  }
  // Null, or an object that is neither a game object nor an attached component, is ignored.
  if (!go) return;
  go->transform_->root()->gameObject()->sceneHandle_ = SceneManager::DontDestroyOnLoadHandle;
}

int GameObject::sceneHandle() const {
  const Transform* t = transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject()->sceneHandle_;
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    if (!t->gameObject()->activeSelf_) return false;
  }
  return IsAlive();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  OnHierarchyActivityChanged();
}

void GameObject::CollectBehaviours(std::vector<Behaviour*>& out) const {
  for (auto& c : components_) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsAlive()) out.push_back(b);
  }
  for (auto* child : transform_->children()) child->gameObject()->CollectBehaviours(out);
}

void GameObject::OnHierarchyActivityChanged() {
  std::vector<Behaviour*> behaviours;
  CollectBehaviours(behaviours);
  // Handles, because syncing one behaviour may destroy another; a destroyed one reads as null and
  // is skipped.
  std::vector<Handle<Behaviour>> handles(behaviours.begin(), behaviours.end());
  for (auto& h : handles) {
    if (auto* b = h.get()) b->SyncActivity();
  }
}

void GameObject::Attach(std::shared_ptr<Component> comp) {
  Component* raw = comp.get();
  // Both links must be set before SyncActivity below, which may run the behaviour's own code.
  raw->gameObject_ = this;
  raw->transform_ = transform_;
  components_.push_back(std::move(comp));
  if (auto* b = dynamic_cast<Behaviour*>(raw)) {
    Player::RegisterBehaviour(b);
    b->SyncActivity();
  }
}

void GameObject::OnTeardown() {
  // Children first, then this object's own components, as the engine tears a tree down.
  auto children = transform_->children();
  std::vector<Handle<GameObject>> kids;
  for (auto* c : children) kids.emplace_back(c->gameObject());
  for (auto& k : kids) {
    if (auto* go = k.get()) Object::DestroyImmediate(go);
  }
  // The copy holds references, so components stay allocated while they are torn down. Reverse
  // order leaves the transform, added first by the constructor, until last.
  auto comps = components_;
  for (auto it = comps.rbegin(); it != comps.rend(); ++it) {
    if ((*it)->IsAlive()) (*it)->Teardown();
  }
  transform_->DetachFromParent();
}

}  // namespace engine
