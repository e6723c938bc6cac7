#pragma once
// One bone of a crowd's baked skeleton, as the scripts hand it over; the renderer only keeps it.
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace ZRender {

struct BoneInfo {
  std::string name;
  engine::Vector3 localPosition{};
  engine::Quaternion localRotation = engine::Quaternion::identity;
};

}  // namespace ZRender
