#pragma once
// Baked clips through the data's state machine: clips write model-space poses straight into the
// animator's pose. It does not enter its entry state by itself (scripts start it).
#include "resources/animation/BakedClip.h"
#include "resources/animation/StateController.h"

namespace morvane::Animation {

class BakedController : public StateController {
 public:
  std::vector<std::shared_ptr<BakedClip>> clips;

  void Initial(BakedControllerData* dat);

  void SoloMotion(int id, float time) override;
  void BlendMotion(int id, float time, int id2, float time2, float weight) override;

 protected:
  std::size_t clipCount() const override { return clips.size(); }
  const BaseClip* clipAt(std::size_t i) const override { return clips[i].get(); }

 private:
  BakedClip* ClipOf(int state) const;
  bool Sample(int id, float time);
};

}  // namespace morvane::Animation
