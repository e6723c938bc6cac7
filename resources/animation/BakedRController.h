#pragma once
// Baked clips played by name from a growing list.
#include <memory>
#include <string>
#include <vector>

#include "resources/animation/BakedClip.h"
#include "resources/animation/IController.h"

namespace morvane::Animation {

class BakedRController : public IController {
 public:
  float playTime = 0.0f;
  float allTime = 0.0f;
  int32_t curFrame = -1;
  std::shared_ptr<BakedClip> currentClip;
  std::vector<std::shared_ptr<BakedClip>> clips;
  bool hasList = false;
  std::string curName;

  void Update(float time) override;
  bool Play(std::string_view name) override;
  std::shared_ptr<BaseClip> Add(engine::TextAsset* clip) override;
  bool ExistClip(std::string_view name) override { return FindClip(name) != nullptr; }
  std::shared_ptr<BaseClip> FindClip(std::string_view name) override;
  std::vector<std::shared_ptr<BaseClip>> Clips() override;
  bool Entry() override;
  void Clear() override { clips.clear(); }

 private:
  std::shared_ptr<BakedClip> Find(std::string_view name) const;
};

}  // namespace morvane::Animation
