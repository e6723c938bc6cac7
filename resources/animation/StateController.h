#pragma once
// The state-machine step shared by the curve and baked state-machine controllers: state time,
// the end of a state (wrap, stop or move on to the successor) and the cross-fade into the
// successor over the last `duration` seconds. The clip work is the subclass's.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/animation/AnimStateEx.h"
#include "resources/animation/BakedControllerData.h"
#include "resources/animation/IController.h"

namespace morvane::Animation {

class StateController : public IController {
 public:
  std::vector<AnimStateEx> states;
  std::vector<std::string> names;
  int32_t currentState = -1;
  int32_t curFrame = -1;
  float _time = 0.0f;

  void Update(float time) override { Execute(time, false); }
  bool Play(std::string_view name) override;
  bool ExistClip(std::string_view name) override { return IndexClip(name) != -1; }

  void Execute(float delta, bool cull);
  int IndexClip(std::string_view name) const;

 protected:
  virtual std::size_t clipCount() const = 0;
  virtual const BaseClip* clipAt(std::size_t i) const = 0;
  virtual void SoloMotion(int id, float time) = 0;
  virtual void BlendMotion(int id, float time, int id2, float time2, float weight) = 0;
  bool ValidState(int id) const { return id >= 0 && static_cast<std::size_t>(id) < states.size(); }
};

}  // namespace morvane::Animation
