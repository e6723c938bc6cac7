#pragma once
// A culler for scenes made of real scene objects: a 3D quad-tree over object renders switches
// renderers on and off by visibility, creates the objects' instances from templates on demand
// within a time budget per apply step, and drives their mesh LOD. The cull (SubUpdate) and the
// apply step (BeginFrameRendering) may be split; the spin lock guards both while needLock is set.
//
// Instance records (44 bytes each) and LOD records (4 bytes: level count, then three distances)
// are read from downloaded bytes: every read is checked against the table first, and a render
// naming something outside its tables is skipped.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SpinLock.h"
#include "engine/core/Transform.h"
#include "framework/data/records/PrefabRecords.h"
#include "world/LodQTree3DData.h"
#include "world/bigworld/DistanceLod.h"
#include "world/bigworld/QTRenderData.h"

namespace ZRender {

struct QTGInstance {
  engine::Handle<engine::GameObject> obj;
  engine::Handle<engine::Transform> trans;
};

class QuadTree3DRuntime {
 public:
  // Once an apply step has created an instance, it stops creating when this many ticks
  // (100 ns) have passed since it began.
  static constexpr int64_t kBudgetTicks = 10001;

  std::vector<uint8_t> RenderBase;  // not read
  std::vector<uint8_t> InsData;
  std::vector<uint8_t> lodData;
  std::vector<QTRenderData> renders;
  std::vector<QTGameObjectRender> objBuffer;
  std::vector<uint8_t> Data;  // not read
  std::vector<LodQTree3DData> trees;
  int64_t curTime = 0;
  bool initial = false;
  engine::SpinLock spin;
  bool needLock = false;
  engine::Vector3 lp{};
  std::vector<engine::Handle<engine::Transform>> Parents;
  std::vector<std::string> PrefabGuids;
  std::vector<QTGInstance> GameBuffer;
  std::vector<engine::Handle<engine::GameObject>> prefabs;
  int32_t loadIndex = 0;
  // Ticks now; the engine clock unless a test sets it.
  std::function<int64_t()> clock;

  void BeginFrameRendering();
  void SubUpdate();
  void SubUpdate2();
  void Update2();
  void Execute(const LodQTree3DData& node, int depth = 0);
  void Execute2(int32_t start, int32_t count);
  void LoadPrefabs();
  void PrefabLoadCompelete(engine::GameObject* prefab, const std::string& key);
  engine::Transform* GetInstance(int32_t id);
  static engine::Transform* FindTransform(engine::Transform* root, int32_t subID);
  void SetLod(DistanceLod* lod, int32_t index);

  // Instance records in InsData; LOD records in lodData.
  std::size_t InstanceCount() const { return InsData.size() / sizeof(PrefabInstance); }
  std::size_t LodRecordCount() const { return lodData.size() / 4; }

  // The culler's stored fields (and its render, node and box records) for bundles.
  static void RegisterType();

 private:
  int64_t Now() const;
  // Loads template "scene/" + PrefabGuids[index] with PrefabLoadCompelete as completion.
  void LoadPrefab(std::size_t index);
  // Lives as long as the runtime; completions that outlive it find it gone.
  std::shared_ptr<QuadTree3DRuntime*> self_ = std::make_shared<QuadTree3DRuntime*>(this);
};

}  // namespace ZRender
