#pragma once
// One terrain block: each frame its patch quad-tree is cut against the main camera's frustum
// and refined by ground distance; the chosen nodes become instances (position and size, border
// stitching values, reflection-probe index) in fixed 512-entry arrays.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector4.h"
#include "world/terrain/QTree.h"
#include "world/terrain/TBRuntime.h"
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

  void Initial(QTreeTerrainData& data);

  // Fills the instance buffers with the visible patches; false (last frame's buffers kept) when
  // there is no tree or the camera has been still for three updates (unless the bake's
  // readiness no longer matches the split the buffers hold). With the bake done in low-mix
  // mode, patches inside ring 0 and ring 1 go to the near buffers, the rest to buffer1.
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

  // Low-mix split against the bake's valid rectangles: inside baked0 to `near`, else inside
  // baked1 to `middle`, else to `far` (which may be the buffer `bs` belongs to: it is compacted
  // in place).
  void ProMatrix(TerrainBuffer& near, TerrainBuffer& middle, TerrainBuffer& far, const std::vector<engine::Vector4>& bs,
                 const std::vector<QTree>& visible) const;

  // The wanted level of a node for a camera position.
  int32_t WantedLevel(const QTree& node, const engine::Vector3& camera) const;
  // Default side values (−x, +x, −z, +z) for a forward direction.
  static engine::Vector4 DefaultBorder(const engine::Vector3& forward);

  // The drawing half. The shared patch mesh and the property identifiers are made once per
  // process (the mesh again when it was destroyed).
  static inline engine::Handle<engine::Mesh> norMesh;
  static inline bool InitNID = false;
  static inline int NID_Pos = 0;
  static inline int NID_BorderScale = 0;
  static inline int NID_Index = 0;
  static inline int NID_BakeBorder = 0;
  static inline int NID_Albedo = 0;
  static inline int NID_Mask = 0;
  // The 25-vertex patch mesh "Terrain" (5 x 5 grid over [-1, 1]², border-middle marks in uv.x).
  static engine::Mesh* CreateMesh();
  static void InitialNameID();
  static void ResetStaticsForTests() {
    norMesh = {};
    InitNID = false;
  }

  engine::Handle<QTreeTerrainData> terrainData;
  std::unique_ptr<TBRuntime> bakeRuntime;
  engine::Handle<engine::Material> material;
  engine::Handle<engine::Material> simple;
  engine::Handle<engine::Material> simpleBase;
  engine::Handle<engine::Mesh> mesh;
  engine::Bounds box;  // draw bounds of the direct draws, centred on the camera
  std::unique_ptr<TerrainBuffer> near_buffer1;  // patches inside bake ring 0
  std::unique_ptr<TerrainBuffer> near_buffer2;  // inside ring 1
  bool LowMix = false;
  bool supportBake = false;
  int32_t MeshPrecise = 1;
  int32_t mainFrame = 1;
  int32_t subFrame = 1;
  engine::MaterialPropertyBlock propertyBlock;
  // 0: the last cull filled only buffer1; 2: it split the patches by the baked rings.
  int32_t level = 0;

  // Records the block's draws into `opaque` (`prez` is not used).
  void DrawRenderers(engine::CommandBuffer& prez, engine::CommandBuffer& opaque);
  void DrawRenderers(engine::CommandBuffer& opaque);
  // Culls, then draws through the engine (bounds `box` at the camera, no shadow casting,
  // shadow receiving, the block's layer, every camera, blended probes).
  void MainUpdate();
  void MainUpdate(engine::CommandBuffer& prez, engine::CommandBuffer& opaque);
  // The last cull's far and ring-0 draws through the engine, without culling.
  void Draw();
  // BakeNow in low-mix mode, then MainUpdate; an exception is logged and the block stays usable.
  void ImmediateDraw();
  // Drives the bake from QTreeTerrainControl::RolePos.
  void BakeNow();
  void Dispose();

 private:
  void InitialBakeRuntime();
  void InitialNearBuffer();
  // Clears the property block and sets the three instance arrays of `buffer`.
  void SetInstanceArrays(const TerrainBuffer& buffer);
  // The bake's ring textures and border on the property block (ring 0 or 1).
  void SetBakeValues(int ring);
  void DrawDirect(engine::Material* mat, int count);
  void DrawBuffers(const std::function<void(engine::Material*, int)>& draw);

  bool loggedOverflow_ = false;
  bool loggedBadOffset_ = false;
  bool loggedShared_ = false;
};

}  // namespace ZRender
