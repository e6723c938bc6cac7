/*
 * Maintains the element tree and the process-wide list of elements. A link is stored twice, as an
 * owning entry in the parent's child list and a weak _parent in the child, and SetParent changes
 * both together. Since erasing a list entry can drop the last reference, methods that move or
 * remove an element first hold one of their own. That relies on shared_from_this, so elements must
 * be owned by a shared_ptr, as those from Create() are.
 */
#include "pipeline/uibatch/UIElement.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"

namespace morvane::Core::ZGUI {

std::vector<UIElement::Ptr>& UIElement::Buffer() {
  static std::vector<Ptr> buffer;
  return buffer;
}

void UIElement::DisposeAll() {
  // Works on a copy because Dispose() erases from Buffer. A child already disposed through its
  // parent is still in the copy and is disposed again; the base steps then find nothing left to
  // remove.
  std::vector<Ptr> copy = Buffer();
  for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
    if (*it)
      (*it)->Dispose();
    else
      engine::Log::Error("UI is null");
  }
  Buffer().clear();
}

void UIElement::Dispose() {
  auto keep = shared_from_this();  // Buffer or the parent may hold the last reference
  auto& buffer = Buffer();
  buffer.erase(std::remove(buffer.begin(), buffer.end(), keep), buffer.end());
  SetParent(nullptr);
  // Each child's Dispose() removes it from this child list, so the loop walks a copy.
  std::vector<Ptr> children = child;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (*it) (*it)->Dispose();
  child.clear();
}

void UIElement::Detach() {
  if (auto p = _parent.lock()) {
    auto& list = p->child;
    auto it = std::find(list.begin(), list.end(), shared_from_this());
    if (it != list.end()) list.erase(it);
  }
  _parent.reset();
}

void UIElement::SetParent(const Ptr& newParent) {
  auto keep = shared_from_this();
  // Detaching first means that setting the same parent again moves the element to the end of the
  // children.
  Detach();
  _parent = newParent;
  if (newParent) newParent->child.push_back(keep);
}

UIElement::Ptr UIElement::GetChild(int index) const {
  if (index < 0) throw std::out_of_range("UIElement.GetChild: index out of range");
  return child.at(static_cast<std::size_t>(index));
}

UIElement::Ptr UIElement::root() {
  auto p = _parent.lock();
  if (!p) return shared_from_this();
  // Nothing in SetParent prevents a cycle, so the bound also ensures that the walk ends.
  for (int links = 0; links < 1024; ++links) {
    auto next = p->_parent.lock();
    if (!next) break;
    p = std::move(next);
  }
  return p;
}

void UIElement::SetAsFirstSibling() {
  auto p = _parent.lock();
  if (!p) return;
  auto keep = shared_from_this();
  auto& list = p->child;
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  list.insert(list.begin(), keep);
}

void UIElement::SetAsLastSibling() {
  auto p = _parent.lock();
  if (!p) return;
  auto keep = shared_from_this();
  auto& list = p->child;
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  list.push_back(keep);
}

// An element without a parent answers 0, the same as a first child.
int UIElement::GetSiblingIndex() const {
  auto p = _parent.lock();
  if (!p) return 0;
  const auto& list = p->child;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

void UIElement::SetSiblingIndex(int index) {
  auto p = _parent.lock();
  if (!p) return;
  if (index < 0) throw std::out_of_range("UIElement.SetSiblingIndex: index out of range");
  auto keep = shared_from_this();
  auto& list = p->child;
  // The index counts positions after the element is taken out. With children A, B, C, moving A to
  // 1 leaves B, C and then gives B, A, C.
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  if (static_cast<std::size_t>(index) < list.size())
    list.insert(list.begin() + index, keep);
  else
    list.push_back(keep);
}

UIElement::Ptr UIElement::Find(std::string_view childName) const {
  for (const auto& c : child)
    if (c && c->name == childName) return c;
  return nullptr;
}

}  // namespace morvane::Core::ZGUI
