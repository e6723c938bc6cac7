/*
 * Walks the quad-tree from node 0 and turns the entities that pass the distance, size and plane
 * tests into draw data. CullRenders descends by box tests, and Dispatch uses each entity's type
 * value to pick its receiver. For instance groups, AddInsMatrix picks a detail level and marks
 * wanted levels in InsLoad, then AddInsMatrix2 and AddInsAndShadow fill the instance buffers. The
 * walk only ever sets entries of states to 1, so clearing them is left to the caller.
 */
#include "world/bigworld/QTLevel.h"

#include <cmath>

#include "resources/factories/InsFactory.h"
#include "world/bigworld/QuadTreeWorld.h"
#include "world/bigworld/SrpEntityGroup.h"

namespace ZRender {

namespace {

constexpr float kGroupGate = 3600.0f;     // 60 units, squared
constexpr float kOtherGate = 1000000.0f;  // 1000 units, squared
constexpr uint8_t kReady = 4;

// Moves a level from 0 to 1 only; any other value, kReady included, stays as it is, so repeated
// requests change nothing.
inline void Request(uint8_t& s) {
  if (s == 0) s = 1;
}

}  // namespace

void QTLevel::Execute() {
  // TanHalfFov is a divisor in the size ratios below, so zero is replaced before the walk.
  if (TanHalfFov == 0) TanHalfFov = 1;
  if (!tree || tree->size() == 0) return;
  CullRenders(0);
}

// True only if all eight corners lie strictly inside the first four planes. The bits of k pick the
// corner: k = 5 is +x, -y, +z.
bool QTLevel::AllinFrustum(const engine::Vector3& c, const engine::Vector3& e) const {
  for (int j = 0; j < 4; ++j) {
    const engine::Vector4& p = cullingPlanes[static_cast<std::size_t>(j)];
    for (int k = 0; k < 8; ++k) {
      const float x = c.x + ((k & 1) ? e.x : -e.x);
      const float y = c.y + ((k & 2) ? e.y : -e.y);
      const float z = c.z + ((k & 4) ? e.z : -e.z);
      if (p.x * x + p.y * y + p.z * z + p.w <= 0) return false;
    }
  }
  return true;
}

void QTLevel::CullRenders(int32_t index) {
  const QTInfo& node = (*tree)[static_cast<std::size_t>(index)];
  const engine::Vector3& c = node.aabb.center;
  const engine::Vector3& e = node.aabb.extents;
  // Height is not compared: a camera above or below the node's footprint counts as inside, and the
  // plane test is skipped.
  const bool inside = camPos.x >= c.x - e.x && camPos.x <= c.x + e.x && camPos.z >= c.z - e.z && camPos.z <= c.z + e.z;
  if (!inside && Outside(c, e, 6)) return;
  if (node.eleCount > 0) {
    // The corner test costs up to 32 plane evaluations, so small nodes go without it. When it
    // passes, ExecuteNodeA takes the whole subtree, which relies on child boxes lying within this
    // one; the return keeps the children from being visited twice.
    if (node.eleCount > 4) {
      bool fails = false;
      for (int j = 0; j < 4 && !fails; ++j) {
        const engine::Vector4& p = cullingPlanes[static_cast<std::size_t>(j)];
        for (int k = 0; k < 8; ++k) {
          const float x = c.x + ((k & 1) ? e.x : -e.x);
          const float y = c.y + ((k & 2) ? e.y : -e.y);
          const float z = c.z + ((k & 4) ? e.z : -e.z);
          if (p.x * x + p.y * y + p.z * z <= -p.w) {
            fails = true;
            break;
          }
        }
      }
      if (!fails) {
        ExecuteNodeA(index);
        return;
      }
    }
    ExecuteNode(node.eleOffset, node.eleCount);
  }
  for (int32_t k = 0; k < node.nodeCount; ++k) CullRenders(node.nodeOffset + k);
}

void QTLevel::ExecuteNodeA(int32_t index) {
  const QTInfo& node = (*tree)[static_cast<std::size_t>(index)];
  if (node.eleCount > 0) ExecuteNodeA(node.eleOffset, node.eleCount);
  for (int32_t k = 0; k < node.nodeCount; ++k) ExecuteNodeA(node.nodeOffset + k);
}

void QTLevel::ExecuteNode(int32_t start, int32_t count) { Dispatch<true>(start, count); }
void QTLevel::ExecuteNodeA(int32_t start, int32_t count) { Dispatch<false>(start, count); }

// Test = false drops the plane tests only; the distance, layer and size gates still apply.
template <bool Test>
void QTLevel::Dispatch(int32_t start, int32_t count) {
  const EntityInfo* list = entities->data();
  const float bias = QuadTreeWorld::lodBias;
  for (int32_t i = start; i < start + count; ++i) {
    const EntityInfo& en = list[i];
    const float dx = en.center.x - camPos.x, dy = en.center.y - camPos.y, dz = en.center.z - camPos.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const uint16_t t = en.context.type;
    // Types below 0x1000 index InsGroups. Above that, bit 0x8000 selects games, 0x7000 to 0x7FFF
    // the factory and 0x1000 to 0x6FFF the srp group. Type 0x7005 reaches the factory as number 5.
    if (t >= 0x1000) {
      // The negated less-than also rejects a NaN distance.
      if (!(d2 < kOtherGate)) continue;
      if (t & 0x8000) {
        if (Test && Outside(en.center, en.extent, 4)) continue;
        states[static_cast<std::size_t>(i)] = 1;
        if (games) (*games)[en.context.index].state |= frame;
        continue;
      }
      const float sh = en.lodsize / ((std::sqrt(d2) / bias) * TanHalfFov);
      if (Test && Outside(en.center, en.extent, 4)) continue;
      states[static_cast<std::size_t>(i)] = 1;
      if (t >= 0x7000) {
        if (factory) factory->Enable(en.matrix, t & 0xFFF, en.context.index);
      } else if (sGroup) {
        srp->AddMatrix(en.matrix, t, en.context.index, sh);
      }
      continue;
    }
    if (!(d2 < kGroupGate)) continue;
    const InstanceGroup& g = (*InsGroups)[t];
    if ((g.layerMask & CullingMask) <= 0) continue;
    // A larger bias makes entities count as nearer: 40 units with bias 2 become 20. With lodsize 1
    // and TanHalfFov 0.5, sh is then 2 * 1 / (20 * 0.5) = 0.2.
    const float distance = std::sqrt(d2) / bias;
    if (distance >= g.lods.w) continue;
    const float sh = 2 * en.lodsize / (distance * TanHalfFov);
    if (sh < g.lods.z) continue;
    if (Test && Outside(en.center, en.extent, 3)) continue;
    states[static_cast<std::size_t>(i)] = 1;
    AddInsMatrix(en.matrix, en.flip != 0, en.context.index, sh, distance, g, t);
  }
}

void QTLevel::AddInsMatrix(const engine::Matrix4x4& matrix, bool flip, int32_t id, float sh, float distance,
                           const InstanceGroup& g, int32_t t) {
  // Each group owns three consecutive bytes, one per detail level: group 5 uses bytes 15 to 17.
  uint8_t* load = InsLoad->data() + 3 * t;
  uint8_t& L0 = load[0];
  uint8_t& L1 = load[1];
  uint8_t& L2 = load[2];
  const auto layer = static_cast<std::size_t>(g.layer & 31);
  const bool cullLod = QuadTreeWorld::cullModes[layer] == QuadTreeWorld::CullMode::CullLOD;
  int lod;
  // In each size band a wanted level that is not ready is requested, and a ready one stands in for
  // it, the coarser before the finer. If none is ready, the wanted level is used anyway.
  if (sh >= g.lods.x) {
    if (L0 == kReady) {
      lod = 0;
    } else {
      Request(L0);
      lod = L1 == kReady ? 1 : (L2 == kReady ? 2 : 0);
    }
  } else if (sh >= g.lods.y) {
    // The group has no parts at level 1: CullLOD layers drop the entity, the others fall back to
    // level 0.
    if (g.lod1.max < 1) {
      if (cullLod) return;
      Request(L0);
      lod = 0;
    } else if (L1 == kReady) {
      lod = 1;
    } else {
      Request(L1);
      lod = L2 == kReady ? 2 : (L0 == kReady ? 0 : 1);
    }
  } else {
    if (g.lod2.max < 1) {
      if (cullLod) return;
      if (L1 == kReady) {
        lod = 1;
      } else {
        Request(L0);
        lod = 0;
      }
    } else if (L2 == kReady) {
      lod = 2;
    } else {
      Request(L2);
      lod = L1 == kReady ? 1 : (L0 == kReady ? 0 : 2);
    }
  }
  const InsRenderInfo& info = g.Lod(lod);
  // Both sides are squared. The distance is already divided by the lod bias, so a larger bias also
  // lengthens the shadow range.
  if (CastShadow && distance * distance < lightSD)
    AddInsAndShadow(matrix, flip, id, info, g.renderCount, g.lights);
  else
    AddInsMatrix2(matrix, flip, id, info, g.renderCount, g.lights);
}

void QTLevel::AddInsMatrix2(const engine::Matrix4x4& matrix, bool flip, int32_t id, const InsRenderInfo& lod,
                            int32_t renderCount, const std::vector<LightInfoEx>& lights) {
  for (int32_t k = 0; k < lod.max; ++k) {
    InstanceRenderBuffer& b = (*InsBuffers)[lod.index.buf[k]];
    const uint8_t s = b.render.state;
    // A mirrored entity uses the flip set only if state bit 4 is on; otherwise it joins the front
    // set.
    RenderCBuffer& set = (flip && (s & 4)) ? b.flip : b.front;
    // Each id owns renderCount consecutive light slots: id 3 with renderCount 4 and part offset 1
    // gives slot 13.
    ZRender::AddInsMatrix(set, matrix, s, id * renderCount + lod.lightST.buf[k], lod.matid.buf[k], lights);
  }
}

void QTLevel::AddInsAndShadow(const engine::Matrix4x4& matrix, bool flip, int32_t id, const InsRenderInfo& lod,
                              int32_t renderCount, const std::vector<LightInfoEx>& lights) {
  AddInsMatrix2(matrix, flip, id, lod, renderCount, lights);
  for (int32_t k = 0; k < lod.max; ++k) {
    InstanceRenderBuffer& b = (*InsBuffers)[lod.index.buf[k]];
    const uint8_t s = b.render.state;
    if (!(s & 2)) continue;
    // Shadow lists exist only where the world made them; a missing or full list takes nothing.
    const bool mirrored = flip && (s & 4);
    auto& list = mirrored ? b.shadows2 : b.shadows;
    int32_t& n = mirrored ? b.sCount2 : b.sCount;
    if (static_cast<std::size_t>(n) >= list.size()) continue;
    list[static_cast<std::size_t>(n)] = matrix;
    ++n;
  }
}

}  // namespace ZRender
