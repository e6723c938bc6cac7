/*
 * Plays curve clips chosen by name and hands the resulting pose to the animator. Initial stores
 * the data handle before it adds clips, because Add looks up each clip's binding map through that
 * handle. Update turns the accumulated play time into a step number and resamples only when that
 * number changes.
 */
#include "resources/animation/AniRController.h"

#include "engine/core/Log.h"
#include "resources/animation/BakedAnimator.h"
#include "resources/animation/ClipMath.h"

namespace morvane::Animation {

bool AniRController::Initial(BakedControllerData* dat) {
  raw = engine::Handle<BakedControllerData>(dat);
  std::string why;
  if (!pose.Set(dat, why)) {
    engine::Log::Error("curve animation controller" + (animator ? " of '" + animator->objectName() + "'" : std::string()) +
                       " stays inert: " + why);
    return false;
  }
  for (const auto& asset : dat->clips) Add(asset.get());
  return true;
}

std::shared_ptr<BaseClip> AniRController::Add(engine::TextAsset* asset) {
  auto clip = std::make_shared<AniClip>();
  clip->Initial(asset);
  if (const BakedControllerData* dat = raw.get()) {
    if (const auto* map = dat->GetBinding(clip->name)) {
      clip->map = *map;
      clip->bind = true;
    }
  }
  return Append(clip);
}

void AniRController::Update(float time) {
  playTime += time;
  if (!currentClip) return;
  const int32_t old = curFrame;
  // Steps run at 240 per second, so a play time of 0.5 gives step 120.
  int32_t frame = TruncToInt(static_cast<double>(playTime) * 240.0);
  curFrame = frame;
  if (playTime >= allTime) {
    if (currentClip->loop()) {
      curFrame = 0;
      playTime = 0.0f;
      frame = 0;
    } else {
      // One clip frame spans eight steps, so a clip of 31 frames stops at step 30 * 8 = 240.
      curFrame = (static_cast<int32_t>(currentClip->frameCount) - 1) * 8;
      if (animator) animator->EndState(false);
      // Completion handlers run inside EndState and can alter this controller, so curFrame is read
      // again here and currentClip is tested again below.
      frame = curFrame;
    }
  }
  if (frame == old || !pose.ok || !currentClip) return;
  pose.CopyBindPose();
  currentClip->Sampling(pose.result, curFrame);
  pose.LTW();
  if (animator) {
    pose.CopyTo(animator->shifts);
    animator->Apply();
  }
}

}  // namespace morvane::Animation
