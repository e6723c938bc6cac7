#pragma once
// Baked clips played by name from a growing list.
#include <memory>
#include <string>
#include <vector>

#include "resources/animation/BakedClip.h"
#include "resources/animation/ClipListController.h"

namespace morvane::Animation {

class BakedRController : public ClipListController<BakedClip> {
 public:
  void Update(float time) override;
  std::shared_ptr<BaseClip> Add(engine::TextAsset* clip) override;
  bool Entry() override;
};

}  // namespace morvane::Animation
