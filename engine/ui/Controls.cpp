/*
 * Implements the state changes behind the progress bar, button and combo box. A progress bar's
 * value is written either at once or by a single tween it holds, and starting one way stops the
 * other. The combo box keeps its selected index inside its item list or at -1, and copies the
 * selected text to its title field after each change. Click and SelectItem are the user's entry
 * points: they check CanInteract first and fire events, while the setters fire none.
 */
#include "engine/ui/Controls.h"

#include <algorithm>

namespace engine::ui {

// --- progress bar ---

void ProgressBar::setValue(double value) {
  if (isDisposed()) return;
  if (valueTween_) {
    valueTween_->Kill();
    valueTween_.reset();
  }
  value_ = value;
}

engine::tween::TweenerPtr ProgressBar::TweenValue(double value, float duration) {
  if (isDisposed()) return nullptr;
  if (valueTween_) valueTween_->Kill();
  // The tween's callbacks hold the bar weakly. A strong pointer would form a cycle, since the bar
  // owns the tween and the tween owns its callbacks.
  std::weak_ptr<ProgressBar> self = std::static_pointer_cast<ProgressBar>(shared_from_this());
  valueTween_ = engine::tween::Tween::To(static_cast<float>(value_), static_cast<float>(value), duration,
                                         [self](float v) {
                                           // Goes past setValue on purpose, because setValue kills
                                           // the running tween.
                                           if (auto bar = self.lock()) bar->SetValueFromTween(v);
                                         });
  // The last step writes the exact target, not its float rounding.
  valueTween_->SetEase(engine::tween::Ease::Linear)
      .SetTarget(static_cast<UIObject*>(this), [self] {
        auto bar = self.lock();
        return bar && !bar->isDisposed();
      })
      .OnComplete([self, value] {
        if (auto bar = self.lock()) bar->SetValueFromTween(value);
      });
  return valueTween_;
}

bool ProgressBar::isTweening() const { return valueTween_ && valueTween_->active(); }

void ProgressBar::Dispose() {
  if (valueTween_) valueTween_->Kill();
  valueTween_.reset();
  UIComponent::Dispose();
}

// --- button ---

void Button::setTitle(std::string title) {
  if (isDisposed()) return;
  title_ = std::move(title);
  if (auto tf = GetTextField()) tf->setText(title_);
}

std::shared_ptr<TextField> Button::GetTextField() const { return GetChild<TextField>("title"); }

bool Button::Click() {
  if (!CanInteract()) return false;
  auto keep = shared_from_this();  // a handler may dispose the button or its screen
  onClick.Call();
  return true;
}

void Button::Dispose() {
  onClick.Clear();
  UIComponent::Dispose();
}

// --- combo box ---

void ComboBox::setItems(std::vector<std::string> items) {
  if (isDisposed()) return;
  items_ = std::move(items);
  // Items that shrink below the selection clear it: index 2 with two new items becomes -1. text()
  // relies on this, as it indexes items_ after checking for a negative index only.
  if (selectedIndex_ >= static_cast<int>(items_.size())) selectedIndex_ = -1;
  ShowSelection();
}

void ComboBox::setSelectedIndex(int index) {
  if (isDisposed()) return;
  selectedIndex_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
  ShowSelection();
}

std::string ComboBox::value() const {
  // values_ may be shorter than items_, so the index is checked against values_ too.
  if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(values_.size())) return {};
  return values_[static_cast<std::size_t>(selectedIndex_)];
}

void ComboBox::setValue(const std::string& value) {
  auto it = std::find(values_.begin(), values_.end(), value);
  if (it != values_.end()) setSelectedIndex(static_cast<int>(it - values_.begin()));
}

std::string ComboBox::text() const {
  if (selectedIndex_ < 0) return {};
  return items_[static_cast<std::size_t>(selectedIndex_)];
}

void ComboBox::setText(std::string text) {
  auto it = std::find(items_.begin(), items_.end(), text);
  if (it != items_.end()) setSelectedIndex(static_cast<int>(it - items_.begin()));
}

std::shared_ptr<TextField> ComboBox::GetTextField() const { return GetChild<TextField>("title"); }

void ComboBox::ShowSelection() {
  if (auto tf = GetTextField()) tf->setText(text());
}

bool ComboBox::SelectItem(int index) {
  if (!CanInteract() || index < 0 || index >= static_cast<int>(items_.size())) return false;
  auto keep = shared_from_this();
  // Compared before setSelectedIndex overwrites the old index; picking the selected item again
  // returns true without an event.
  bool changed = index != selectedIndex_;
  setSelectedIndex(index);
  if (changed) onChanged.Call(value());
  return true;
}

void ComboBox::Dispose() {
  onChanged.Clear();
  UIComponent::Dispose();
}

}  // namespace engine::ui
