#pragma once
// Controls: progress bars, buttons and combo boxes. Each is a component, so a package may give it
// children; a child text field named "title" shows a button's title or a combo box's selection.
#include <memory>
#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIObject.h"

namespace engine::ui {

class ProgressBar : public UIComponent {
 public:
  double min() const { return min_; }
  double max() const { return max_; }
  void setMin(double v) { min_ = v; }
  void setMax(double v) { max_ = v; }
  double value() const { return value_; }
  // Sets the value at once; a running value tween stops where it is first.
  void setValue(double value);
  // Animates the value from where it is now to `value` over `duration` seconds; a running value
  // tween stops first. The tween belongs to the bar (disposing the bar stops it).
  engine::tween::TweenerPtr TweenValue(double value, float duration);
  bool isTweening() const;

  void Dispose() override;

 private:
  void SetValueFromTween(double value) { value_ = value; }

  double min_ = 0;
  double max_ = 100;
  double value_ = 0;
  engine::tween::TweenerPtr valueTween_;
};

class Button : public UIComponent {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  std::string text() const override { return title_; }
  void setText(std::string text) override { setTitle(std::move(text)); }
  // The "title" child when it is a text field.
  std::shared_ptr<TextField> GetTextField() const;

  // A user's click: fires onClick. False when the button cannot be clicked (disposed, hidden,
  // untouchable or not on stage).
  bool Click();

  EventListener onClick{this, "onClick"};

  void Dispose() override;

 private:
  std::string title_;
};

class ComboBox : public UIComponent {
 public:
  const std::vector<std::string>& items() const { return items_; }
  void setItems(std::vector<std::string> items);
  // One value per item; an item without a value has the empty value.
  const std::vector<std::string>& values() const { return values_; }
  void setValues(std::vector<std::string> values) { values_ = std::move(values); }

  // -1 when nothing is selected; an index out of range selects nothing.
  int selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int index);
  // The value of the selected item ("" when nothing is selected or it has no value).
  std::string value() const;
  // Selects the first item with this value (nothing when none has it).
  void setValue(const std::string& value);
  // The selected item's text.
  std::string text() const override;
  void setText(std::string text) override;
  std::shared_ptr<TextField> GetTextField() const;

  // A user's pick from the drop-down list: selects the item and fires onChanged when the
  // selection changed. False when the combo box cannot be used or the index is out of range.
  bool SelectItem(int index);

  EventListener onChanged{this, "onChanged"};

  void Dispose() override;

 private:
  void ShowSelection();

  std::vector<std::string> items_;
  std::vector<std::string> values_;
  int selectedIndex_ = -1;
};

}  // namespace engine::ui
