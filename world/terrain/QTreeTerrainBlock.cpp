/*
 * Chooses which quad-tree patches of one terrain to show and draws them as instances of one small
 * grid mesh. Initial copies what is needed from the asset and must run first. MainCull then fills
 * the instance buffers: normally buffer1 takes every patch, but once the ring bake is done the
 * patches are split between two ring buffers and buffer1. The draw methods only read those
 * buffers, so a skipped cull repeats the last result. ImmediateDraw joins the steps, moving the
 * bake on through BakeNow before it culls and draws.
 */
#include "world/terrain/QTreeTerrainBlock.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Shader.h"
#include "framework/core/CLog.h"
#include "world/FrustumCut.h"
#include "world/terrain/QTreeTerrainControl.h"
#include "world/terrain/TBRuntime5.h"

namespace ZRender {

void QTreeTerrainBlock::Initial(QTreeTerrainData& data) {
  box = engine::Bounds();
  box.extents = {128.0f, 128.0f, 128.0f};
  terrainData = &data;
  scale = data.TerrainScale;
  worldBorder = {data.worldPos.x - data.TerrainSize.x / 2.0f, data.worldPos.z - data.TerrainSize.z / 2.0f,
                 data.TerrainSize.x, data.TerrainSize.z};
  layer = data.layer;
  LodLevel.resize(10);
  // The limits are squared distances, and a factor of 4 in the square doubles the distance: 512,
  // 2048 and 8192 stand for about 22.6, 45.3 and 90.5 units.
  float bound = 512.0f;
  for (float& l : LodLevel) {
    l = bound;
    bound *= 4.0f;
  }
  // Both materials are needed: one to bake the rings, the other to draw the patches that use them.
  supportBake = data.bakeMat && data.simpleMat;
  material = data.material;
  simple = data.simpleMat;
  simpleBase = data.simpleBase;
  if (!InitNID) InitialNameID();
  visible1.clear();
  visible1.reserve(MaxInstance);
  tree = data.tree;
  propertyBlock.Clear();
  if (LowMix && supportBake) {
    InitialBakeRuntime();
    InitialNearBuffer();
  }
}

bool QTreeTerrainBlock::MainCull() {
  if (tree.empty()) return false;
  // A frustum that has stayed the same long enough would give the same patches, so the filled
  // buffers are kept.
  if (FrustumCut::SameFrustum && FrustumCut::SameFrame >= 3) {
    // A bake that became ready (or stopped being ready) changes the split: cull once more.
    const bool stale = LowMix && bakeRuntime &&
                       (bakeRuntime->Done() ? level != 2 : level != 0);
    if (!stale) return false;
  }
  CullQTree(visible1);
  if (visible1.empty()) {
    // The counts alone switch the draws off; the array contents stay but are not drawn.
    buffer1.InsCount = 0;
    if (near_buffer1) near_buffer1->InsCount = 0;
    if (near_buffer2) near_buffer2->InsCount = 0;
    return true;
  }
  if (LowMix && supportBake && bakeRuntime && bakeRuntime->Done()) {
    InitialNearBuffer();
    // The borders of the whole list are first written to buffer1 in visible order, and ProMatrix
    // then hands them out to the three buffers. It has to run second, since it reads this array
    // while packing it.
    ProBorderScale(buffer1.BorderScale, visible1);
    ProMatrix(*near_buffer1, *near_buffer2, buffer1, buffer1.BorderScale, visible1);
    level = 2;
    return true;
  }
  ProBorderScale(buffer1.BorderScale, visible1);
  ProMatrix(buffer1.RPositions, buffer1.rpIndex, visible1);
  // The count is cut to the buffer limit, the same one CullQTree stops at.
  buffer1.InsCount = static_cast<int32_t>(std::min(visible1.size(), static_cast<std::size_t>(MaxInstance)));
  // Ring counts left from an earlier split would draw the same patches a second time.
  if (near_buffer1) near_buffer1->InsCount = 0;
  if (near_buffer2) near_buffer2->InsCount = 0;
  level = 0;
  return true;
}

// Gives the detail level the distance asks for, with 0 the finest. A point inside the box gets 0
// at once; otherwise only the gap on the ground counts, so height adds no distance.
int32_t QTreeTerrainBlock::WantedLevel(const QTree& node, const engine::Vector3& p) const {
  const AABB& b = node.aabb;
  if (std::fabs(p.x - b.Center.x) <= b.Extents.x && std::fabs(p.y - b.Center.y) <= b.Extents.y &&
      std::fabs(p.z - b.Center.z) <= b.Extents.z)
    return 0;
  // At most one of the two differences is positive on an axis, and between the edges both are
  // negative, so the maximum with zero is the gap to the nearest edge.
  const float gx = std::max({b.Center.x - b.Extents.x - p.x, 0.0f, p.x - (b.Center.x + b.Extents.x)});
  const float gz = std::max({b.Center.z - b.Extents.z - p.z, 0.0f, p.z - (b.Center.z + b.Extents.z)});
  const float d = gx * gx + gz * gz;
  // The gap is compared squared: 30 units give 900, which is not below 512 but is below 2048, so
  // the level is 1.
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
  // Forward child offsets alone rule out loops but not two parents with the same children, which
  // could multiply the work at each level. The visit count limits that to the number of nodes.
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
    // A culled node takes its whole subtree with it, as the children are not pushed.
    if (FrustumCut::Culling2(FrustumCut::Planes2, node.aabb)) continue;
    // A node is too coarse while the wanted level is below its own, and the walk then goes on to
    // its children. Otherwise the node itself is taken and nothing beneath it is looked at.
    if (WantedLevel(node, FrustumCut::cameraPos) < node.qLevel.level) {
      if (node.subOffset < 1) continue;
      // The four children lie side by side, so the last one, at the offset plus 3, must still be
      // in the tree: with 21 nodes the highest valid offset is 17. An offset not above the
      // parent's index could lead back to it.
      if (node.subOffset <= i || static_cast<int64_t>(node.subOffset) + 3 >= count) {
        if (!loggedBadOffset_) {
          loggedBadOffset_ = true;
          engine::Log::Error("QTreeTerrainBlock: node " + std::to_string(i) + " has child offset " +
                             std::to_string(node.subOffset) + " outside the tree of " + std::to_string(count) +
                             " nodes; its descent ends");
        }
        continue;
      }
      // The stack hands back the last entry first, so pushing child 3 first makes child 0 the next
      // one visited.
      for (int64_t c = 3; c >= 0; --c) pending.push_back(node.subOffset + c);
      continue;
    }
    if (static_cast<int32_t>(visible.size()) >= MaxInstance) {
      if (!loggedOverflow_) {
        loggedOverflow_ = true;
        engine::Log::Error("QTreeTerrainBlock: more than " + std::to_string(MaxInstance) +
                           " visible patches; the rest are not drawn");
      }
      // Patches found so far are kept, so a full list still draws.
      return;
    }
    visible.push_back(node);
  }
}

// Gives the starting border values for the sides -x, +x, -z and +z from the view direction on the
// ground. The sides facing away from that direction start at 0 and the others at 2; a view
// straight up or down has no such side, so all four get 2.
engine::Vector4 QTreeTerrainBlock::DefaultBorder(const engine::Vector3& f) {
  if (f.x == 0.0f && f.z == 0.0f) return {2, 2, 2, 2};
  float a = std::atan2(f.x, f.z) * 57.29578f;
  if (a < 0.0f) a += 360.0f;
  // The angle runs from +z towards +x, and the shift by half a sector centres the sectors on the
  // axes and diagonals. Looking along +x gives 90 - 22.5 = 67.5, which falls in the step up to 90
  // and clears only -x.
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
    // Each probe lies one unit beyond the middle of a side. The x extent is used for z as well, so
    // patches are taken to be square on the ground.
    const engine::Vector2 probes[4] = {{cx - e - 1, cz}, {cx + e + 1, cz}, {cx, cz - e - 1}, {cx, cz + e + 1}};
    float values[4] = {defaults.x, defaults.y, defaults.z, defaults.w};
    for (int side = 0; side < 4; ++side) {
      if (values[side] <= 0.0f) continue;
      const engine::Vector2& probe = probes[side];
      // A side on the rim of the terrain has no neighbour and is cleared without a search.
      bool finer = !root.Contain(probe);
      // A side is also cleared when a visible patch of the same or a smaller scale covers its
      // probe. Beside a scale 1 patch, a neighbour of scale 2 does not count, so the side keeps
      // its 2. The search uses the full visible list, which makes the cost grow with its square.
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
    // The fourth component carries the patch size, the terrain scale times the node's factor, so
    // one vector places and sizes an instance.
    positions[i] = {p.aabb.Center.x, p.aabb.Center.y, p.aabb.Center.z,
                    static_cast<float>(scale * static_cast<double>(p.qLevel.scale))};
    rpindexs[i] = p.reflectProb;
  }
}

void QTreeTerrainBlock::ProMatrix(TerrainBuffer& near, TerrainBuffer& middle, TerrainBuffer& far,
                                  const std::vector<engine::Vector4>& bs, const std::vector<QTree>& visible) const {
  // The baked windows are read without a null check, so this overload may only be called while a
  // bake runtime exists; MainCull tests that first.
  const MinMax& baked0 = bakeRuntime->baked0;
  const MinMax& baked1 = bakeRuntime->baked1;
  const std::size_t n = std::min({visible.size(), static_cast<std::size_t>(MaxInstance), bs.size()});
  int32_t counts[3] = {0, 0, 0};
  TerrainBuffer* targets[3] = {&near, &middle, &far};
  for (std::size_t k = 0; k < n; ++k) {
    const QTree& p = visible[k];
    // The inner ring is asked first, as a patch may lie within both windows. A patch that sticks
    // out of a window, even slightly, goes on to the next one, because a ring has no texels beyond
    // its edge.
    const int t = baked0.Contains(p.aabb) ? 0 : baked1.Contains(p.aabb) ? 1 : 2;
    TerrainBuffer& b = *targets[t];
    const std::size_t j = static_cast<std::size_t>(counts[t]++);
    b.RPositions[j] = {p.aabb.Center.x, p.aabb.Center.y, p.aabb.Center.z,
                       static_cast<float>(scale * static_cast<double>(p.qLevel.scale))};
    b.rpIndex[j] = p.reflectProb;
    b.BorderScale[j] = bs[k];  // j <= k: compacting `far` in place reads each entry before it is overwritten
  }
  near.InsCount = counts[0];
  middle.InsCount = counts[1];
  far.InsCount = counts[2];
}

engine::Mesh* QTreeTerrainBlock::CreateMesh() {
  // The mesh is built once and handed out again for as long as norMesh still refers to it.
  if (engine::Mesh* existing = norMesh.get()) return existing;
  auto* m = engine::Object::New<engine::Mesh>("Terrain");
  std::vector<engine::Vector3> vertices;
  // The 25 entries start at zero, and corners, edge centres and inner vertices stay that way; only
  // the eight vertices numbered below carry a side.
  std::vector<engine::Vector2> uv(25);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 5; ++col) vertices.emplace_back(-1.0f + 0.5f * col, 0.0f, -1.0f + 0.5f * row);
  // The middle vertices of each border edge: -z 1, -x 2, +z 3, +x 4.
  for (int k : {1, 3}) uv[static_cast<std::size_t>(k)].x = 1;
  for (int k : {5, 15}) uv[static_cast<std::size_t>(k)].x = 2;
  for (int k : {21, 23}) uv[static_cast<std::size_t>(k)].x = 3;
  for (int k : {9, 19}) uv[static_cast<std::size_t>(k)].x = 4;
  std::vector<int> indices;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      // The first corner of the quad, with 5 vertices to a row: row 1, column 2 gives 7, and the
      // triangles 7, 12, 13 and 7, 13, 8.
      const int b = 5 * row + col;
      indices.insert(indices.end(), {b, b + 5, b + 6, b, b + 6, b + 1});
    }
  }
  m->setVertices(std::move(vertices));
  m->uv = std::move(uv);
  m->SetTriangles(std::move(indices), 0);
  m->setBounds(engine::Bounds({0, 0, 0}, {200, 200, 200}));
  m->UploadMeshData(true);
  norMesh = m;
  return m;
}

void QTreeTerrainBlock::InitialNameID() {
  NID_Pos = engine::Shader::PropertyToID("_Pos");
  NID_BorderScale = engine::Shader::PropertyToID("_BorderScale");
  NID_Index = engine::Shader::PropertyToID("_Index");
  NID_BakeBorder = engine::Shader::PropertyToID("_BakeBorder");
  NID_Albedo = engine::Shader::PropertyToID("_AlbedoMap");
  NID_Mask = engine::Shader::PropertyToID("_MaskMap");
  InitNID = true;
}

void QTreeTerrainBlock::InitialNearBuffer() {
  // Existing buffers are kept, so MainCull can call this on every split without losing or
  // reallocating them.
  if (!near_buffer1) near_buffer1 = std::make_unique<TerrainBuffer>();
  if (!near_buffer2) near_buffer2 = std::make_unique<TerrainBuffer>();
}

void QTreeTerrainBlock::SetInstanceArrays(const TerrainBuffer& buffer) {
  propertyBlock.SetVectorArray(NID_BorderScale, buffer.BorderScale);
  propertyBlock.SetVectorArray(NID_Pos, buffer.RPositions);
  propertyBlock.SetFloatArray(NID_Index, buffer.rpIndex);
}

void QTreeTerrainBlock::DrawRenderers(engine::CommandBuffer& /*prez*/, engine::CommandBuffer& opaque) {
  DrawRenderers(opaque);
}

// The far patches, then each baked ring's, each draw with its own values in the one property block.
void QTreeTerrainBlock::DrawBuffers(const std::function<void(engine::Material*, int)>& draw) {
  if (buffer1.InsCount > 0) {
    // In low-mix mode the far patches use the simple base material, and without it they are left
    // out rather than drawn with the full one.
    engine::Material* far = LowMix ? simpleBase.get() : material.get();
    if (far) {
      // The block is shared by all draws, so values set for a ring must be gone before the far
      // patches use it.
      propertyBlock.Clear();
      SetInstanceArrays(buffer1);
      draw(far, buffer1.InsCount);
    }
  }
  const TerrainBuffer* rings[2] = {near_buffer1.get(), near_buffer2.get()};
  for (int ring = 0; ring < 2; ++ring) {
    engine::Material* s = simple.get();
    // A ring is skipped while its buffer is missing or empty, so before the first split only the
    // far draw runs.
    if (!rings[ring] || rings[ring]->InsCount <= 0 || !s) continue;
    propertyBlock.Clear();
    SetBakeValues(ring);
    SetInstanceArrays(*rings[ring]);
    draw(s, rings[ring]->InsCount);
  }
}

void QTreeTerrainBlock::DrawRenderers(engine::CommandBuffer& opaque) {
  // The layer values are set on the material itself, as the property block is cleared between
  // draws.
  if (engine::Material* m = material.get(); m && terrainData) m->SetVectorArray("_LayerArgs", terrainData->layerArgs);
  if (!mesh) mesh = CreateMesh();
  DrawBuffers([&](engine::Material* mat, int count) {
    opaque.DrawMeshInstancedProcedural(mesh.get(), 0, mat, 0, count, &propertyBlock);
  });
}

void QTreeTerrainBlock::DrawDirect(engine::Material* mat, int count) {
  engine::Graphics::DrawMeshInstancedProcedural(mesh.get(), 0, mat, box, count, &propertyBlock,
                                                engine::ShadowCastingMode::Off, true, layer, nullptr,
                                                engine::LightProbeUsage::BlendProbes);
}

void QTreeTerrainBlock::MainUpdate() {
  // The result is not needed: after a skipped cull the buffers still hold the last patches and are
  // drawn again.
  MainCull();
  if (!mesh) mesh = CreateMesh();
  // The box follows the camera, so the bounds given to the direct draws always surround the
  // viewer, whatever patches are in the buffer.
  box.center = FrustumCut::cameraPos;
  DrawBuffers([this](engine::Material* mat, int count) { DrawDirect(mat, count); });
}

void QTreeTerrainBlock::MainUpdate(engine::CommandBuffer& prez, engine::CommandBuffer& opaque) {
  MainCull();
  DrawRenderers(prez, opaque);
}

void QTreeTerrainBlock::Draw() {
  // mainFrame is always 1: the current frame's buffers are buffer1 and near_buffer1. Ring 1 is
  // not drawn on this path, and its far draw keeps `material` even in low-mix mode.
  if (!mesh) mesh = CreateMesh();
  if (!mesh) return;
  if (buffer1.InsCount > 0) {
    if (engine::Material* m = material.get()) {
      propertyBlock.Clear();
      SetInstanceArrays(buffer1);
      DrawDirect(m, buffer1.InsCount);
    }
  }
  if (near_buffer1 && near_buffer1->InsCount > 0) {
    if (engine::Material* s = simple.get()) {
      propertyBlock.Clear();
      SetBakeValues(0);
      SetInstanceArrays(*near_buffer1);
      DrawDirect(s, near_buffer1->InsCount);
    }
  }
}

void QTreeTerrainBlock::ImmediateDraw() {
  if (tree.empty()) return;
  try {
    // Baking comes before the cull so that a bake finished in this call is used for the split at
    // once.
    if (LowMix) BakeNow();
    MainUpdate();
  } catch (const std::exception& e) {
    // An exception from the bake or the draw ends here, so the caller carries on and the next call
    // tries again.
    CLog::LogError(engine::MessageAndTrace(e));
  }
}

// Moves the ring bake on by one step per call. The first call creates the runtime if needed, jumps
// to the role's position and bakes; later calls work through the queue until the bake is done, and
// after that the rings follow the role.
void QTreeTerrainBlock::BakeNow() {
  if (!supportBake || tree.empty()) return;
  const engine::Vector3& role = QTreeTerrainControl::RolePos;
  // Nothing is baked while the role is off the terrain's ground rectangle; rings baked earlier
  // stay as they are.
  if (!tree[0].aabb.Contain(engine::Vector2(role.x, role.z))) return;
  if (bakeRuntime && bakeRuntime->Done()) {
    // New positions are sampled only when the queue reports nothing more to do, so pieces already
    // queued are finished before the rings move again.
    if (!bakeRuntime->BakeQueue()) {
      bakeRuntime->SampleCell2(role);
      bakeRuntime->SampleCell3(role);
    }
    return;
  }
  if (bakeRuntime && bakeRuntime->BakeStart) {
    bakeRuntime->BakeQueue();
    return;
  }
  if (!bakeRuntime) InitialBakeRuntime();
  if (!bakeRuntime) return;
  bakeRuntime->JumpPosition(role);
  bakeRuntime->ImmediateBake();
  // Set last, so a throw in the two calls above leaves the start to be tried again.
  bakeRuntime->BakeStart = true;
}

void QTreeTerrainBlock::Dispose() {
  if (bakeRuntime) bakeRuntime->Dispose();
}

void QTreeTerrainBlock::SetBakeValues(int ring) {
  // Without a runtime the block simply gets no ring values.
  if (!bakeRuntime) return;
  const TBRuntime& b = *bakeRuntime;
  propertyBlock.SetVector(NID_BakeBorder, ring == 0 ? b.border0() : b.border1());
  propertyBlock.SetTexture(NID_Albedo, (ring == 0 ? b.albedo0 : b.albedo1).get());
  propertyBlock.SetTexture(NID_Mask, (ring == 0 ? b.normal0 : b.normal1).get());
}

void QTreeTerrainBlock::InitialBakeRuntime() {
  if (bakeRuntime) return;
  QTreeTerrainData* data = terrainData.get();
  if (!data) return;
  // Has to come before the bake material is read from the asset just below.
  data->InitialBakeMat();
  auto bake = std::make_unique<TBRuntime5>();
  bake->bakeMat = data->bakeMat.get();
  bake->worldPos = data->worldPos;
  bake->worldSize = data->TerrainSize;
  // Cell sizes up to 1 are doubled and larger ones kept: 0.5 becomes 1 and 1 becomes 2, but 1.5
  // stays.
  bake->cellSize = data->CellSize <= 1.0f ? data->CellSize * 2.0f : data->CellSize;
  bake->Initial(QTreeTerrainControl::LowMixSize);
  bake->layerArgs = data->layerArgs;
  // Stored only when fully set up, so a throw on the way leaves no half-built runtime and a later
  // call can start afresh.
  bakeRuntime = std::move(bake);
}

}  // namespace ZRender
