#pragma once
// What the two record-driven controllers share: a growing list of clips of one kind, found by
// name, and the play-by-name step. Each controller adds how it makes a clip and its frame step.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/animation/IController.h"

namespace morvane::Animation {

template <class Clip>
class ClipListController : public IController {
 public:
  float playTime = 0.0f;
  float allTime = 0.0f;
  int32_t curFrame = -1;
  std::shared_ptr<Clip> currentClip;
  std::vector<std::shared_ptr<Clip>> clips;
  bool hasList = false;  // the list exists once something was added
  std::string curName;

  bool Play(std::string_view name) override {
    playTime = 0.0f;
    currentClip = Find(name);
    if (!currentClip) return false;
    curName = std::string(name);
    curFrame = -1;
    allTime = static_cast<float>(currentClip->frameCount) / 30.0f;
    return true;
  }
  bool ExistClip(std::string_view name) override { return Find(name) != nullptr; }
  std::shared_ptr<BaseClip> FindClip(std::string_view name) override { return Find(name); }
  std::vector<std::shared_ptr<BaseClip>> Clips() override {
    if (!hasList) return {};
    return {clips.begin(), clips.end()};
  }
  void Clear() override { clips.clear(); }

 protected:
  std::shared_ptr<Clip> Find(std::string_view name) const {
    for (const auto& c : clips)
      if (c->name == name) return c;
    return nullptr;
  }
  std::shared_ptr<BaseClip> Append(std::shared_ptr<Clip> clip) {
    clips.push_back(clip);
    hasList = true;
    return clip;
  }
};

}  // namespace morvane::Animation
