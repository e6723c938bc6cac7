#pragma once
// Curve clips through the data's state machine: each sample starts from the bind pose, the clip
// writes local poses and the local-to-model pass turns them into the animator's model-space pose.
#include "resources/animation/AniClip.h"
#include "resources/animation/CurvePose.h"
#include "resources/animation/StateController.h"

namespace morvane::Animation {

class AniController : public StateController {
 public:
  std::vector<std::shared_ptr<AniClip>> clips;
  engine::Handle<BakedControllerData> raw;
  CurvePose pose;

  // False (one engine error) when the data is missing or its bind pose is refused: the
  // controller then stays inert.
  bool Initial(BakedControllerData* dat);
  bool Entry() override;

  void SoloMotion(int id, float time) override;
  void BlendMotion(int id, float time, int id2, float time2, float weight) override;

 protected:
  std::size_t clipCount() const override { return clips.size(); }
  const BaseClip* clipAt(std::size_t i) const override { return clips[i].get(); }

 private:
  AniClip* ClipOf(int state) const;
  bool Sample(int id, float time);
  void Finish();
};

}  // namespace morvane::Animation
