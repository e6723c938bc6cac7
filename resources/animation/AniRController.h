#pragma once
// Curve clips played by name from a growing list; each clip takes the data's binding map of its
// name. Samples start from the bind pose and go through the local-to-model pass.
#include <memory>
#include <string>
#include <vector>

#include "resources/animation/AniClip.h"
#include "resources/animation/BakedControllerData.h"
#include "resources/animation/CurvePose.h"
#include "resources/animation/ClipListController.h"

namespace morvane::Animation {

class AniRController : public ClipListController<AniClip> {
 public:
  engine::Handle<BakedControllerData> raw;
  CurvePose pose;

  bool Initial(BakedControllerData* dat);
  void Update(float time) override;
  std::shared_ptr<BaseClip> Add(engine::TextAsset* clip) override;
};

}  // namespace morvane::Animation
