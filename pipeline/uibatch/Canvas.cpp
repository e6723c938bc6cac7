/*
 * Keeps one canvas behind a function-local static and reads the UI stage anew on each placement
 * query, so a moved or replaced stage shows at once.
 */
#include "pipeline/uibatch/Canvas.h"

#include "engine/ui/Root.h"

namespace morvane::Core::ZGUI {
namespace {
std::unique_ptr<Canvas>& Instance() {
  static std::unique_ptr<Canvas> instance;
  return instance;
}
}  // namespace

Canvas& Canvas::CurrentCanvas() {
  auto& instance = Instance();
  // Made on first use, and again on the first call after Reset(), then with default settings and
  // no batchs.
  if (!instance) instance = std::make_unique<Canvas>();
  return *instance;
}

// Destroys the canvas, so a reference taken earlier from CurrentCanvas() must not be used
// afterwards.
void Canvas::Reset() { Instance().reset(); }

bool Canvas::activeSelf() const {
  auto stage = engine::ui::UIRoot::Current();
  return stage && stage->visible();
}

engine::Vector3 Canvas::localPosition() const {
  auto stage = engine::ui::UIRoot::Current();
  return stage ? stage->position3() : engine::Vector3{0, 0, 0};
}

engine::Vector3 Canvas::localScale() const {
  auto stage = engine::ui::UIRoot::Current();
  return stage ? engine::Vector3{stage->scaleX(), stage->scaleY(), 0} : engine::Vector3{1, 1, 1};
}

engine::Quaternion Canvas::localRotation() const {
  auto stage = engine::ui::UIRoot::Current();
  if (!stage) return engine::Quaternion::identity;
  engine::Vector3 r = stage->rotation();
  return engine::Quaternion::Euler(r.x, r.y, -r.z);
}

}  // namespace morvane::Core::ZGUI
