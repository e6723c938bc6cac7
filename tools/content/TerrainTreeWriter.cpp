/*
 * Builds a complete quadtree of terrain patches and flattens node arrays to bytes. FullTerrainTree
 * first lists the squares breadth first, then turns that list into nodes whose child offsets rely
 * on the same order.
 */
#include "tools/content/TerrainTreeWriter.h"

#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

std::vector<uint8_t> WriteTerrainTree(std::span<const TerrainTreeNode> nodes) {
  BinaryWriter w;
  for (const TerrainTreeNode& n : nodes) {
    for (float v : n.center) w.Float(v);
    for (float v : n.extents) w.Float(v);
    w.Int32(n.subOffset).UInt16(n.scale).UInt16(n.level).Float(n.reflectProb);
  }
  return w.Take();
}

std::vector<TerrainTreeNode> FullTerrainTree(float cx, float cz, float size, float height, int depth) {
  // Breadth first: the nodes of one level in row-major order of their parents' quadrants.
  struct Pending {
    float x, z, edge;
    int level;
  };
  std::vector<Pending> order{{cx, cz, size, 0}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Copied, because the push_back below may reallocate the vector that is being walked.
    const Pending p = order[i];
    if (p.level == depth) continue;
    const float q = p.edge / 4.0f;
    for (int k = 0; k < 4; ++k) {
      // Bit 0 of k picks the x side and bit 1 the z side; an edge of 8 centred at 0 gives children
      // of edge 4 at -2 and 2.
      const float sx = (k & 1) ? q : -q;
      const float sz = (k & 2) ? q : -q;
      order.push_back({p.x + sx, p.z + sz, p.edge / 2.0f, p.level + 1});
    }
  }
  std::vector<TerrainTreeNode> nodes(order.size());
  // Index of the next unclaimed group of four: the root gets 1, its children 5, 9, 13 and 17.
  // Leaves keep 0.
  int32_t next = 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Pending& p = order[i];
    TerrainTreeNode& n = nodes[i];
    n.center[0] = p.x;
    n.center[1] = 0.0f;
    n.center[2] = p.z;
    n.extents[0] = p.edge / 2.0f;
    n.extents[1] = height / 2.0f;
    n.extents[2] = p.edge / 2.0f;
    n.level = static_cast<uint16_t>(depth - p.level);
    // With depth 2 the root has scale 4 and the leaves scale 1.
    n.scale = static_cast<uint16_t>(1 << (depth - p.level));
    n.reflectProb = static_cast<float>(i % 4);
    if (p.level < depth) {
      n.subOffset = next;
      next += 4;
    }
  }
  return nodes;
}

}  // namespace morvane::tools
