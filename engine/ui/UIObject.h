#pragma once
// UI objects and components. A UI object has a name, a position, a size, a scale, a visibility
// and a display object: the engine game object behind it, which carries a marker component
// leading back to the display object and its owner. A component holds named children in order.
//
// Objects are shared: a component owns its children, whoever created an object owns it until it
// is added somewhere. Dispose() tears an object down (children first) and marks it disposed; a
// disposed object ignores further changes. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Events.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Shift.h"

namespace engine::ui {

class UIObject;
class UIComponent;
class DisplayObject;

// The marker component on a display object's game object.
class DisplayObjectInfo final : public engine::Component {
 public:
  DisplayObject* displayObject = nullptr;  // cleared when the display object goes away
};

class DisplayObject {
 public:
  DisplayObject(UIObject* owner, const std::string& name);
  ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  engine::GameObject* gameObject() const { return gameObject_.get(); }
  // The instance id of the game object, taken when the display object was made (stays valid as
  // an identity after the game object is gone).
  int gameObjectId() const { return gameObjectId_; }
  UIObject* owner() const { return owner_; }

  // Internal: mirrors the UI hierarchy onto the game objects.
  void SetParent(DisplayObject* parent);
  void SetName(const std::string& name);

  // Transform values for the UI batching path; the identity until somebody sets them.
  morvane::Render::Shift localShift = morvane::Render::Shift::identity;
  morvane::Render::Shift worldShift = morvane::Render::Shift::identity;

 private:
  UIObject* owner_;
  engine::Handle<engine::GameObject> gameObject_;
  engine::Handle<DisplayObjectInfo> info_;
  int gameObjectId_ = 0;
};

enum class RelationType { Width, Height, Size };

class UIObject : public std::enable_shared_from_this<UIObject> {
 public:
  UIObject();
  virtual ~UIObject();
  UIObject(const UIObject&) = delete;
  UIObject& operator=(const UIObject&) = delete;

  // Makes an object and its display object.
  template <class T, class... Args>
  static std::shared_ptr<T> Create(Args&&... args) {
    auto obj = std::make_shared<T>(std::forward<Args>(args)...);
    obj->InitDisplayObject();
    return obj;
  }
  // Internal (two-phase construction, so that overrides of CreateDisplayObject run).
  void InitDisplayObject();

  const std::string& name() const { return name_; }
  void setName(std::string name);
  // What the object was made from ("" for objects made in code).
  const std::string& packageName() const { return packageName_; }
  const std::string& resourceName() const { return resourceName_; }
  void SetSource(std::string package, std::string resource);

  float x() const { return x_; }
  float y() const { return y_; }
  void setX(float x) { SetXY(x, y_); }
  void setY(float y) { SetXY(x_, y); }
  void SetXY(float x, float y);
  Vector2 position() const { return {x_, y_}; }
  void setPosition(Vector2 p) { SetXY(p.x, p.y); }

  float width() const { return width_; }
  float height() const { return height_; }
  void setWidth(float w) { SetSize(w, height_); }
  void setHeight(float h) { SetSize(width_, h); }
  // Negative sizes count as 0. Objects bound to this one by a relation follow the change.
  void SetSize(float width, float height);
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void SetScale(float sx, float sy);

  bool visible() const { return visible_; }
  void setVisible(bool visible);
  // Visible itself and every parent visible.
  bool visibleInHierarchy() const;
  // False makes the object ignore clicks and input (its children too).
  bool touchable() const { return touchable_; }
  void setTouchable(bool touchable) { touchable_ = touchable; }
  // In the tree under the UI root.
  bool onStage() const;
  // What a user could click on: not disposed, on stage, visible and touchable up the tree.
  bool CanInteract() const;

  // The text the object shows (text fields, button titles, combo box selection); "" otherwise.
  virtual std::string text() const { return {}; }
  virtual void setText(std::string text) {}

  std::shared_ptr<UIComponent> parent() const { return parent_.lock(); }
  void RemoveFromParent();

  // The size of the UI root.
  void MakeFullScreen();
  // Follows the target's size changes: when the target grows by (dw, dh), so does this object
  // (in width, height or both). A target is bound once per type.
  void AddRelation(const std::shared_ptr<UIObject>& target, RelationType type);
  void RemoveRelation(const std::shared_ptr<UIObject>& target, RelationType type);

  // A point of the UI root (screen pixels, y down) in this object's coordinates, and back.
  Vector2 GlobalToLocal(Vector2 point) const;
  Vector2 LocalToGlobal(Vector2 point) const;

  DisplayObject* displayObject() const { return displayObject_.get(); }

  // Tears the object down (removes it from its parent, drops its relations and tweens, disposes
  // its display object). Overrides call the base at their end.
  virtual void Dispose();
  bool isDisposed() const { return disposed_; }

  template <class T>
  std::shared_ptr<T> As() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }

  EventListener onSizeChanged{this, "onSizeChanged"};

 protected:
  virtual void CreateDisplayObject();
  void SetDisplayObject(std::unique_ptr<DisplayObject> display);
  virtual void HandleSizeChanged() {}

 private:
  friend class UIComponent;
  struct Relation {
    std::weak_ptr<UIObject> target;
    RelationType type;
  };
  void TargetResized(const UIObject& target, float dw, float dh);
  void ForgetRelations();

  std::string name_;
  std::string packageName_;
  std::string resourceName_;
  float x_ = 0, y_ = 0;
  float width_ = 0, height_ = 0;
  float scaleX_ = 1, scaleY_ = 1;
  bool visible_ = true;
  bool touchable_ = true;
  bool disposed_ = false;
  bool resizing_ = false;
  std::weak_ptr<UIComponent> parent_;
  std::unique_ptr<DisplayObject> displayObject_;
  std::vector<Relation> relations_;             // what this object follows
  std::vector<std::weak_ptr<UIObject>> followers_;  // who follows this object
};

using UIObjectPtr = std::shared_ptr<UIObject>;

class UIComponent : public UIObject {
 public:
  // Adds (or moves to the end); the child leaves its previous parent first. A component cannot
  // become its own descendant. Returns the child, or null when refused.
  UIObjectPtr AddChild(const UIObjectPtr& child);
  UIObjectPtr AddChildAt(const UIObjectPtr& child, int index);
  // With `dispose`, the removed child is disposed too.
  UIObjectPtr RemoveChild(const UIObjectPtr& child, bool dispose = false);
  UIObjectPtr RemoveChildAt(int index, bool dispose = false);
  void RemoveChildren(bool dispose = false);

  int numChildren() const { return static_cast<int>(children_.size()); }
  // Null when out of range.
  UIObjectPtr GetChildAt(int index) const;
  // The first child with this name.
  UIObjectPtr GetChild(std::string_view name) const;
  template <class T>
  std::shared_ptr<T> GetChild(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(GetChild(name));
  }
  // "a.b.c": a child of a child of a child.
  UIObjectPtr GetChildByPath(std::string_view path) const;
  int GetChildIndex(const UIObjectPtr& child) const;
  const std::vector<UIObjectPtr>& children() const { return children_; }

  void Dispose() override;

 private:
  std::vector<UIObjectPtr> children_;
};

}  // namespace engine::ui
