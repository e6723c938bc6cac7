#include "resources/animation/BakedRController.h"

#include "resources/animation/BakedAnimator.h"
#include "resources/animation/ClipMath.h"

namespace morvane::Animation {

std::shared_ptr<BaseClip> BakedRController::Add(engine::TextAsset* asset) {
  auto clip = std::make_shared<BakedClip>();
  clip->Initial(asset);
  clips.push_back(clip);
  hasList = true;
  return clip;
}

std::shared_ptr<BakedClip> BakedRController::Find(std::string_view name) const {
  for (const auto& c : clips)
    if (c->name == name) return c;
  return nullptr;
}

std::shared_ptr<BaseClip> BakedRController::FindClip(std::string_view name) { return Find(name); }

std::vector<std::shared_ptr<BaseClip>> BakedRController::Clips() {
  if (!hasList) return {};
  return {clips.begin(), clips.end()};
}

bool BakedRController::Play(std::string_view name) {
  playTime = 0.0f;
  currentClip = Find(name);
  if (!currentClip) return false;
  curName = std::string(name);
  curFrame = -1;
  allTime = static_cast<float>(currentClip->frameCount) / 30.0f;
  return true;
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
  int32_t frame = TruncToInt(static_cast<double>(playTime) * 30.0);
  curFrame = frame;
  if (frame >= currentClip->frameCount) {
    if (currentClip->loop()) {
      curFrame = 0;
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
