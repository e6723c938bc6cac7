#pragma once
// The grid scene's culler: walks its node tree from the root against the camera planes and
// marks the instance boxes that are in view. A node the camera stands over (ground rectangle,
// bounds inclusive) is kept without a plane test; elements are tested against the first five
// planes only, and a node of more than 8 elements lying wholly inside them marks all of them.
// The tree was checked when it was read; the walk keeps its own stack, so a deep tree cannot
// exhaust the thread's.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "framework/data/ArrayBuffer.h"
#include "framework/data/records/ZRender.h"
#include "world/AABB.h"

namespace ZRender::Scene2D {

class QTCull {
 public:
  engine::Vector3 camPos{};
  morvane::Data::Extension::ArrayBuffer::Array<QTInfo> tree;
  morvane::Data::Extension::ArrayBuffer::Array<AABB> InsAABB;
  std::array<engine::Vector4, 6> cullingPlanes{};
  std::array<engine::Vector3, 6> cullingPlanes2{};
  std::vector<uint8_t>* states = nullptr;
  int32_t frame = 0;

  void Execute();
  // True when every corner of the box lies strictly inside each of the first five planes.
  bool AllinFrustum(const AABB& a) const;
  // True when the box lies outside one of the six planes (culled).
  bool Culling(const AABB& a) const;
  // The same on the first five planes.
  bool Culling5(const AABB& a) const;

 private:
  bool Outside(const AABB& a, int planes) const;
  void Mark(int32_t element);
};

}  // namespace ZRender::Scene2D
