#pragma once
// The transform hierarchy (parent, ordered children, lookup by name, path and index) and the
// pose: local position, rotation and scale, with world values derived through the parents.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Transform final : public Component {
 public:
  Transform() = default;

  Transform* parent() const { return parent_; }
  // Reparents (nullptr: to the root of the object's scene), keeping the world pose unless told
  // otherwise. Refuses to make an object its own ancestor.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;  // nullptr when out of range
  int GetSiblingIndex() const;
  // Direct child by name, or a "a/b/c" path below this transform.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  const std::vector<Transform*>& children() const { return children_; }

  const Vector3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& p) { localPosition_ = p; }
  const Quaternion& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& q) { localRotation_ = q; }
  void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = p;
    localRotation_ = q;
  }
  const Vector3& localScale() const { return localScale_; }
  void setLocalScale(const Vector3& s) { localScale_ = s; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(const Vector3& e) { localRotation_ = Quaternion::Euler(e.x, e.y, e.z); }

  Vector3 position() const;
  void setPosition(const Vector3& p);
  Quaternion rotation() const;
  void setRotation(const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(const Vector3& e) { setRotation(Quaternion::Euler(e.x, e.y, e.z)); }
  Vector3 lossyScale() const;

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 forward() const { return rotation() * Vector3::forward; }
  Vector3 right() const { return rotation() * Vector3::right; }
  Vector3 up() const { return rotation() * Vector3::up; }
  void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up);
  void Translate(const Vector3& delta, bool relativeToSelf = true);
  void Rotate(const Vector3& eulerDegrees, bool relativeToSelf = true);

 private:
  friend class GameObject;
  void DetachFromParent();

  Vector3 localPosition_;
  Quaternion localRotation_ = Quaternion::identity;
  Vector3 localScale_ = Vector3::one;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
