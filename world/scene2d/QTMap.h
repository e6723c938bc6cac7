#pragma once
// The tiled map's culler: walks the node tree from the root against the camera planes and makes
// the tiles in view visible (creating each the first time). Elements are tested against the four
// side planes only; a node of more than four elements lying wholly inside them makes its whole
// subtree visible without further tests. The walk keeps its own stack.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "framework/data/records/ZRender.h"
#include "world/AABB.h"
#include "framework/data/records/ZRender.h"

namespace ZRender::Scene2D {

class Map2D;

class QTMap {
 public:
  Map2D* map = nullptr;
  engine::Vector3 camPos{};
  float TanHalfFov = 0.0f;
  std::array<engine::Vector4, 6> cullingPlanes{};
  std::array<engine::Vector3, 6> cullingPlanes2{};
  std::vector<QTInfo> tree;
  std::vector<Map2DEntity> entities;
  std::vector<uint8_t> states;

  void Execute();
  // True when every corner lies strictly inside each of the four side planes.
  bool AllinFrustum(const AABB& a) const;
  // True when the box lies outside one of the six planes (culled).
  bool Culling(const AABB& a) const;
  bool Culling4(const engine::Vector3& center, const engine::Vector3& extent) const;

 private:
  bool Outside(const engine::Vector3& center, const engine::Vector3& extent, int planes) const;
  void Visible(int32_t element);
  void AllVisible(int32_t node);
};

}  // namespace ZRender::Scene2D
