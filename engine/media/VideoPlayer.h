#pragma once
// The video player component. The headless engine decodes no video: the component carries the
// clip's address and its switches, so that screens can show and hide it and tests can see that.
#include <string>

#include "engine/core/Component.h"

namespace engine {

class VideoPlayer final : public Behaviour {
 public:
  std::string url;
  bool isLooping = false;
  bool playOnAwake = true;
};

}  // namespace engine
