/*
 * Holds the screen size, the stage camera, its enabled hooks and the UI root in one shared state,
 * and fits camera and root to the screen. A new size given to Stage::SetScreenSize is pushed to
 * both at once, while the camera also compares sizes in Update and catches up. UIRoot::Instance
 * makes the root on demand and sees that a stage camera exists. Popups are children of the root
 * that it also remembers weakly, so one counts as showing only while the root is still its parent.
 */
#include "engine/ui/Root.h"

#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Camera.h"

namespace engine::ui {
namespace {

constexpr int kDefaultScreenWidth = 1280;
constexpr int kDefaultScreenHeight = 720;

struct StageState {
  int screenWidth = kDefaultScreenWidth;
  int screenHeight = kDefaultScreenHeight;
  engine::Handle<StageCamera> mainCamera;
  std::vector<std::pair<int, StageCamera::EnabledHook>> hooks;
  int nextHook = 1;
  std::shared_ptr<UIRoot> root;
};

StageState& S() {
  static StageState s;
  return s;
}

// Exceptions end here, so a failing hook neither stops the hooks after it nor escapes into the
// code that enabled the camera.
void CallHook(const StageCamera::EnabledHook& hook, StageCamera& camera) {
  try {
    hook(camera);
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Error("unknown exception in a stage camera hook");
  }
}

}  // namespace

// --- stage ---

int Stage::screenWidth() { return S().screenWidth; }
int Stage::screenHeight() { return S().screenHeight; }

void Stage::SetScreenSize(int width, int height) {
  auto& s = S();
  // At least 1 each way, because the camera divides width by height to get its aspect.
  s.screenWidth = std::max(width, 1);
  s.screenHeight = std::max(height, 1);
  if (auto* camera = s.mainCamera.get()) camera->ApplyScreenSize();
  if (s.root && !s.root->isDisposed()) s.root->ApplyScreenSize();
}

// Applies nothing by itself: a live camera notices the change in its next Update, and the root
// keeps its size until its own ApplyScreenSize runs.
void Stage::Reset() {
  S().screenWidth = kDefaultScreenWidth;
  S().screenHeight = kDefaultScreenHeight;
}

// --- stage camera ---

void StageCamera::ApplyScreenSize() {
  fittedWidth_ = Stage::screenWidth();
  fittedHeight_ = Stage::screenHeight();
  // Half the screen height in world units: 720 pixels give 360 * UnitsPerPixel.
  orthographicSize_ = static_cast<float>(fittedHeight_) / 2 * UnitsPerPixel;
  aspect_ = static_cast<float>(fittedWidth_) / static_cast<float>(fittedHeight_);
  if (engine::Camera* c = camera()) {
    c->setOrthographicSize(orthographicSize_);
    c->setAspect(aspect_);
  }
}

engine::Camera* StageCamera::camera() const { return GetComponent<engine::Camera>(); }

void StageCamera::OnEnable() {
  // A camera component already on the object keeps its projection, mask and depth; only size and
  // aspect are overwritten below.
  if (!camera()) {
    auto* c = gameObject()->AddComponent<engine::Camera>();
    c->setOrthographic(true);
    c->setCullingMask(1 << UILayer);
    c->setDepth(100);
  }
  ApplyScreenSize();
  auto& s = S();
  s.mainCamera = this;
  engine::Handle<StageCamera> self(this);
  // Iterates over a copy, since a hook may add or remove hooks. One added meanwhile is called by
  // AddEnabledHook itself; one removed meanwhile still runs this time. A hook may also destroy or
  // disable the camera, hence the check before each call.
  auto hooks = s.hooks;
  for (auto& [id, hook] : hooks) {
    if (!self || !isActiveAndEnabled()) break;
    CallHook(hook, *this);
  }
}

void StageCamera::Update() {
  if (fittedWidth_ != Stage::screenWidth() || fittedHeight_ != Stage::screenHeight()) ApplyScreenSize();
}

int StageCamera::AddEnabledHook(EnabledHook hook) {
  auto& s = S();
  int id = s.nextHook++;
  s.hooks.emplace_back(id, hook);
  // The camera may have been enabled before its user registered.
  if (auto* camera = s.mainCamera.get(); camera && camera->isActiveAndEnabled() && hook) CallHook(hook, *camera);
  return id;
}

void StageCamera::RemoveEnabledHook(int id) {
  std::erase_if(S().hooks, [id](const auto& p) { return p.first == id; });
}

StageCamera* StageCamera::main() { return S().mainCamera.get(); }

// Does not record the new camera in the shared state; OnEnable does that.
StageCamera* StageCamera::CheckMainCamera() {
  if (auto* camera = main()) return camera;
  auto* go = engine::GameObject::Create("Stage Camera");
  engine::GameObject::DontDestroyOnLoad(go);
  return go->AddComponent<StageCamera>();
}

void StageCamera::Reset() {
  auto& s = S();
  if (auto* camera = s.mainCamera.get()) engine::Object::DestroyImmediate(camera->gameObject());
  s.mainCamera = nullptr;
  // nextHook is left alone, so an id from before the reset cannot match a later hook.
  s.hooks.clear();
}

// --- root ---

std::shared_ptr<UIRoot> UIRoot::Instance() {
  auto& s = S();
  if (!s.root || s.root->isDisposed()) {
    // Stored before the camera is checked, so a hook that calls Instance while the camera is being
    // enabled gets this root, not a second one.
    s.root = UIObject::Create<UIRoot>();
    s.root->setName("UIRoot");
    StageCamera::CheckMainCamera();
    s.root->ApplyScreenSize();
  }
  return s.root;
}

std::shared_ptr<UIRoot> UIRoot::Current() {
  auto& s = S();
  if (!s.root || s.root->isDisposed()) return nullptr;
  return s.root;
}

void UIRoot::SetContentScaleFactor(float factor) {
  // Written as a negation so that NaN is refused too.
  if (!(factor > 0)) {
    Log::Error("UI content scale factor must be greater than 0");
    return;
  }
  SetScale(factor, factor);
  ApplyScreenSize();
}

void UIRoot::ApplyScreenSize() {
  float f = scaleX() > 0 ? scaleX() : 1;
  // The size is in the root's own units: at factor 2, a 1280x720 screen gives 640x360, which
  // scales back to the full screen.
  SetSize(static_cast<float>(Stage::screenWidth()) / f, static_cast<float>(Stage::screenHeight()) / f);
}

void UIRoot::ShowPopup(const UIObjectPtr& popup) {
  if (!popup || popup->isDisposed() || isDisposed()) return;
  if (!AddChild(popup)) return;
  popup->setVisible(true);
  std::erase_if(popups_, [](const auto& w) { return w.expired(); });
  bool known = std::any_of(popups_.begin(), popups_.end(), [&](const auto& w) { return w.lock() == popup; });
  if (!known) popups_.push_back(popup);
}

// A null popup hides all of them. The loop runs over a copy because it erases from popups_; a
// popup that has since moved to another parent is only forgotten, not removed from there.
void UIRoot::HidePopup(const UIObjectPtr& popup) {
  auto popups = popups_;
  for (auto& w : popups) {
    auto p = w.lock();
    if (!p || (popup && p != popup)) continue;
    if (p->parent().get() == this) RemoveChild(p);
    std::erase_if(popups_, [&](const auto& x) { return x.lock() == p; });
  }
  std::erase_if(popups_, [](const auto& w) { return w.expired(); });
}

bool UIRoot::hasAnyPopup() const {
  return std::any_of(popups_.begin(), popups_.end(), [this](const auto& w) {
    auto p = w.lock();
    return p && p->parent().get() == this;
  });
}

bool UIRoot::IsPopupShowing(const UIObjectPtr& popup) const {
  if (!popup || popup->parent().get() != this) return false;
  return std::any_of(popups_.begin(), popups_.end(), [&](const auto& w) { return w.lock() == popup; });
}

void UIRoot::Reset() {
  auto& s = S();
  // Disposed explicitly because other holders of the shared pointer may keep the object alive.
  if (s.root) s.root->Dispose();
  s.root.reset();
}

}  // namespace engine::ui
