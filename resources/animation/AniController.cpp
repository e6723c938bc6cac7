/*
 * Turns a state and a time into the animator's pose. Sample resets the local poses to the bind
 * pose and lets the state's clip write over them, BlendMotion may then mix in a second clip, and
 * Finish converts and publishes the result. Initial must succeed first, since Entry and Sample
 * return false without a valid pose.
 */
#include "resources/animation/AniController.h"

#include "engine/core/Log.h"
#include "resources/animation/BakedAnimator.h"
#include "resources/animation/ClipMath.h"

namespace morvane::Animation {

bool AniController::Initial(BakedControllerData* dat) {
  raw = engine::Handle<BakedControllerData>(dat);
  states.clear();
  clips.clear();
  std::string why;
  if (!pose.Set(dat, why)) {
    engine::Log::Error("curve animation controller" + (animator ? " of '" + animator->name() + "'" : std::string()) +
                       " stays inert: " + why);
    currentState = -1;
    return false;
  }
  names = dat->names;
  states = dat->States();
  for (const auto& asset : dat->clips) {
    auto clip = std::make_shared<AniClip>();
    clip->Initial(asset.get());
    // A refused clip is still added, so the clip indices held by the states keep matching; it
    // samples nothing.
    clips.push_back(std::move(clip));
  }
  currentState = dat->entry;
  _time = 0.0f;
  return true;
}

bool AniController::Entry() {
  const BakedControllerData* dat = raw.get();
  if (!pose.ok || !dat) return false;
  currentState = dat->entry;
  if (currentState < 0) return false;
  // No time from 0 upwards gives tick -1, so the next Sample is not skipped as a repeat.
  curFrame = -1;
  _time = 0.0f;
  return true;
}

AniClip* AniController::ClipOf(int state) const {
  if (!ValidState(state)) return nullptr;
  const int c = states[static_cast<std::size_t>(state)].clip;
  return c >= 0 && static_cast<std::size_t>(c) < clips.size() ? clips[static_cast<std::size_t>(c)].get() : nullptr;
}

bool AniController::Sample(int id, float time) {
  if (!pose.ok) return false;
  // Time becomes whole ticks, so 0.5 s is tick 120. A repeated tick returns false and the callers
  // leave the pose alone.
  const int32_t frame = TruncToInt(static_cast<double>(time) * 240.0);
  if (frame == curFrame) return false;
  // Bones without a curve in this clip would otherwise keep values from the previous sample.
  pose.CopyBindPose();
  curFrame = frame;
  if (AniClip* clip = ClipOf(id)) clip->Sampling(pose.result, frame);
  return true;
}

void AniController::Finish() {
  pose.LTW();
  if (animator) pose.CopyTo(animator->shifts);
}

void AniController::SoloMotion(int id, float time) {
  if (Sample(id, time)) Finish();
}

void AniController::BlendMotion(int id, float time, int id2, float time2, float weight) {
  if (!Sample(id, time)) return;
  // Blending works on local poses, so it has to come before Finish runs the local-to-model pass.
  if (AniClip* clip = ClipOf(id2)) clip->Blend(pose.result, TruncToInt(static_cast<double>(time2) * 240.0), weight);
  Finish();
}

}  // namespace morvane::Animation
