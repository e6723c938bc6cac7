#pragma once
// The animation controllers of BakedAnimator. The base does nothing; the four kinds play curve
// or baked clips through the data's state machine or by name.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/content/TextAsset.h"
#include "resources/animation/BaseClip.h"

namespace morvane::Animation {

class BakedAnimator;

class IController {
 public:
  virtual ~IController() = default;
  BakedAnimator* animator = nullptr;

  virtual void Update(float /*time*/) {}
  virtual bool Play(std::string_view /*name*/) { return false; }
  virtual std::shared_ptr<BaseClip> Add(engine::TextAsset* /*clip*/) { return nullptr; }
  virtual bool ExistClip(std::string_view /*name*/) { return false; }
  virtual std::shared_ptr<BaseClip> FindClip(std::string_view /*name*/) { return nullptr; }
  // A stored array nothing sets in the state-machine kinds (empty).
  virtual std::vector<std::shared_ptr<BaseClip>> Clips() { return clips_; }
  virtual bool Entry() { return false; }
  virtual void Clear() {}

 protected:
  std::vector<std::shared_ptr<BaseClip>> clips_;
};

}  // namespace morvane::Animation
