/*
 * Plays one baked clip at a time, turning accumulated play time into a frame number at 30 frames
 * per second. The clip is sampled into the animator's shifts and applied just when that number
 * changes, which is why starting a clip sets curFrame to -1.
 */
#include "resources/animation/BakedRController.h"

#include "resources/animation/BakedAnimator.h"
#include "resources/animation/ClipMath.h"

namespace morvane::Animation {

std::shared_ptr<BaseClip> BakedRController::Add(engine::TextAsset* asset) {
  auto clip = std::make_shared<BakedClip>();
  clip->Initial(asset);
  return Append(clip);
}

bool BakedRController::Entry() {
  if (clips.empty()) return false;
  currentClip = clips.front();
  curName = currentClip->name;
  curFrame = -1;
  allTime = static_cast<float>(currentClip->frameCount) / 30.0f;
  return true;
}

void BakedRController::Update(float time) {
  playTime += time;
  if (!currentClip) return;
  const int32_t old = curFrame;
  // A play time of 0.05 s gives 1.5, which truncates to frame 1.
  int32_t frame = TruncToInt(static_cast<double>(playTime) * 30.0);
  curFrame = frame;
  if (frame >= currentClip->frameCount) {
    if (currentClip->loop()) {
      curFrame = 0;
      // Time past the end is dropped, not carried over, so a loop restarts exactly at frame 0.
      playTime = 0.0f;
      frame = 0;
    } else {
      curFrame = static_cast<int32_t>(currentClip->frameCount) - 1;
      if (animator) animator->EndState(false);
      frame = curFrame;
    }
  }
  if (frame != old && currentClip && animator) {
    currentClip->Sampling(animator->shifts, frame);
    animator->Apply();
  }
}

}  // namespace morvane::Animation
