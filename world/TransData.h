#pragma once
// One slot's cull record of a crowd: where the member stands, whether it is to be tested
// (`state`) and the result (`cull`: outside the frustum).
#include "engine/math/Vector3.h"

namespace ZRender {

struct TransData {
  engine::Vector3 pos{};
  bool cull = false;
  bool state = false;
};

}  // namespace ZRender
