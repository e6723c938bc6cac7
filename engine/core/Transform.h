#pragma once
// The transform hierarchy: parent, ordered children, lookup by name, path and index.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Transform final : public Component {
 public:
  Transform() = default;

  Transform* parent() const { return parent_; }
  // Reparents (nullptr: to the root of the object's scene). Refuses to make an object its own
  // ancestor.
  bool SetParent(Transform* parent);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;  // nullptr when out of range
  int GetSiblingIndex() const;
  // Direct child by name, or a "a/b/c" path below this transform.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  const std::vector<Transform*>& children() const { return children_; }

 private:
  friend class GameObject;
  void DetachFromParent();

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
