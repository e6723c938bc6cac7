#pragma once
// The framework module that ties the per-frame drawing to the render pipeline: at the
// pipeline's begin-frame event it uploads the bone rows written this frame and the custom
// renderers draw; every module update rewinds the bone rows and records the quality level; the
// pause switch stops the upload and the drawing. Its module name stays the base's
// ("ZFBase"), so lookups by its own name do not find it.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/SpinLock.h"
#include "engine/graphics/Camera.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "framework/core/ZFBase.h"

namespace ZRender {

class ZRenderModule : public morvane::Framework::ZFBase {
 public:
  using SubAction = std::shared_ptr<std::function<void()>>;

  void Initial() override;
  void Update(float time) override;
  void LateUpdate() override {}
  void SubUpdate() override {}
  void Dispose() override;
  bool Pause() const override { return pause; }
  void SetPause(bool value) override;

  void BeginFrameRendering(engine::ScriptableRenderContext& context, const std::vector<engine::Camera*>& cameras);
  // Actions are told apart by identity (the shared function object).
  void AddSubAction(const SubAction& action);
  void RemoveSubAction(const SubAction& action);
  std::size_t SubActionCount() const;
  void ForceUpdateCamera() {}

 private:
  mutable engine::SpinLock spin;
  std::shared_ptr<const std::vector<SubAction>> subFrameRendering = std::make_shared<std::vector<SubAction>>();
};

}  // namespace ZRender
