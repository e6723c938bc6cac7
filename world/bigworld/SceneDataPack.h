#pragma once
// A big world's scene data pack: for every instance render, the material and mesh it uses,
// loaded on request; and the tables of the SRP entities (prefabs, LOD groups, renders, light
// data and per-entity light offsets), read by the SRP entity pool.
//
// Every index the tables hold is checked once after Load: a render, group or prefab that names
// what is not there is marked unusable (one error line per pack). Requests of instance renders
// are completed from the pack's own pending list, polled at every world update (Poll), so a
// completion is never lost to a full or expiring wait table. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "resources/materials/MatPack.h"
#include "resources/materials/MaterialEx.h"
#include "resources/packs/SceneMeshPack.h"

namespace ZRender {

struct InstanceSceneAssets {
  uint16_t mid = 0;
  uint16_t meshA = 0;
  uint16_t meshN = 0;
};

struct QTPrefabInfo {
  uint8_t layer = 0;
  engine::Vector3 lod;
  uint16_t GroupOffset = 0;
  uint8_t GroupCount = 0;
  uint8_t ro1 = 0;
  uint8_t ro2 = 0;
  int32_t layerMask = 0;
  float maxSD = 0;
};

struct QTRenderGroupInfo {
  uint16_t RenderOffset = 0;
  uint8_t RenderCount = 0;
  uint8_t state = 0;  // 0 not requested, 1 loading, 2 ready
};

struct QTRenderInfo {
  uint8_t SMC = 0;
  uint16_t MeshID = 0;
  uint16_t MeshName = 0;
  uint16_t Mats[4] = {};
  engine::Matrix4x4 trans = engine::Matrix4x4::identity;  // rows 0-2 from the data
};

struct QTRenderInsData {
  uint8_t lightMod = 0;
  uint8_t lightMap = 0;
  uint8_t flip = 0;
  uint16_t reflect = 0;
  engine::Vector4 lightST;
};

struct RenderData {
  int32_t ID = 0;
  engine::Mesh* mesh = nullptr;
  MaterialEx* matex = nullptr;
};

class SceneDataPack {
 public:
  using Completion = std::function<void(const RenderData&)>;

  struct RenderCache {
    engine::Handle<engine::Material> mat;
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<MaterialEx> mate;
    int32_t state = 0;  // 0 not requested, 1 loading, 2 ready
    Completion callback;
    bool meshDone = false;
    bool matDone = false;
    int32_t polls = 0;
    bool queued = false;
  };

  SceneDataPack();
  ~SceneDataPack();
  SceneDataPack(const SceneDataPack&) = delete;
  SceneDataPack& operator=(const SceneDataPack&) = delete;

  std::shared_ptr<ZFramework::Data::MatPack> mats;
  std::shared_ptr<ZFramework::Data::SceneMeshPack> meshPack;
  std::vector<InstanceSceneAssets> instanceSceneAssets;
  std::vector<QTPrefabInfo> fabs;
  std::vector<QTRenderGroupInfo> groups;
  std::vector<QTRenderInfo> renders;
  std::vector<QTRenderInsData> instada;
  std::vector<uint16_t> offsets;
  bool hasOffsets = false;
  std::vector<RenderCache> caches;
  // What the checks after Load found usable, by index.
  std::vector<uint8_t> renderOk, groupOk, prefabOk;
  bool _dispose = false;

  // Reads the blob; a blob that cannot be read is logged once and leaves every table empty.
  // Then rebuilds the material pack's empty slots and checks every index. False on a read error.
  bool Load(std::span<const uint8_t> bytes);
  // Asks for the mesh and material of instance render `rid`; the completion follows from Poll
  // once both answered (the mesh possibly none, the material possibly without engine material).
  // A later request replaces the stored completion; a ready render completes at once; an index
  // outside the table completes at once with nothing.
  void LoadRenderM(int32_t rid, Completion completion);
  // Completes every pending request whose assets answered. Called at each world update.
  void Poll();
  // Once: disposes the material pack and every MaterialEx made here.
  void Dispose();

  int32_t MaterialCount() const;
  bool HasMesh(int32_t group) const;
  std::size_t PendingCount() const { return pending_.size(); }

 private:
  void Read(std::span<const uint8_t> bytes);
  void Check();
  // Moves a loading cache forward as far as its answers allow; true when it became ready.
  bool Refresh(int32_t rid);

  std::vector<int32_t> pending_;
  std::shared_ptr<char> alive_;
};

}  // namespace ZRender
