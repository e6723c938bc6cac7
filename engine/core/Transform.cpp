/*
 * Maintains the parent and child links of the transform tree and converts between local and world
 * space. Only local position, rotation and scale are stored; world values are computed by walking
 * up the parents on each call, so they follow a moved parent without any update, at a cost that
 * grows with depth. World setters convert through the current parent, so the link must be right
 * before they are called.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return true;
  // Walking up from the new parent finds this transform if it is the parent itself or one of its
  // ancestors; linking then would make a cycle and the upward walks would never end.
  for (const Transform* t = newParent; t; t = t->parent_) {
    if (t == this) return false;
  }
  // Read while the old parent is still linked, since the world pose depends on it.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  DetachFromParent();
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(this);
  } else {
    // A new root joins the active scene, replacing the handle that DetachFromParent took from the
    // old parent.
    gameObject()->setSceneHandle(SceneManager::GetActiveScene().handle);
  }
  // Otherwise the local values stay as they are and the object moves along with its new parent.
  if (worldPositionStays) {
    setPosition(worldPos);
    setRotation(worldRot);
    Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3::one;
    // A world scale of 6 under a parent scale of 2 gives a local 3; under a parent scale of 0 the
    // world value is kept, avoiding a division by zero.
    auto ratio = [](float w, float p) { return p != 0.0f ? w / p : w; };
    localScale_ = Vector3(ratio(worldScale.x, parentScale.x), ratio(worldScale.y, parentScale.y),
                          ratio(worldScale.z, parentScale.z));
  }
  gameObject()->OnHierarchyActivityChanged();
  return true;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // Needs parent_, so it comes before the link is cleared.
  gameObject()->setSceneHandle(parent_->gameObject()->sceneHandle());
  parent_ = nullptr;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Follows a path of child names, one level per part: "Arm/Hand" looks for Arm among the children,
// then Hand below it. The first child with a matching name is taken without trying later
// namesakes. An empty path gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto* child : current->children_) {
      if (child->gameObject()->name() == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

Vector3 Transform::position() const {
  return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& p) {
  localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(p) : p;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const Quaternion& q) {
  // Undoes the parent's rotation, so that rotation(), which multiplies parent by local, returns q
  // again.
  localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
}

Vector3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  // Multiplied per axis without regard to rotation, so under rotated, unevenly scaled parents it
  // only approximates the true scale.
  Vector3 p = parent_->lossyScale();
  return Vector3(p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z);
}

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 dir = target - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation is kept.
  if (dir.sqrMagnitude() < 1e-12f) return;
  setRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::Translate(const Vector3& delta, bool relativeToSelf) {
  setPosition(position() + (relativeToSelf ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool relativeToSelf) {
  Quaternion r = Quaternion::Euler(eulerDegrees.x, eulerDegrees.y, eulerDegrees.z);
  if (relativeToSelf) {
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world's.
    localRotation_ = localRotation_ * r;
  } else {
    Quaternion world = rotation();
    setRotation(r * world);
  }
}

// A transform counts as a child of itself; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == ancestor) return true;
  }
  return false;
}

}  // namespace engine
