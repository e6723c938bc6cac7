#pragma once
// One terrain block: each frame its patch quad-tree is cut against the main camera's frustum
// and refined by ground distance; the chosen nodes become instances (position and size, border
// stitching values, reflection-probe index) in fixed 512-entry arrays.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/Vector4.h"
#include "world/terrain/QTree.h"
#include "world/terrain/QTreeTerrainData.h"
#include "world/terrain/TerrainBuffer.h"

namespace ZRender {

class QTreeTerrainBlock {
 public:
  static constexpr int32_t MaxInstance = TerrainBuffer::MaxInstance;
  // Wanted level of a node farther than every LOD bound: coarser than any stored level, so the
  // far nodes are drawn as themselves.
  static constexpr int32_t FarLevel = 10;

  int32_t layer = 0;
  std::vector<QTree> tree;
  // Squared ground distances bounding each wanted level.
  std::vector<float> LodLevel;
  double scale = 1.0;
  // Minimum x, minimum z, size x, size z of the terrain.
  engine::Vector4 worldBorder{};
  std::vector<QTree> visible1;
  TerrainBuffer buffer1;

  void Initial(const QTreeTerrainData& data);

  // Fills buffer1 with the visible patches; false (last frame's buffers kept) when there is no
  // tree or the camera has been still for three updates. Only the far buffer is filled: the
  // split against baked rings needs the bake runtime, which blocks do not start yet.
  bool MainCull();

  // The visible patches for the camera in FrustumCut, at most MaxInstance of them (the rest are
  // dropped, logged once per block). A descent ends at a node whose child offset is not above
  // its own index or whose four children pass the tree's end, and the walk stops once it has
  // visited more nodes than the tree holds (children shared by several nodes); each logged once
  // per block.
  void CullQTree(std::vector<QTree>& visible);
  // Border stitching values of the first min(count, MaxInstance) visible patches: 2 on a side
  // that faces the camera's forward sector and meets a coarser neighbour, else 0.
  void ProBorderScale(std::vector<engine::Vector4>& bs, const std::vector<QTree>& visible) const;
  void ProMatrix(std::vector<engine::Vector4>& positions, std::vector<float>& rpindexs,
                 const std::vector<QTree>& visible) const;

  // The wanted level of a node for a camera position.
  int32_t WantedLevel(const QTree& node, const engine::Vector3& camera) const;
  // Default side values (−x, +x, −z, +z) for a forward direction.
  static engine::Vector4 DefaultBorder(const engine::Vector3& forward);

 private:
  bool loggedOverflow_ = false;
  bool loggedBadOffset_ = false;
  bool loggedShared_ = false;
};

}  // namespace ZRender
