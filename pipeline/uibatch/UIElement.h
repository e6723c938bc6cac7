#pragma once
// A node of the batching path's element tree: local transform, size, pivot, colour, children in
// order. Every live element is in the process-wide Buffer from Create() until it is disposed.
// Buffer and the child lists hold owning references; the parent link is weak, so a tree never
// keeps itself alive.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace morvane::Core::ZGUI {

class UIElement : public std::enable_shared_from_this<UIElement> {
 public:
  using Ptr = std::shared_ptr<UIElement>;

  // Makes an element (or a derived one) and appends it to Buffer.
  template <class T = UIElement, class... Args>
  static std::shared_ptr<T> Create(Args&&... args) {
    auto element = std::make_shared<T>(std::forward<Args>(args)...);
    Buffer().push_back(element);
    return element;
  }

  UIElement() = default;
  virtual ~UIElement() = default;
  UIElement(const UIElement&) = delete;
  UIElement& operator=(const UIElement&) = delete;

  static std::vector<Ptr>& Buffer();
  // Disposes every element, last first ("UI is null" logged for an empty entry), then empties
  // Buffer.
  static void DisposeAll();

  // Leaves Buffer and the parent, disposes the children, empties the child list.
  virtual void Dispose();
  virtual void Clear() {}
  virtual engine::Vector2 SizeDelta() const { return m_sizeDelta; }
  virtual void SetSizeDelta(const engine::Vector2& size) { m_sizeDelta = size; }
  virtual engine::Color32 MainColor() const { return m_color; }
  virtual void SetMainColor(const engine::Color32& color) { m_color = color; }

  Ptr parent() const { return _parent.lock(); }
  // Leaves the current parent and appends itself to the new one's children (null: no parent).
  void SetParent(const Ptr& parent);
  void setParent(const Ptr& p) { SetParent(p); }

  int childCount() const { return static_cast<int>(child.size()); }
  // Throws std::out_of_range for an index outside the children.
  Ptr GetChild(int index) const;
  // The top of the tree, or the element 1,025 links up when the chain is longer.
  Ptr root();

  void SetAsFirstSibling();
  void SetAsLastSibling();
  int GetSiblingIndex() const;
  // Throws std::out_of_range for a negative index; past the end appends.
  void SetSiblingIndex(int index);

  // The first direct child with this exact name.
  Ptr Find(std::string_view childName) const;
  template <class T>
  std::shared_ptr<T> GetComponentInChildren() const {
    for (const auto& c : child)
      if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
    return nullptr;
  }

  bool activeSelf = true;
  std::string name;
  engine::Vector3 localPosition{0, 0, 0};
  engine::Vector3 localScale{1, 1, 1};
  engine::Quaternion localRotation{0, 0, 0, 1};
  std::vector<Ptr> child;
  std::weak_ptr<UIElement> _parent;
  int LateFrame = 0;
  engine::Vector2 m_sizeDelta{100, 100};
  engine::Vector2 Pivot{0.5f, 0.5f};
  engine::Color32 m_color{255, 255, 255, 255};
  // Carried for users of the tree.
  bool Mask = false;
  std::shared_ptr<void> DataContext;
  int PipelineIndex = 0;

 private:
  void Detach();
};

}  // namespace morvane::Core::ZGUI
