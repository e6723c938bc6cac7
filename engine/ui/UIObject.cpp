/*
 * Keeps the tree of UI objects: their placement, the bindings between their sizes, their events
 * and the game object behind each one. A parent owns its children through shared pointers, while
 * links to parents, relation targets and followers are weak, so these do not keep objects alive.
 * AddChildAt and RemoveChild change the child list, the parent link and the display hierarchy
 * together. A size change runs from SetSize through the followers' TargetResized and ends in
 * onSizeChanged. After Dispose, position, scale, size and visibility no longer change.
 */
#include "engine/ui/UIObject.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Root.h"

namespace engine::ui {

// --- events ---

int EventListener::AddCallback(Callback callback) {
  // Ids count up and are not handed out again, so an old id cannot remove a later callback.
  int id = nextId_++;
  callbacks_.emplace_back(id, std::move(callback));
  return id;
}

void EventListener::Remove(int id) {
  std::erase_if(callbacks_, [id](const auto& p) { return p.first == id; });
}

void EventListener::Call(std::string data) {
  if (callbacks_.empty()) return;
  // Callbacks may add or remove others while this runs, so the loop walks a copy. One removed
  // meanwhile is skipped by the id check, and one added meanwhile waits for the next call. The
  // check reads callbacks_ after earlier callbacks have run, so the listener's owner must stay
  // alive throughout; SetSize holds itself for this reason.
  auto snapshot = callbacks_;
  EventContext context{owner_, type_, std::move(data)};
  for (auto& [id, callback] : snapshot) {
    bool stillThere = std::any_of(callbacks_.begin(), callbacks_.end(), [id = id](const auto& p) { return p.first == id; });
    if (!stillThere || !callback) continue;
    // A throwing callback is logged and the remaining ones still run.
    try {
      callback(context);
    } catch (const std::exception& e) {
      Log::Exception(e);
    } catch (...) {
      Log::Error("unknown exception in a UI event callback " + type_);
    }
  }
}

// --- display objects ---

DisplayObject::DisplayObject(UIObject* owner, const std::string& name) : owner_(owner) {
  auto* go = engine::GameObject::Create(name.empty() ? "UIObject" : name);
  go->setHideFlags(engine::HideFlags::HideAndDontSave);
  // UI lives across scene loads; the UI decides when its objects go.
  engine::GameObject::DontDestroyOnLoad(go);
  auto* info = go->AddComponent<DisplayObjectInfo>();
  info->displayObject = this;
  gameObject_ = go;
  info_ = info;
  gameObjectId_ = go->GetInstanceID();
}

DisplayObject::~DisplayObject() {
  // The back pointer is cleared before the game object is destroyed, so the info component cannot
  // lead to a dead display object.
  if (auto* info = info_.get()) info->displayObject = nullptr;
  if (auto* go = gameObject_.get()) engine::Object::Destroy(go);
}

void DisplayObject::SetParent(DisplayObject* parent) {
  auto* go = gameObject_.get();
  if (!go) return;
  // Without a parent the object becomes a root again and is marked once more to survive scene
  // loads.
  engine::GameObject* parentGo = parent ? parent->gameObject() : nullptr;
  go->transform()->SetParent(parentGo ? parentGo->transform() : nullptr);
  if (!parentGo) engine::GameObject::DontDestroyOnLoad(go);
}

void DisplayObject::SetName(const std::string& name) {
  if (auto* go = gameObject_.get()) go->setName(name);
}

// --- objects ---

UIObject::UIObject() = default;

UIObject::~UIObject() = default;

void UIObject::InitDisplayObject() {
  if (!displayObject_) CreateDisplayObject();
}

void UIObject::CreateDisplayObject() { SetDisplayObject(std::make_unique<DisplayObject>(this, name_)); }

void UIObject::SetDisplayObject(std::unique_ptr<DisplayObject> display) { displayObject_ = std::move(display); }

void UIObject::setName(std::string name) {
  name_ = std::move(name);
  if (displayObject_) displayObject_->SetName(name_);
}

void UIObject::SetSource(std::string package, std::string resource) {
  packageName_ = std::move(package);
  resourceName_ = std::move(resource);
}

void UIObject::SetXY(float x, float y) {
  if (disposed_) return;
  x_ = x;
  y_ = y;
}

void UIObject::SetScale(float sx, float sy) {
  if (disposed_) return;
  scaleX_ = sx;
  scaleY_ = sy;
}

void UIObject::SetSize(float width, float height) {
  if (disposed_) return;
  width = std::max(width, 0.0f);
  height = std::max(height, 0.0f);
  if (width == width_ && height == height_) return;
  // The deltas come from the clamped size: going from 20 to -10 stores 0 and passes on -20.
  float dw = width - width_;
  float dh = height - height_;
  width_ = width;
  height_ = height;
  HandleSizeChanged();
  // Two objects bound to each other would resize each other for ever; a resize already under
  // way is not propagated again.
  if (resizing_) return;
  resizing_ = true;
  auto keep = weak_from_this().lock();
  // A copy, because resizing a follower can run handlers that add or drop bindings on this object.
  auto followers = followers_;
  for (auto& w : followers) {
    if (auto f = w.lock()) f->TargetResized(*this, dw, dh);
  }
  std::erase_if(followers_, [](const auto& w) { return w.expired(); });
  resizing_ = false;
  onSizeChanged.Call();
}

void UIObject::TargetResized(const UIObject& target, float dw, float dh) {
  if (disposed_) return;
  // Followers take the change rather than the target's size, which keeps their margin: if the
  // target grows from 100 to 150, a follower 30 wide becomes 80. Width and height are gathered
  // first so that SetSize runs once.
  float w = width_, h = height_;
  for (auto& r : relations_) {
    auto t = r.target.lock();
    if (t.get() != &target) continue;
    if (r.type == RelationType::Width || r.type == RelationType::Size) w += dw;
    if (r.type == RelationType::Height || r.type == RelationType::Size) h += dh;
  }
  SetSize(w, h);
}

void UIObject::setVisible(bool visible) {
  if (disposed_) return;
  visible_ = visible;
}

bool UIObject::visibleInHierarchy() const {
  for (const UIObject* o = this; o; o = o->parent_.lock().get()) {
    if (!o->visible_) return false;
  }
  return true;
}

bool UIObject::onStage() const {
  const UIObject* top = this;
  while (auto p = top->parent_.lock()) top = p.get();
  // Being attached is not enough: the topmost parent must be a UIRoot that is not disposed.
  return dynamic_cast<const UIRoot*>(top) != nullptr && !top->disposed_;
}

bool UIObject::CanInteract() const {
  if (disposed_ || !onStage()) return false;
  for (const UIObject* o = this; o; o = o->parent_.lock().get()) {
    if (!o->visible_ || !o->touchable_) return false;
  }
  return true;
}

void UIObject::RemoveFromParent() {
  if (auto p = parent_.lock()) p->RemoveChild(shared_from_this());
}

void UIObject::MakeFullScreen() {
  // Makes the root if there is none. The size is copied once; following later screen changes takes
  // a relation to the root.
  auto root = UIRoot::Instance();
  SetSize(root->width(), root->height());
}

void UIObject::AddRelation(const std::shared_ptr<UIObject>& target, RelationType type) {
  if (disposed_ || !target || target.get() == this) return;
  for (auto& r : relations_) {
    if (r.type == type && r.target.lock() == target) return;
  }
  relations_.push_back({target, type});
  // The target lists each follower once, however many relation types bind them, since
  // TargetResized goes through the types itself. Comparing by owner finds the entry without
  // locking it.
  auto self = weak_from_this();
  bool known = std::any_of(target->followers_.begin(), target->followers_.end(),
                           [&](const auto& w) { return !w.owner_before(self) && !self.owner_before(w); });
  if (!known) target->followers_.push_back(self);
}

void UIObject::RemoveRelation(const std::shared_ptr<UIObject>& target, RelationType type) {
  // The target's follower entry stays. With no matching relation left, TargetResized passes the
  // unchanged size to SetSize, which returns early.
  std::erase_if(relations_, [&](const Relation& r) { return r.type == type && r.target.lock() == target; });
}

void UIObject::ForgetRelations() {
  relations_.clear();
  followers_.clear();
}

Vector2 UIObject::GlobalToLocal(Vector2 point) const {
  // Parents are reached from the inside out, but their transforms must be undone from the outside
  // in, hence the chain. With a root at (0, 0) scaled by 2 and a child at (10, 20) scaled by 1,
  // the point (100, 80) becomes (50, 40) and then (40, 20). A zero scale cannot be undone and
  // gives 0 on that axis.
  std::vector<const UIObject*> chain;
  for (const UIObject* o = this; o; o = o->parent_.lock().get()) chain.push_back(o);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const UIObject* o = *it;
    point.x = o->scaleX_ != 0 ? (point.x - o->x_) / o->scaleX_ : 0;
    point.y = o->scaleY_ != 0 ? (point.y - o->y_) / o->scaleY_ : 0;
  }
  return point;
}

Vector2 UIObject::LocalToGlobal(Vector2 point) const {
  for (const UIObject* o = this; o; o = o->parent_.lock().get()) {
    point.x = point.x * o->scaleX_ + o->x_;
    point.y = point.y * o->scaleY_ + o->y_;
  }
  return point;
}

void UIObject::Dispose() {
  if (disposed_) return;
  // Leaving the parent may drop the last reference, so the object holds itself until the end. An
  // object without a shared owner gets null here instead of an exception.
  auto keep = weak_from_this().lock();
  RemoveFromParent();
  disposed_ = true;
  engine::tween::Tween::Kill(this);
  ForgetRelations();
  onSizeChanged.Clear();
  displayObject_.reset();
}

// --- components ---

UIObjectPtr UIComponent::AddChild(const UIObjectPtr& child) { return AddChildAt(child, numChildren()); }

UIObjectPtr UIComponent::AddChildAt(const UIObjectPtr& child, int index) {
  if (!child || isDisposed() || child->isDisposed()) return nullptr;
  // A cycle would make the walks up the parents endless.
  for (const UIObject* o = this; o; o = o->parent_.lock().get()) {
    if (o == child.get()) {
      Log::Error("a UI component cannot hold itself or one of its parents: " + child->name());
      return nullptr;
    }
  }
  auto keep = child;
  if (auto old = child->parent_.lock()) {
    auto& siblings = old->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
  }
  // Clamped after the child has left its old place, so the index counts the list without it.
  // Moving A to 3 in A, B, C clamps to 2 and gives B, C, A; moving it to 1 gives B, A, C.
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, child);
  child->parent_ = std::static_pointer_cast<UIComponent>(shared_from_this());
  if (child->displayObject()) child->displayObject()->SetParent(displayObject());
  return child;
}

UIObjectPtr UIComponent::RemoveChild(const UIObjectPtr& child, bool dispose) {
  if (!child) return nullptr;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return nullptr;
  auto keep = child;
  children_.erase(it);
  child->parent_.reset();
  if (child->displayObject()) child->displayObject()->SetParent(nullptr);
  if (dispose) child->Dispose();
  return child;
}

UIObjectPtr UIComponent::RemoveChildAt(int index, bool dispose) { return RemoveChild(GetChildAt(index), dispose); }

void UIComponent::RemoveChildren(bool dispose) {
  while (!children_.empty()) RemoveChild(children_.back(), dispose);
}

UIObjectPtr UIComponent::GetChildAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

UIObjectPtr UIComponent::GetChild(std::string_view name) const {
  // Names need not be unique; the first match in child order wins.
  for (auto& c : children_) {
    if (c->name() == name) return c;
  }
  return nullptr;
}

UIObjectPtr UIComponent::GetChildByPath(std::string_view path) const {
  // "popup.content" looks up "popup" here and "content" inside it. A step that finds nothing, or
  // has to go into an object that is no component, gives null. A child whose own name has a dot
  // cannot be reached this way.
  const UIComponent* current = this;
  UIObjectPtr found;
  while (true) {
    auto dot = path.find('.');
    found = current->GetChild(path.substr(0, dot));
    if (!found || dot == std::string_view::npos) return found;
    current = dynamic_cast<const UIComponent*>(found.get());
    if (!current) return nullptr;
    path.remove_prefix(dot + 1);
  }
}

int UIComponent::GetChildIndex(const UIObjectPtr& child) const {
  auto it = std::find(children_.begin(), children_.end(), child);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void UIComponent::Dispose() {
  if (isDisposed()) return;
  auto keep = weak_from_this().lock();
  // The list is emptied and each parent link cut before a child is disposed, so the child's
  // RemoveFromParent finds no parent and does not alter the list being walked.
  auto children = std::move(children_);
  children_.clear();
  for (auto& c : children) {
    c->parent_.reset();
    c->Dispose();
  }
  UIObject::Dispose();
}

}  // namespace engine::ui
