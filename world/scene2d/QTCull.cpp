/*
 * Marks visible instances in the array that GridWorld::Cull supplies and has cleared. Execute
 * rejects whole subtrees by their node box, then tests the remaining nodes' elements one by one or
 * accepts them together. Element numbers index both the boxes and the visibility bytes. Since a
 * rejected node is not descended, its box has to enclose everything below it.
 */
#include "world/scene2d/QTCull.h"

#include <cmath>

namespace ZRender::Scene2D {

namespace {

AABB BoxOf(const QTInfo& node) { return {node.aabb.center, node.aabb.extents}; }

}  // namespace

bool QTCull::Outside(const AABB& a, int planes) const {
  for (int i = 0; i < planes; ++i) {
    const engine::Vector4& p = cullingPlanes[static_cast<std::size_t>(i)];
    const engine::Vector3& n = cullingPlanes2[static_cast<std::size_t>(i)];
    // The box's half-size along the plane normal. With normal (1, 0, 0), w 0 and centre x -3, an
    // extent of 2 gives -1 and is outside, 3 gives 0 and is outside too, and 4 gives 1 and is
    // kept.
    const float reach = n.x * a.Extents.x + n.y * a.Extents.y + n.z * a.Extents.z;
    if (p.x * a.Center.x + p.y * a.Center.y + p.z * a.Center.z + p.w + reach <= 0.0f) return true;
  }
  return false;
}

bool QTCull::Culling(const AABB& a) const { return Outside(a, 6); }

bool QTCull::Culling5(const AABB& a) const { return Outside(a, 5); }

bool QTCull::AllinFrustum(const AABB& a) const {
  for (int c = 0; c < 8; ++c) {
    // The three bits of c choose the signs: c = 5 is +x, -y, +z.
    const engine::Vector3 corner{a.Center.x + ((c & 1) ? a.Extents.x : -a.Extents.x),
                                 a.Center.y + ((c & 2) ? a.Extents.y : -a.Extents.y),
                                 a.Center.z + ((c & 4) ? a.Extents.z : -a.Extents.z)};
    for (int i = 0; i < 5; ++i) {
      const engine::Vector4& p = cullingPlanes[static_cast<std::size_t>(i)];
      if (p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w <= 0.0f) return false;
    }
  }
  return true;
}

void QTCull::Mark(int32_t element) {
  // Elements without a visibility byte are dropped here, which also covers the branch that marks
  // without reading a box.
  if (states && element >= 0 && static_cast<std::size_t>(element) < states->size()) (*states)[static_cast<std::size_t>(element)] = 1;
}

void QTCull::Execute() {
  if (!tree || tree->empty() || !states) return;
  std::vector<int32_t> pending{0};
  while (!pending.empty()) {
    // The reference points into the tree, not the stack, so the pop and the later pushes leave it
    // valid.
    const QTInfo& node = (*tree)[static_cast<std::size_t>(pending.back())];
    pending.pop_back();
    const AABB box = BoxOf(node);
    // Standing over a node keeps just that node; its children get their own tests.
    if (!box.Contain(engine::Vector2(camPos.x, camPos.z)) && Culling(box)) continue;
    if (node.eleCount > 0) {
      const int32_t first = node.eleOffset;
      const int32_t end = first + node.eleCount;
      // Eight corners against five planes cost more than a few box tests, so small nodes go
      // straight to the element tests. Either way the children are still visited.
      if (node.eleCount > 8 && AllinFrustum(box)) {
        for (int32_t e = first; e < end; ++e) Mark(e);
      } else if (InsAABB) {
        for (int32_t e = first; e < end; ++e)
          if (!Culling5((*InsAABB)[static_cast<std::size_t>(e)])) Mark(e);
      }
    }
    // Children in order: pushed last first.
    for (int32_t c = node.nodeOffset + node.nodeCount - 1; c >= node.nodeOffset && node.nodeCount > 0; --c) pending.push_back(c);
  }
}

}  // namespace ZRender::Scene2D
