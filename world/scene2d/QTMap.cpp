/*
 * Finds the map's visible tiles and has them created. Execute walks the tree and drops a node
 * whose box is out of view together with its subtree. A node well inside goes to AllVisible, which
 * takes the subtree untested; otherwise the elements are tested singly and the children are
 * queued. Both routes end in Visible, which marks the entity and calls Map2D::CreateIns.
 * Map2D::Update must set planes, camera position and cleared states first.
 */
#include "world/scene2d/QTMap.h"

#include "world/scene2d/Map2D.h"

namespace ZRender::Scene2D {

bool QTMap::Outside(const engine::Vector3& c, const engine::Vector3& e, int planes) const {
  for (int i = 0; i < planes; ++i) {
    const engine::Vector4& p = cullingPlanes[static_cast<std::size_t>(i)];
    const engine::Vector3& n = cullingPlanes2[static_cast<std::size_t>(i)];
    // Centre distance plus the extents' reach along the normal: at zero or below, the whole box is
    // behind the plane or just touches it.
    if (p.x * c.x + p.y * c.y + p.z * c.z + p.w + n.x * e.x + n.y * e.y + n.z * e.z <= 0.0f) return true;
  }
  return false;
}

bool QTMap::Culling(const AABB& a) const { return Outside(a.Center, a.Extents, 6); }

bool QTMap::Culling4(const engine::Vector3& center, const engine::Vector3& extent) const {
  return Outside(center, extent, 4);
}

bool QTMap::AllinFrustum(const AABB& a) const {
  for (int c = 0; c < 8; ++c) {
    const engine::Vector3 corner{a.Center.x + ((c & 1) ? a.Extents.x : -a.Extents.x),
                                 a.Center.y + ((c & 2) ? a.Extents.y : -a.Extents.y),
                                 a.Center.z + ((c & 4) ? a.Extents.z : -a.Extents.z)};
    for (int i = 0; i < 4; ++i) {
      const engine::Vector4& p = cullingPlanes[static_cast<std::size_t>(i)];
      if (p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w <= 0.0f) return false;
    }
  }
  return true;
}

void QTMap::Visible(int32_t element) {
  const auto i = static_cast<std::size_t>(element);
  if (element < 0 || i >= entities.size() || i >= states.size()) return;
  states[i] = 1;
  // The entity's position in the list and its tile id are different numbers: marking uses the
  // first, creation the second.
  if (map) map->CreateIns(entities[i].id);
}

void QTMap::AllVisible(int32_t root) {
  // Preorder over the subtree: the node's elements, then each child's subtree in order.
  std::vector<int32_t> pending{root};
  while (!pending.empty()) {
    // Nothing is tested from here on, which relies on the children and their elements lying within
    // the box already found inside.
    const QTInfo& node = tree[static_cast<std::size_t>(pending.back())];
    pending.pop_back();
    for (int32_t e = node.eleOffset; e < node.eleOffset + node.eleCount; ++e) Visible(e);
    for (int32_t c = node.nodeOffset + node.nodeCount - 1; node.nodeCount > 0 && c >= node.nodeOffset; --c) pending.push_back(c);
  }
}

void QTMap::Execute() {
  if (tree.empty()) return;
  std::vector<int32_t> pending{0};
  while (!pending.empty()) {
    const int32_t index = pending.back();
    pending.pop_back();
    const QTInfo& node = tree[static_cast<std::size_t>(index)];
    const AABB box{node.aabb.center, node.aabb.extents};
    if (!box.Contain(engine::Vector2(camPos.x, camPos.z)) && Culling(box)) continue;
    if (node.eleCount > 0) {
      if (node.eleCount > 4 && AllinFrustum(box)) {
        AllVisible(index);
        // AllVisible has covered the children too, so queuing them would visit them twice.
        continue;
      }
      for (int32_t e = node.eleOffset; e < node.eleOffset + node.eleCount; ++e) {
        // Indexed without a range check: Map2D::Initial empties the tree when its check against
        // the entity count fails.
        const Map2DEntity& entity = entities[static_cast<std::size_t>(e)];
        if (!Culling4(entity.center, entity.extent)) Visible(e);
      }
    }
    // Pushed in reverse so that they are popped in order: offset 5 with 4 children pushes 8, 7, 6,
    // 5 and visits 5 first. Tiles are therefore created in tree order.
    for (int32_t c = node.nodeOffset + node.nodeCount - 1; node.nodeCount > 0 && c >= node.nodeOffset; --c) pending.push_back(c);
  }
}

}  // namespace ZRender::Scene2D
