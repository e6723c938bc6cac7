#include "world/terrain/QTreeTerrainBlock.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "world/FrustumCut.h"

namespace ZRender {

void QTreeTerrainBlock::Initial(const QTreeTerrainData& data) {
  scale = data.TerrainScale;
  worldBorder = {data.worldPos.x - data.TerrainSize.x / 2.0f, data.worldPos.z - data.TerrainSize.z / 2.0f,
                 data.TerrainSize.x, data.TerrainSize.z};
  layer = data.layer;
  LodLevel.resize(10);
  float bound = 512.0f;
  for (float& l : LodLevel) {
    l = bound;
    bound *= 4.0f;
  }
  visible1.clear();
  visible1.reserve(MaxInstance);
  tree = data.tree;
}

bool QTreeTerrainBlock::MainCull() {
  if (tree.empty()) return false;
  if (FrustumCut::SameFrustum && FrustumCut::SameFrame >= 3) return false;
  CullQTree(visible1);
  if (visible1.empty()) {
    buffer1.InsCount = 0;
    return true;
  }
  ProBorderScale(buffer1.BorderScale, visible1);
  ProMatrix(buffer1.RPositions, buffer1.rpIndex, visible1);
  buffer1.InsCount = static_cast<int32_t>(visible1.size());
  return true;
}

int32_t QTreeTerrainBlock::WantedLevel(const QTree& node, const engine::Vector3& p) const {
  const AABB& b = node.aabb;
  if (std::fabs(p.x - b.Center.x) <= b.Extents.x && std::fabs(p.y - b.Center.y) <= b.Extents.y &&
      std::fabs(p.z - b.Center.z) <= b.Extents.z)
    return 0;
  const float gx = std::max({b.Center.x - b.Extents.x - p.x, 0.0f, p.x - (b.Center.x + b.Extents.x)});
  const float gz = std::max({b.Center.z - b.Extents.z - p.z, 0.0f, p.z - (b.Center.z + b.Extents.z)});
  const float d = gx * gx + gz * gz;
  for (std::size_t k = 0; k < LodLevel.size(); ++k)
    if (d < LodLevel[k]) return static_cast<int32_t>(k);
  return FarLevel;
}

void QTreeTerrainBlock::CullQTree(std::vector<QTree>& visible) {
  visible.clear();
  if (LodLevel.empty() || tree.empty()) return;
  const int64_t count = static_cast<int64_t>(tree.size());
  // Depth first in child order; every child index is above its parent's, so the walk ends.
  // A tree visits each node at most once; nodes sharing children would multiply the walk.
  std::vector<int64_t> pending{0};
  int64_t visits = 0;
  while (!pending.empty()) {
    const int64_t i = pending.back();
    pending.pop_back();
    if (++visits > count) {
      if (!loggedShared_) {
        loggedShared_ = true;
        engine::Log::Error("QTreeTerrainBlock: the terrain tree reaches nodes more than once; the cull stops");
      }
      return;
    }
    const QTree& node = tree[static_cast<std::size_t>(i)];
    if (FrustumCut::Culling2(FrustumCut::Planes2, node.aabb)) continue;
    if (WantedLevel(node, FrustumCut::cameraPos) < node.qLevel.level) {
      if (node.subOffset < 1) continue;
      if (node.subOffset <= i || static_cast<int64_t>(node.subOffset) + 3 >= count) {
        if (!loggedBadOffset_) {
          loggedBadOffset_ = true;
          engine::Log::Error("QTreeTerrainBlock: node " + std::to_string(i) + " has child offset " +
                             std::to_string(node.subOffset) + " outside the tree of " + std::to_string(count) +
                             " nodes; its descent ends");
        }
        continue;
      }
      for (int64_t c = 3; c >= 0; --c) pending.push_back(node.subOffset + c);
      continue;
    }
    if (static_cast<int32_t>(visible.size()) >= MaxInstance) {
      if (!loggedOverflow_) {
        loggedOverflow_ = true;
        engine::Log::Error("QTreeTerrainBlock: more than " + std::to_string(MaxInstance) +
                           " visible patches; the rest are not drawn");
      }
      return;
    }
    visible.push_back(node);
  }
}

engine::Vector4 QTreeTerrainBlock::DefaultBorder(const engine::Vector3& f) {
  if (f.x == 0.0f && f.z == 0.0f) return {2, 2, 2, 2};
  float a = std::atan2(f.x, f.z) * 57.29578f;
  if (a < 0.0f) a += 360.0f;
  a -= 22.5f;
  if (a <= 0.0f) return {2, 2, 0, 2};
  if (a <= 45.0f) return {0, 2, 0, 2};
  if (a <= 90.0f) return {0, 2, 2, 2};
  if (a <= 135.0f) return {0, 2, 2, 0};
  if (a <= 180.0f) return {2, 2, 2, 0};
  if (a <= 225.0f) return {2, 0, 2, 0};
  if (a <= 270.0f) return {2, 0, 2, 2};
  return {2, 0, 0, 2};
}

void QTreeTerrainBlock::ProBorderScale(std::vector<engine::Vector4>& bs, const std::vector<QTree>& visible) const {
  if (tree.empty()) return;
  const std::size_t n = std::min({visible.size(), static_cast<std::size_t>(MaxInstance), bs.size()});
  const engine::Vector4 defaults = DefaultBorder(FrustumCut::ForWard);
  const AABB& root = tree[0].aabb;
  for (std::size_t i = 0; i < n; ++i) {
    const QTree& p = visible[i];
    const float cx = p.aabb.Center.x;
    const float cz = p.aabb.Center.z;
    const float e = p.aabb.Extents.x;
    const engine::Vector2 probes[4] = {{cx - e - 1, cz}, {cx + e + 1, cz}, {cx, cz - e - 1}, {cx, cz + e + 1}};
    float values[4] = {defaults.x, defaults.y, defaults.z, defaults.w};
    for (int side = 0; side < 4; ++side) {
      if (values[side] <= 0.0f) continue;
      const engine::Vector2& probe = probes[side];
      bool finer = !root.Contain(probe);
      for (std::size_t k = 0; !finer && k < visible.size(); ++k)
        finer = visible[k].qLevel.scale <= p.qLevel.scale && visible[k].aabb.Contain(probe);
      if (finer) values[side] = 0.0f;
    }
    bs[i] = {values[0], values[1], values[2], values[3]};
  }
}

void QTreeTerrainBlock::ProMatrix(std::vector<engine::Vector4>& positions, std::vector<float>& rpindexs,
                                  const std::vector<QTree>& visible) const {
  const std::size_t n = std::min({visible.size(), positions.size(), rpindexs.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const QTree& p = visible[i];
    positions[i] = {p.aabb.Center.x, p.aabb.Center.y, p.aabb.Center.z,
                    static_cast<float>(scale * static_cast<double>(p.qLevel.scale))};
    rpindexs[i] = p.reflectProb;
  }
}

}  // namespace ZRender
