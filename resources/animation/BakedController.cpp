/*
 * Samples baked clips for the state machine, mapping a state to its clip and a time to a frame at
 * 30 per second. Both motion calls go through Sample, which skips the work when the frame has not
 * changed.
 */
#include "resources/animation/BakedController.h"

#include "resources/animation/BakedAnimator.h"
#include "resources/animation/ClipMath.h"

namespace morvane::Animation {

void BakedController::Initial(BakedControllerData* dat) {
  if (!dat) return;
  names = dat->names;
  states = dat->States();
  clips.clear();
  for (const auto& asset : dat->clips) {
    // A clip that fails to load still takes its slot, because states refer to clips by index.
    auto clip = std::make_shared<BakedClip>();
    clip->Initial(asset.get());
    clips.push_back(std::move(clip));
  }
  _time = 0.0f;
  currentState = dat->entry;
}

BakedClip* BakedController::ClipOf(int state) const {
  if (!ValidState(state)) return nullptr;
  const int c = states[static_cast<std::size_t>(state)].clip;
  return c >= 0 && static_cast<std::size_t>(c) < clips.size() ? clips[static_cast<std::size_t>(c)].get() : nullptr;
}

bool BakedController::Sample(int id, float time) {
  const int32_t frame = TruncToInt(static_cast<double>(time) * 30.0);
  if (frame == curFrame) return false;
  curFrame = frame;
  if (BakedClip* clip = ClipOf(id); clip && animator) clip->Sampling(animator->shifts, frame);
  return true;
}

void BakedController::SoloMotion(int id, float time) { Sample(id, time); }

void BakedController::BlendMotion(int id, float time, int id2, float time2, float weight) {
  // Blending changes the pose in place, so it needs a fresh first pose; repeating weight 0.5 on
  // the same pose would reach 0.75.
  if (!Sample(id, time)) return;
  if (BakedClip* clip = ClipOf(id2); clip && animator)
    clip->Blend(animator->shifts, TruncToInt(static_cast<double>(time2) * 30.0), weight);
}

}  // namespace morvane::Animation
