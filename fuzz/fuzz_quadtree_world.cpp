// A big world's table blob from arbitrary bytes: the first bytes choose the entry numbers and the
// authored groups, the rest is the blob. After Initial and its checks, every tree left is walked
// and every entity dispatched the way the cull does, indexing without checks: a surviving index
// that leaves its table is a fault (the sanitizer or the abort below reports it). Then a world is
// set up over the data and runs one per-camera update under a frustum that holds everything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "world/DrawBuffer.h"
#include "world/FrustumCut.h"
#include "world/bigworld/QuadTreeWorld.h"
#include "world/bigworld/QuadTreeWorldData.h"

using ZRender::QuadTreeWorldData;

namespace {

template <class V>
void Need(const V& v, std::size_t i) {
  if (i >= v.size()) std::abort();
}

void Dispatch(const QuadTreeWorldData& w, const ZRender::EntityInfo& e) {
  if (!(e.center.x < std::numeric_limits<float>::infinity())) return;  // parked: no distance gate passes
  const auto& c = e.context;
  if (c.type < 0x1000) {
    Need(w.insGroups, c.type);
    const auto& g = w.insGroups[c.type];
    if (!w.GroupUsable(c.type)) std::abort();
    if (g.layer < 0 || g.layer > 31) std::abort();
    for (int k = 0; k < 3; ++k) {
      const auto& lod = g.Lod(k);
      for (int r = 0; r < lod.max; ++r) {
        Need(w.insRenders, lod.index.buf[r]);
        if (g.renderCount > 0)
          Need(g.lights, static_cast<std::size_t>(c.index) * g.renderCount + lod.lightST.buf[r]);
      }
    }
  } else if (c.type >= 0x8000) {
    if (!w.others || c.index >= w.others->size()) std::abort();
    (void)(*w.others)[c.index].state;
  } else if (c.type >= 0x7000) {
    if (c.index >= w.effCount) std::abort();
  }
}

void Walk(const QuadTreeWorldData& w, std::size_t t, std::size_t n, int depth) {
  const auto& nodes = *w.qtrees[t];
  if (depth > 70000) std::abort();  // children lie after their parents: no walk goes deeper than the tree
  const auto& node = nodes[n];
  for (int i = node.eleOffset; i < node.eleOffset + node.eleCount; ++i) Dispatch(w, (*w.entities[t])[i]);
  for (int c = node.nodeOffset; c < node.nodeOffset + node.nodeCount; ++c) Walk(w, t, c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  if (size < 12) return 0;
  auto* w = engine::Object::New<QuadTreeWorldData>();
  auto id = [&](int i) { return static_cast<int32_t>(static_cast<int8_t>(data[i])); };
  w->qtreesID = id(0);
  w->entitiesID = id(1);
  w->othersID = id(2);
  w->insID = id(3);
  w->insrcs = id(4);
  w->effCount = data[5] % 4;
  w->GrassEnd = id(6);
  w->insRenders.resize(data[7] % 4);
  w->PrefabGuids.resize(data[8] % 3, "g");
  for (int g = 0; g < 2; ++g) {
    ZRender::InstanceGroup group;
    group.layer = static_cast<int8_t>(data[9 + g]) % 40;
    group.renderCount = data[11] % 3;
    group.lights.resize(static_cast<std::size_t>(data[11] % 5));
    group.lod0.max = data[9 + g] % 6;
    for (int r = 0; r < 4; ++r) {
      group.lod0.index.buf[r] = static_cast<uint16_t>((data[9 + g] >> r) & 3);
      group.lod0.lightST.buf[r] = static_cast<uint16_t>(r % 3);
    }
    group.lod1 = group.lod0;
    w->insGroups.push_back(group);
  }
  w->mainData.assign(data + 12, data + size);
  w->Initial();
  for (std::size_t t = 0; t < w->qtrees.size(); ++t) {
    if (!w->qtrees[t] || w->qtrees[t]->size() == 0) continue;
    if (t >= w->entities.size()) std::abort();
    const auto& root = (*w->qtrees[t])[0];
    if (root.eleCount > 0 && !w->entities[t]) std::abort();
    Walk(*w, t, 0, 0);
  }
  const std::size_t renders = w->others ? w->others->size() : 0;
  for (std::size_t r = 0; r < renders; ++r)
    if (w->OtherUsable(static_cast<int32_t>(r))) Need(*w->InsData, (*w->others)[r].instanceID);
  const std::size_t instances = w->InsData ? w->InsData->size() : 0;
  for (std::size_t i = 0; i < instances; ++i)
    if (w->InstanceUsable(static_cast<int32_t>(i))) Need(w->PrefabGuids, (*w->InsData)[i].prefabID);
  const std::size_t ranges = w->InsRC ? w->InsRC->size() : 0;
  for (std::size_t i = 0; i < ranges; ++i) {
    if (!w->RangeUsable(static_cast<int32_t>(i))) continue;
    const auto& rc = (*w->InsRC)[i];
    if (rc.renderCount > 0) Need(*w->others, rc.renderStart + rc.renderCount - 1u);
  }
  if (w->GrassEnd < 0 || static_cast<std::size_t>(w->GrassEnd) > w->insRenders.size()) std::abort();

  // Every box inside every plane, the camera at the origin.
  auto planes = std::make_unique<std::array<engine::Plane, 6>>();
  for (std::size_t i = 0; i < 6; ++i) {
    (*planes)[i].normal = engine::Vector3{i % 3 == 0 ? 1.0f : 0.0f, i % 3 == 1 ? 1.0f : 0.0f, i % 3 == 2 ? 1.0f : 0.0f} *
                          (i < 3 ? 1.0f : -1.0f);
    (*planes)[i].distance = 1.0e6f;
  }
  ZRender::FrustumCut::sourcePlanes = std::move(planes);
  ZRender::FrustumCut::TanHalfFov = 0.5f;
  ZRender::FrustumCut::cameraPos = {};
  ZRender::FrustumCut::SameFrustum = false;
  {
    ZRender::QuadTreeWorld world;
    world.Initial(w->readOk ? w : nullptr);
    world.MainInitial();
    world.MainUpdate();
    world.Dispose();
  }
  ZRender::DrawBuffer::Clear();
  engine::Object::DestroyImmediate(w);
  return 0;
}
