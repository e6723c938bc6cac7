#pragma once
// Curve clips played by name from a growing list; each clip takes the data's binding map of its
// name. Samples start from the bind pose and go through the local-to-model pass.
#include <memory>
#include <string>
#include <vector>

#include "resources/animation/AniClip.h"
#include "resources/animation/BakedControllerData.h"
#include "resources/animation/CurvePose.h"
#include "resources/animation/IController.h"

namespace morvane::Animation {

class AniRController : public IController {
 public:
  float playTime = 0.0f;
  float allTime = 0.0f;
  int32_t curFrame = -1;
  std::shared_ptr<AniClip> currentClip;
  std::vector<std::shared_ptr<AniClip>> clips;
  bool hasList = false;  // the list exists once something was added
  std::string curName;
  engine::Handle<BakedControllerData> raw;
  CurvePose pose;

  bool Initial(BakedControllerData* dat);
  void Update(float time) override;
  bool Play(std::string_view name) override;
  std::shared_ptr<BaseClip> Add(engine::TextAsset* clip) override;
  bool ExistClip(std::string_view name) override { return FindClip(name) != nullptr; }
  std::shared_ptr<BaseClip> FindClip(std::string_view name) override;
  std::vector<std::shared_ptr<BaseClip>> Clips() override;
  void Clear() override { clips.clear(); }

 private:
  std::shared_ptr<AniClip> Find(std::string_view name) const;
};

}  // namespace morvane::Animation
