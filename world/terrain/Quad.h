#pragma once
// The corners of one bake piece in the ring texture's unit square, in drawing order.
#include "engine/math/Vector2.h"

namespace ZRender {

struct Quad {
  engine::Vector2 point0{};
  engine::Vector2 point1{};
  engine::Vector2 point2{};
  engine::Vector2 point3{};
};

}  // namespace ZRender
