#pragma once
// The renderer of one quad-tree big world, and the per-layer settings that every world of the
// run shares: LOD screen sizes and largest drawn distances stored per layer for worlds set up
// later (and handed at once to the current big-world control), per-layer cull modes, the LOD
// bias and the limit of first draws per update. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector4.h"
#include "resources/factories/InsFactory.h"
#include "resources/factories/ParticleFactory.h"
#include "resources/materials/MatPack.h"
#include "resources/materials/MaterialEx.h"
#include "resources/packs/SceneMeshPack.h"
#include "resources/particles/ParticlePack.h"
#include "world/bigworld/ComplexData.h"
#include "world/bigworld/InstanceRenderBuffer.h"
#include "world/bigworld/PrefabQueue.h"
#include "world/bigworld/QTLevel.h"
#include "world/bigworld/QuadTreeWorldData.h"
#include "world/bigworld/SceneDataPack.h"
#include "world/bigworld/SrpEntityGroup.h"

namespace ZRender {

namespace BigWorld {
class WorldControl;
}
class ComplexEntityGroup;

class QuadTreeWorld {
 public:
  enum class CullMode : uint8_t { Visible = 0, CullLOD = 1 };

  static constexpr int kLayers = 32;

  static inline float lodBias = 1.0f;
  static inline bool occ = true;
  static inline int32_t FrameNewDraw = 2;
  static inline std::array<CullMode, kLayers> cullModes{};
  // Per layer: xyz LOD screen sizes (used when z > 0), w largest distance (used when > 0).
  static inline std::array<engine::Vector4, kLayers> lods{};
  // The current big-world control; weak, so a control that went away is simply not told.
  static inline std::weak_ptr<BigWorld::WorldControl> currWorld;
  static inline bool NewCull = false;

  // Per-layer settings for worlds set up later, passed at once to the current control. A layer
  // outside 0-31 changes nothing.
  static void SetLodG(int32_t layer, float x, float y, float z);
  static void SetMaxDistanceG(int32_t layer, float distance);
  // What SetLodG / SetMaxDistanceG stored (zero for a layer outside 0-31).
  static engine::Vector4 GetLodG(int32_t layer);
  static float GetMaxDistanceG(int32_t layer);
  static void SetCullModeG(int32_t layer, CullMode mode);

  // Tests: every shared setting back to its first value.
  static void ResetStaticsForTests();

  struct PrefabRender {
    engine::Vector3 pos;
    int32_t coms = 0;  // 0 renderer not yet fetched, 1 fetched
    engine::Handle<engine::Renderer> renderer;
  };
  struct MeshRenderData {
    uint8_t aState = 0;  // 0 not requested, 1 loading, 2 ready
    uint8_t draw = 0;    // 1 once drawn
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<MaterialEx> mate;
  };
  struct GameobjectInstance {
    int32_t state = 0;  // 0 not created, 1 created
    engine::Handle<engine::GameObject> go;
    engine::Handle<engine::Transform> transform;
  };

  QuadTreeWorld();
  ~QuadTreeWorld();
  QuadTreeWorld(const QuadTreeWorld&) = delete;
  QuadTreeWorld& operator=(const QuadTreeWorld&) = delete;

  engine::Handle<ComplexData> buildingData;
  engine::Handle<QuadTreeWorldData> worldData;
  std::vector<engine::Handle<engine::Transform>> Parents;
  std::vector<QTLevel> qtlevels;
  std::vector<PrefabRender> objBuffer;
  // The object renders, copied from the data: their seen bits are this world's own.
  std::vector<RenderInsData> renders;
  std::vector<InstanceRenderBuffer> insrenders1;
  std::vector<InstanceRenderBuffer> insrenders2;
  std::vector<MeshRenderData> insrenders;
  std::vector<uint8_t> InsLoad;
  bool CastShadow = false;
  int32_t mainFrame = 1;
  int32_t subFrame = 1;
  bool gBuffer = false;
  std::function<void(engine::GameObject*)> CreateNew;
  std::vector<GameobjectInstance> GameBuffer;
  QuadTreeWorldData::Array<PrefabInstance> fabInstances;
  QuadTreeWorldData::Array<PrefabInstanceRC> fabrcs;
  bool fabaid = false;
  int32_t grass = 0;
  std::shared_ptr<PrefabQueue> prefabQueue;
  std::shared_ptr<ZFramework::Data::MatPack> matPack;
  std::shared_ptr<ZFramework::Data::SceneMeshPack> meshPack;
  std::unique_ptr<ZFramework::Data::ParticlePack> particlePack;
  std::unique_ptr<ZFramework::Data::ParticleFactory> factory;
  std::unique_ptr<ZFramework::Data::InsFactory> insFactory;
  std::unique_ptr<engine::MaterialPropertyBlock> mpb;
  std::unique_ptr<SrpEntityGroup> srpEntity;
  std::shared_ptr<SceneDataPack> dataPack;
  engine::Bounds box;
  bool init = false;
  bool Changed = true;
  bool _dispose = false;
  std::vector<engine::Matrix4x4> tempBuffer;
  engine::CommandBuffer* prez = nullptr;
  engine::CommandBuffer* opaque = nullptr;
  engine::CommandBuffer* alpha = nullptr;
  int64_t upTime = 0;

  // Set-up over the data (once); then MainInitial once on the main thread.
  void Initial(QuadTreeWorldData* data);
  void MainInitial();
  // The per-camera update: cull, pools, loads, object entities, instanced draws.
  void MainUpdate();
  // The threaded-mode entry: loads and draws the kept buffers without culling.
  void Draw();
  void Dispose();
  void OnEnable();
  void OnDisable();
  void SetRoot(engine::Transform*) {}
  void ImmediateDraw() {}

  // In the shared cull mask, set or clear the layer's bit; forces the next cull.
  void SetLayerState(int32_t layer, bool state);
  // For every group whose layer mask meets `layerMask`: its LOD screen sizes, or its largest
  // drawn distance. Both force the next cull.
  void SetLod(int32_t layerMask, float x, float y, float z);
  void SetMaxDistance(int32_t layerMask, float distance);

  void InsRenderBack(const RenderData& data);
  // Creates or returns object instance `objID`: 1 when it exists, 0 otherwise.
  int32_t GetInstance(int32_t objID, engine::Transform** transform);

  void MainCull();
  void UpdateAssetsState();
  void LoadAssets();
  void DrawOther();
  void CreateInsBuffer(const std::vector<InstanceRender>& insRenders);
  void DrawRenderers(std::vector<InstanceRenderBuffer>& buffers);
  void DrawWithCmd(const InstanceRenderBuffer& buffer, int32_t index);
  void DrawShadows(std::vector<InstanceRenderBuffer>& buffers, ComplexEntityGroup* building);

 private:
  void DrawSet(const RenderCBuffer& set, engine::Mesh* mesh, MaterialEx& mate, bool mirrored, uint8_t subMesh,
               uint8_t state);
  void Record(engine::Mesh* mesh, int subMesh, engine::Material* material, bool preZ,
              const std::vector<engine::Matrix4x4>& matrices, int count);
  void RequestRender(int32_t r);
  void DrawShadowsOnly(const InstanceRenderBuffer& buffer);
  void LogOnce(const std::string& message);

  std::shared_ptr<char> alive_;
  bool logged_ = false;
  std::vector<engine::Handle<engine::GameObject>> made_;  // instances made without a parent
  engine::MaterialPropertyBlock slice_;  // a bucket's values cut to one slice of it
};

}  // namespace ZRender
