#pragma once
// The animator: a controller, a playback speed, an update mode and a culling mode. The stand-in
// plays the controller's first clip as the base layer's state: each update advances its
// normalised time by the frame time (unscaled in UnscaledTime mode) × speed / clip length, and
// delivers the clip's events it passes (AnimationEvents). A disabled animator stands still.
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorUpdateMode.h"
#include "engine/core/Component.h"

namespace engine {

enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };

struct AnimatorStateInfo {
  float normalizedTime = 0;
  float length = 0;
};

class Animator final : public Behaviour {
 public:
  Handle<RuntimeAnimatorController> runtimeAnimatorController;
  float speed = 1.0f;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;

  // Layer 0 only; other layers answer an empty state.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;
  // Restarts the base state at a normalised time.
  void Play(float normalizedTime = 0);

  void Update() override;

 private:
  float time_ = 0;  // seconds into the base state
};

}  // namespace engine
