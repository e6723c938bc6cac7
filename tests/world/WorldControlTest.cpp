// The big-world control over real scene data bundles answered by the bundle manager: the load
// states frame by frame, absent data, disposal before and after the data, and the hand-out of a
// prepared control.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/loaders/SceneAssets.h"
#include "engine/content/Instantiate.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "framework/core/MacroDefinition.h"
#include "world/CustomRender.h"
#include "world/DrawBuffer.h"
#include "world/FrameworkPipeline.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tools/content/WorldWriter.h"
#include "world/FrustumCut.h"
#include "world/bigworld/QuadTreeScene.h"
#include "world/bigworld/QuadTreeSceneData.h"
#include "world/bigworld/QuadTreeWorldData.h"
#include "world/bigworld/T2dArrayData.h"
#include "world/bigworld/WorldControl.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "tools/content/TerrainTreeWriter.h"
#include "world/terrain/QTreeTerrain.h"
#include "world/terrain/QTreeTerrainControl.h"
#include "world/terrain/TBRuntime5.h"
#include "tests/support/RenderLoopState.h"

using ZRender::QuadTreeSceneData;
using ZRender::BigWorld::LoadState;
using ZRender::BigWorld::WorldAssetManager;
using ZRender::BigWorld::WorldControl;

namespace {

// Publishes three scene data bundles that the tests ask for by key: "isle" holds an empty but
// readable table, "torn" a table with its end missing, and "bare" scene data that refers to no
// world data. The key "void", which the tests also use, has no bundle here. Most of the state
// under test is static, so it is reset both before and after each test.
class WorldControlTest : public morvane::test::BundleTest {
 protected:
  // The base set-up comes first because the bundles are added to its content. Publish comes last,
  // after each bundle has been added and put in local storage.
  void SetUp() override {
    BundleTest::SetUp();
    SceneAssets::Reset();
    PrefabLoader::Reset();
    ZRender::FrustumCut::Reset();
    ZRender::QuadTreeWorld::ResetStaticsForTests();
    WorldAssetManager::Reset();
    MacroDefinition::IsDebug = true;  // the control's errors go through the switchable log
    morvane::tools::WorldBundle world;
    world.assetName = "assets/scenedata/isle_sd.asset";
    world.blob = morvane::tools::BuildWorldTable(morvane::tools::WorldTable{});
    morvane::tools::BundleWriter w;
    morvane::tools::AddWorldScene(w, world);
    content.AddBundle("scenedata/isle_sd", std::move(w));
    PutLocal("scenedata/isle_sd");
    // A world whose table blob was cut short cannot be read.
    {
      morvane::tools::WorldTable table;
      ZRender::QTInfo root;
      root.aabb.extents = {100, 100, 100};
      root.eleCount = 1;
      ZRender::EntityInfo e;
      e.matrix = engine::Matrix4x4::identity;
      e.extent = {1, 1, 1};
      // One root node that owns one entity, so this table has real content to lose, unlike the
      // empty table of "isle".
      table.trees.push_back({{root}, {e}});
      morvane::tools::WorldBundle torn;
      torn.assetName = "assets/scenedata/torn_sd.asset";
      torn.blob = morvane::tools::BuildWorldTable(table);
      // The size is unsigned, so the blob must hold at least 30 bytes or the subtraction would
      // wrap to a huge value.
      torn.blob.bytes.resize(torn.blob.bytes.size() - 30);
      morvane::tools::BundleWriter tw;
      morvane::tools::AddWorldScene(tw, torn);
      content.AddBundle("scenedata/torn_sd", std::move(tw));
      PutLocal("scenedata/torn_sd");
    }
    // Scene data without its world data counts as absent.
    morvane::tools::BundleWriter bare;
    // The object is written without fields, so its world data reference stays null while the asset
    // itself still loads.
    bare.AddAsset("assets/scenedata/bare_sd.asset", bare.AddObject("QuadTreeSceneData", "bare_sd"));
    content.AddBundle("scenedata/bare_sd", std::move(bare));
    PutLocal("scenedata/bare_sd");
    Publish();
  }
  // Also cleans up for QuadTreeSceneTest, which has no TearDown of its own. Tests set static
  // switches such as AllowCullThread and LowMix and may stop at a failed ASSERT, so the restoring
  // is done here and not at the end of each test.
  void TearDown() override {
    MacroDefinition::AllowCullThread = false;
    ZRender::QTreeTerrainControl::ResetStaticsForTests();
    engine::Player::Reset();
    morvane::test::ResetRenderLoopState();
    ZRender::CustomRender::ResetForTests();
    ZRender::DrawBuffer::ResetForTests();
    ZRender::QuadTreeScene::ResetStaticsForTests();
    WorldAssetManager::Reset();
    ZRender::QuadTreeWorld::ResetStaticsForTests();
    ZRender::FrustumCut::Reset();
    SceneAssets::Reset();
    PrefabLoader::Reset();  // loads still in flight
    BundleTest::TearDown();
  }
};

// Nothing but the test calls PreLoading here, so the frames alone take the control only as far as
// SceneDataDone. Each call then moves it one state, from SceneDataDone to WorldInitialDone to
// LightDone, where further calls leave it.
TEST_F(WorldControlTest, TheWorldIsBuiltOneStateAFrameAfterItsDataArrives) {
  std::shared_ptr<WorldControl> wc = WorldAssetManager::GetWorld("isle", engine::Vector3(1, 2, 3), engine::Vector3(0, 0, 1));
  EXPECT_EQ(wc->SceneKey, "isle");
  EXPECT_EQ(wc->camPos, engine::Vector3(1, 2, 3));
  EXPECT_EQ(wc->loadState, LoadState::LoadSceneData);
  ASSERT_TRUE(FramesUntil([&] { return wc->loadState != LoadState::LoadSceneData; }));
  EXPECT_EQ(wc->loadState, LoadState::SceneDataDone);
  ASSERT_TRUE(wc->qtData);
  ASSERT_TRUE(wc->qtData->worldData);
  EXPECT_EQ(wc->qtData->worldData->mainData, wc->qtData->worldData->Data->bytes());
  EXPECT_FALSE(wc->world);

  // Set to true beforehand, so that finding it false after the build shows that the build cleared
  // it.
  ZRender::FrustumCut::SameFrustum = true;
  wc->PreLoading();
  EXPECT_EQ(wc->loadState, LoadState::WorldInitialDone);
  ASSERT_TRUE(wc->world);
  EXPECT_FALSE(ZRender::FrustumCut::SameFrustum);  // the first draw culls
  wc->PreLoading();
  EXPECT_EQ(wc->loadState, LoadState::LightDone);
  wc->PreLoading();
  EXPECT_EQ(wc->loadState, LoadState::LightDone);

  // The drawing switch: unchanged does nothing; a change reaches the world and forces a cull.
  wc->world->Changed = false;
  // EnableDraw still equals the control's active flag, so Changed, cleared just above, must stay
  // false. Only the second call, after the switch is turned off, may set it.
  wc->LateUpdate();
  EXPECT_FALSE(wc->world->Changed);
  ZRender::QuadTreeScene::EnableDraw = false;
  wc->LateUpdate();
  EXPECT_FALSE(wc->active);
  EXPECT_TRUE(wc->world->Changed);

  // Dispose drops the control's own references, so the test keeps two. The shared pointer keeps
  // the world alive so that its _dispose flag can be read, while the handle does not keep the
  // data: it turns false once the object is destroyed, which is checked after a frame has run.
  engine::Handle<QuadTreeSceneData> data = wc->qtData;
  std::shared_ptr<ZRender::QuadTreeWorld> world = wc->world;
  wc->Dispose();
  EXPECT_FALSE(wc->world);
  EXPECT_TRUE(world->_dispose);
  Frame();
  EXPECT_FALSE(data);  // unloaded
  // Without a world every call does nothing.
  wc->Draw();
  wc->SetLayer(0, false);
  wc->SetLod(3, 1, 1, 1);
  wc->SetParent({}, nullptr);
  wc->LateUpdate();
}

// Terrain draws of the last frame.
std::vector<const engine::DrawRecord*> TerrainDraws() {
  // The result points into the record of the last frame, so callers read it before they run
  // another one.
  std::vector<const engine::DrawRecord*> out;
  for (const engine::DrawRecord& d : engine::FrameRecord::Last().draws)
    if (d.mesh && d.mesh->name() == "Terrain") out.push_back(&d);
  return out;
}

// Follows one terrain through the three ways of drawing: Draw without the cull thread leaves it
// out, ImmediateDraw culls and draws it, and Draw with the cull thread repeats the last cull. The
// terrain is attached to the control by hand, since the scene data brings none.
TEST_F(WorldControlTest, ATerrainIsDrawnAndDisposedWithItsWorld) {
  std::shared_ptr<WorldControl> wc = WorldAssetManager::GetWorld("isle", {}, {});
  ASSERT_TRUE(FramesUntil([&] { return wc->loadState != LoadState::LoadSceneData; }));
  wc->PreLoading();
  ASSERT_TRUE(wc->world);

  // Low-mix on, so that the terrain holds a bake whose textures its disposal gives back.
  ZRender::QTreeTerrainControl::LowMix = true;
  // Both low-mix settings are static and must be in place before Initial, which gives the block
  // its bakeRuntime.
  ZRender::QTreeTerrainControl::LowMixSize = 4;
  auto* data = engine::Object::New<ZRender::QTreeTerrainData>();
  data->material = engine::Object::New<engine::Material>();
  data->simpleBase = engine::Object::New<engine::Material>();
  data->simpleMat = engine::Object::New<engine::Material>();
  data->bakeMat = engine::Object::New<engine::Material>();
  // The square is 1024 wide around the origin and split once, which gives five nodes: the root and
  // four quadrants.
  data->tree = ZRender::QTree::ReadArray(
                   morvane::tools::WriteTerrainTree(morvane::tools::FullTerrainTree(0, 0, 1024, 256, 1)))
                   .value();
  auto terrain = std::make_shared<ZRender::QTreeTerrainControl>();
  terrain->Initial({data});
  wc->terrain = terrain;
  engine::GameObject::Create("camera")->AddComponent<engine::Camera>()->transform()->setPosition({0, 10, -2000});
  // With a zero normal and a distance of 1, the plane equation gives 0*x + 0*y + 0*z + 1 = 1 for
  // each point, so no patch can fall on the other side.
  ZRender::FrustumCut::Planes2.fill(engine::Vector4(0, 0, 0, 1));  // nothing outside
  ZRender::FrustumCut::cameraPos = {1, 0, 1};                      // the four quadrants
  ZRender::FrustumCut::ForWard = {0, 0, 1};

  ASSERT_TRUE(terrain->blocks.front().bakeRuntime);
  // The single-threaded draw updates the world only; the terrain is baked, culled and drawn by
  // the immediate draw (the quadrants are too large for the rings: all far).
  wc->Draw();
  Frame();
  EXPECT_TRUE(TerrainDraws().empty());
  wc->ImmediateDraw();
  Frame();
  // The four quadrants share one instanced draw, so the record holds a single entry with an
  // instance count of 4, not four entries.
  ASSERT_EQ(TerrainDraws().size(), 1u);
  EXPECT_EQ(TerrainDraws().front()->instanceCount, 4);
  // The threaded draw draws the terrain's last cull.
  MacroDefinition::AllowCullThread = true;
  ZRender::FrustumCut::cameraPos = {1e6f, 0, 0};  // would give one patch if it culled
  wc->Draw();
  Frame();
  ASSERT_EQ(TerrainDraws().size(), 1u);
  EXPECT_EQ(TerrainDraws().front()->instanceCount, 4);

  EXPECT_TRUE(terrain->blocks.front().bakeRuntime->Done());

  // The pool is static and may already hold textures, so the test compares against the count just
  // before disposal and not against zero.
  const std::size_t pooled = ZRender::TBRuntime5::PooledCount();
  wc->Dispose();
  EXPECT_FALSE(wc->world);
  EXPECT_EQ(ZRender::TBRuntime5::PooledCount(), pooled + 6);  // the bake's six ring textures
  // Done was true before disposal and is false after it: a bake whose textures went back to the
  // pool no longer counts as finished.
  EXPECT_FALSE(terrain->blocks.front().bakeRuntime->Done());
}

// The behaviour's asset list has a good entry, one with a damaged tree and a null one. Each gets a
// block at its own index, so blocks can be matched to assets by position.
TEST_F(WorldControlTest, ATerrainBehaviourFromABundleBuildsOneBlockPerAsset) {
  const auto tree = morvane::tools::WriteTerrainTree(morvane::tools::FullTerrainTree(0, 0, 1024, 256, 1));
  morvane::tools::BundleWriter w;
  const auto asset = w.AddObject("QTreeTerrainData", "isle_terrain",
                                 {{"layer", 3},
                                  {"TerrainScale", 1.5},
                                  {"worldPos", nlohmann::json(engine::Vector3(10, 0, 20))},
                                  {"tree", tree},
                                  {"layerArgs", {nlohmann::json(engine::Vector4(1, 2, 3, 4))}}});
  // A tree cut inside a node is refused: that field keeps its default.
  const auto cut = w.AddObject("QTreeTerrainData", "cut_terrain",
                               {{"layer", 4}, {"tree", std::vector<uint8_t>(tree.begin(), tree.end() - 1)}});
  const auto root = w.AddGameObject("terrain-root");
  w.AddComponent(root, "QTreeTerrain",
                 {{"terrainData",
                   {morvane::tools::BundleWriter::Ref(asset), morvane::tools::BundleWriter::Ref(cut), nullptr}}});
  w.AddAsset("assets/terrain-root.prefab", root);
  content.AddBundle("scene/terrain-root", std::move(w));
  PutLocal("scene/terrain-root");
  Publish();
  // Filled in by the load callback, which runs during a later frame and does nothing if no prefab
  // came. The handle is therefore what the test waits on.
  engine::Handle<engine::GameObject> made;
  SceneAssets::LoadPrefabWithKey("scene/terrain-root", [&](engine::GameObject* prefab, const std::string&) {
    if (prefab) made = engine::Instantiate(prefab);
  });
  ASSERT_TRUE(FramesUntil([&] { return static_cast<bool>(made); }));
  made->SetActive(true);
  auto* terrain = made->GetComponent<ZRender::QTreeTerrain>();
  ASSERT_NE(terrain, nullptr);
  // The control may not exist yet right after activation, so it is waited for before its blocks
  // are read.
  ASSERT_TRUE(FramesUntil([&] { return terrain->control != nullptr; }));
  const auto& blocks = terrain->control->blocks;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].tree.size(), 5u);
  // Half of the 1024 width is 512, and a quadrant's centre lies half of that from the origin, at
  // 256. The last node is the quadrant on the positive x side.
  EXPECT_EQ(blocks[0].tree[4].aabb.Center.x, 256.0f);
  EXPECT_EQ(blocks[0].layer, 3);
  EXPECT_EQ(blocks[0].scale, 1.5);
  // The border starts half a width below the asset's position: 10 - 512 = -502. The scale of 1.5
  // does not enter into it.
  EXPECT_EQ(blocks[0].worldBorder.x, 10.0f - 512.0f);
  ASSERT_TRUE(blocks[0].terrainData);
  EXPECT_EQ(blocks[0].terrainData->layerArgs.size(), 1u);
  EXPECT_EQ(blocks[1].layer, 4);
  EXPECT_TRUE(blocks[1].tree.empty());
  // The null entry still produces a block, only without a tree.
  EXPECT_TRUE(blocks[2].tree.empty());
  // Drawing the behaviour records into the shared buffer; a tree-less block draws nothing.
  ZRender::FrustumCut::Planes2.fill(engine::Vector4(0, 0, 0, 1));
  // The instance count is read straight from the block's buffer, so no frame has to be rendered
  // first.
  terrain->Draw();
  EXPECT_EQ(blocks[0].buffer1.InsCount, 4);  // camera at the origin: the four quadrants
}

// A missing bundle and scene data without world data must end alike: an error in the log, no
// qtData, and a control that still reaches LightDone so that nothing waits for it forever.
TEST_F(WorldControlTest, AbsentDataEndsInTheLastStateWithoutAWorld) {
  for (const char* key : {"void", "bare"}) {
    SCOPED_TRACE(key);
    // Cleared for each key, or the messages of the first round would satisfy the checks of the
    // second.
    engine::Log::Clear();
    std::shared_ptr<WorldControl> wc = WorldAssetManager::GetWorld(key, {}, {});
    ASSERT_TRUE(FramesUntil([&] { return wc->loadState != LoadState::LoadSceneData; }));
    EXPECT_EQ(wc->loadState, LoadState::SceneDataDone);
    EXPECT_TRUE(engine::Log::Contains("场景数据为空!!!"));
    EXPECT_FALSE(wc->qtData);
    // With no data to build from, a single call goes from SceneDataDone straight to LightDone and
    // passes over WorldInitialDone.
    wc->PreLoading();
    EXPECT_EQ(wc->loadState, LoadState::LightDone);
    EXPECT_FALSE(wc->world);
    EXPECT_GE(engine::Log::Count(engine::LogType::Error), 2u);  // the empty data, then the failed build
    wc->Draw();
    wc->Dispose();
  }
}

// Here the scene data and its world data both load, so qtData is set and the fault shows only when
// PreLoading reads the table.
TEST_F(WorldControlTest, ATableThatCannotBeReadFailsTheBuildAndKeepsNoWorld) {
  std::shared_ptr<WorldControl> wc = WorldAssetManager::GetWorld("torn", {}, {});
  ASSERT_TRUE(FramesUntil([&] { return wc->loadState != LoadState::LoadSceneData; }));
  ASSERT_EQ(wc->loadState, LoadState::SceneDataDone);
  ASSERT_TRUE(wc->qtData);
  engine::Handle<QuadTreeSceneData> data = wc->qtData;
  // Drops anything logged while loading, so the error found below comes from the build.
  engine::Log::Clear();
  wc->PreLoading();
  // The world begun for the data is disposed and dropped; the control still ends its loading.
  EXPECT_EQ(wc->loadState, LoadState::LightDone);
  EXPECT_FALSE(wc->world);
  bool reported = false;
  for (const std::string& e : engine::Log::Messages(engine::LogType::Error))
    reported = reported || (e.find("table blob cannot be read\n") != std::string::npos);
  EXPECT_TRUE(reported);  // message, line break, stack trace
  // A second call must not try the build again; the control stays in its last state without a
  // world.
  wc->PreLoading();
  EXPECT_EQ(wc->loadState, LoadState::LightDone);
  EXPECT_FALSE(wc->world);
  wc->Draw();
  // Disposal has to release the data even though no world was ever built from it.
  wc->Dispose();
  Frame();
  EXPECT_FALSE(data);  // the data is still released
}

// The control's request is already under way when it is disposed, and its answer still comes. The
// control must then release the data without storing it or changing state.
TEST_F(WorldControlTest, DataArrivingAfterDisposeIsUnloadedAtOnce) {
  std::shared_ptr<WorldControl> wc = WorldAssetManager::GetWorld("isle", {}, {});
  engine::Handle<QuadTreeSceneData> seen;
  bool answered = false;
  // A second request for the same asset, made after the control's own, tells the test when the
  // data has arrived and gives it a handle to watch. Only a non-null answer counts.
  SceneAssets::LoadAssetWithKey<QuadTreeSceneData>("scenedata/isle_sd", [&](QuadTreeSceneData* d, const std::string&) {
    seen = d;
    answered = d != nullptr;
  });
  wc->Dispose();
  ASSERT_TRUE(FramesUntil([&] { return answered; }));
  Frame();
  EXPECT_FALSE(seen);  // the control released it at once
  EXPECT_FALSE(wc->qtData);
  EXPECT_EQ(wc->loadState, LoadState::LoadSceneData);
  // The state is still LoadSceneData, and a disposed control must not start building from there.
  wc->PreLoading();
  EXPECT_FALSE(wc->world);
}

// Next holds one control made ahead of time. GetWorld returns it whatever key is asked for, logs
// an error if the keys differ, and clears Next, so the second call has to create a new control
// that loads its own data.
TEST_F(WorldControlTest, APreparedControlIsHandedOutOnceEvenForAnotherKey) {
  auto prepared = std::make_shared<WorldControl>();
  prepared->SceneKey = "reef";
  WorldAssetManager::Next = prepared;
  EXPECT_EQ(WorldAssetManager::GetWorld("isle", {}, {}), prepared);
  EXPECT_TRUE(engine::Log::Contains("错误的场景名:Src->reef Des->isle"));
  EXPECT_FALSE(WorldAssetManager::Next);
  std::shared_ptr<WorldControl> fresh = WorldAssetManager::GetWorld("isle", {}, {});
  EXPECT_NE(fresh, prepared);
  EXPECT_EQ(fresh->loadState, LoadState::LoadSceneData);
  EXPECT_FLOAT_EQ(fresh->Fov, 75.0f);
  ASSERT_TRUE(FramesUntil([&] { return fresh->loadState == LoadState::SceneDataDone; }));
  fresh->Dispose();
}

// Runs the control through a QuadTreeScene component and the installed pipeline, so frames drive
// it and the tests never call PreLoading themselves.
class QuadTreeSceneTest : public WorldControlTest {
 protected:
  void SetUp() override {
    WorldControlTest::SetUp();
    ZRender::InstallFrameworkPipeline();
    for (int i = 0; i < 2; ++i) {
      auto* go = engine::GameObject::Create(i == 0 ? "main" : "second");
      if (i == 0) go->setTag("MainCamera");
      // The main camera gets depth 0 and the second depth 1. With two cameras in each frame, the
      // tests also show that loading still moves on one state a frame and not one per camera.
      go->AddComponent<engine::Camera>()->setDepth(static_cast<float>(i));
    }
    // The callback is static but captures this fixture, so it must not be called once the fixture
    // is gone.
    ZRender::QuadTreeScene::CallBack = [this] { ++lightStages; };
  }
  // The key and parents are set after AddComponent, so the component must not need them before its
  // first frame. The tests run a frame before they read wc for the same reason.
  ZRender::QuadTreeScene* Make(const std::string& key) {
    auto* go = engine::GameObject::Create("isle-scene");
    auto* scene = go->AddComponent<ZRender::QuadTreeScene>();
    scene->SceneKey = key;
    for (const char* name : {"p0", "p1"}) scene->Parents.emplace_back(engine::GameObject::Create(name)->transform());
    return scene;
  }
  int lightStages = 0;
};

// Once the world is built, the stages take one frame each: WorldInitialDone, then LightDone, then
// the light callback, which runs once. The rest of the test covers the draw switch, the static
// per-layer setters and destruction of the scene object.
TEST_F(QuadTreeSceneTest, LoadsBuildsLightsAndDisposesItsWorld) {
  ZRender::QuadTreeScene* scene = Make("isle");
  Frame();
  std::shared_ptr<WorldControl> wc = scene->wc;
  ASSERT_TRUE(wc);
  EXPECT_EQ(ZRender::QuadTreeWorld::currWorld.lock(), wc);
  const bool arrived = FramesUntil([&] { return wc->loadState != LoadState::LoadSceneData; });
  if (!arrived)
    ADD_FAILURE() << "key " << wc->SceneKey << " state " << static_cast<int>(wc->loadState) << " disposed " << wc->_dispose;
  ASSERT_TRUE(arrived);
  // The wait can end in either of two states, depending on whether the scene already made its step
  // in the frame the data arrived. One more frame brings the slower case level.
  if (wc->loadState == LoadState::SceneDataDone) Frame();
  EXPECT_EQ(wc->loadState, LoadState::WorldInitialDone);
  ASSERT_TRUE(wc->world);
  EXPECT_EQ(wc->world->Parents, scene->Parents);
  EXPECT_EQ(lightStages, 0);
  Frame();
  EXPECT_EQ(wc->loadState, LoadState::LightDone);
  EXPECT_EQ(lightStages, 0);  // the light stage comes on the frame after
  Frame();
  EXPECT_EQ(lightStages, 1);
  EXPECT_TRUE(scene->init);
  Frame();
  EXPECT_EQ(lightStages, 1);
  EXPECT_TRUE(ZRender::DrawBuffer::enabled);

  // The drawing switch off: every camera leaves the draw buffer off and refreshes no frustum.
  ZRender::QuadTreeScene::EnableDraw = false;
  // A frame that refreshed the frustum would change this number, so finding it unchanged shows
  // that the cameras skipped the refresh.
  const int32_t sameFrame = ZRender::FrustumCut::SameFrame;
  Frame();
  EXPECT_FALSE(ZRender::DrawBuffer::enabled);
  EXPECT_EQ(ZRender::FrustumCut::SameFrame, sameFrame);
  EXPECT_FALSE(wc->active);
  ZRender::QuadTreeScene::EnableDraw = true;
  Frame();
  EXPECT_TRUE(ZRender::DrawBuffer::enabled);
  EXPECT_TRUE(wc->active);

  // The per-layer settings reach the current world.
  wc->world->Changed = false;
  // Layer 32 is ignored and leaves Changed false, whereas the call for layer 3 below marks the
  // world as changed.
  ZRender::QuadTreeWorld::SetMaxDistanceG(32, 5.0f);
  EXPECT_FALSE(wc->world->Changed);
  ZRender::QuadTreeWorld::SetLodG(3, 0.5f, 0.25f, 0.125f);
  EXPECT_TRUE(wc->world->Changed);
  // The static setters act on the current world only; the component's own per-layer values keep
  // their defaults.
  EXPECT_EQ(scene->GetLod(3), engine::Vector3(1, 1, 1));
  EXPECT_EQ(scene->GetMaxDistance(3), 0.0f);

  std::shared_ptr<ZRender::QuadTreeWorld> world = wc->world;
  engine::Object::Destroy(scene->gameObject());
  Frame();
  EXPECT_TRUE(world->_dispose);
  EXPECT_FALSE(wc->world);
  // The local wc still owns the control, so the weak pointer can be expired only because disposal
  // cleared it, not because the control died.
  EXPECT_TRUE(ZRender::QuadTreeWorld::currWorld.expired());
}

TEST_F(QuadTreeSceneTest, AKeyWithoutDataDrawsNothing) {
  ZRender::QuadTreeScene* scene = Make("void");
  Frame();
  std::shared_ptr<WorldControl> wc = scene->wc;
  ASSERT_TRUE(FramesUntil([&] { return wc->loadState == LoadState::LightDone; }));
  EXPECT_TRUE(engine::Log::Contains("场景数据为空!!!"));
  // The light stage follows LightDone by a frame; the extra frames let it run and would show a
  // second run.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(wc->world);
  EXPECT_EQ(lightStages, 1);  // the light stage still runs once, with nothing to light
}

// The parents are stored as references to game objects and must arrive as transforms of the
// instantiated copy, not of the prefab. The check of the second parent against the made object
// proves this.
TEST_F(QuadTreeSceneTest, ASceneObjectFromABundleNamesItsWorldAndParents) {
  morvane::tools::BundleWriter w;
  const auto root = w.AddGameObject("isle-root");
  const auto a = w.AddGameObject("a");
  const auto b = w.AddGameObject("b");
  w.AddChild(root, a);
  w.AddChild(root, b);
  w.AddComponent(root, "QuadTreeScene",
                 {{"SceneKey", "isle"},
                  {"Parents", {morvane::tools::BundleWriter::Ref(a), morvane::tools::BundleWriter::Ref(b)}}});
  w.AddAsset("assets/isle-root.prefab", root);
  content.AddBundle("scene/isle-root", std::move(w));
  PutLocal("scene/isle-root");
  Publish();
  engine::Handle<engine::GameObject> made;
  SceneAssets::LoadPrefabWithKey("scene/isle-root", [&](engine::GameObject* prefab, const std::string&) {
    if (prefab) made = engine::Instantiate(prefab);
  });
  ASSERT_TRUE(FramesUntil([&] { return static_cast<bool>(made); }));
  made->SetActive(true);
  auto* scene = made->GetComponent<ZRender::QuadTreeScene>();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->SceneKey, "isle");
  // wc is null until the scene has run, so it is tested before its state is read.
  ASSERT_TRUE(FramesUntil([&] { return scene->wc && scene->wc->loadState == LoadState::LightDone && scene->init; }));
  ASSERT_TRUE(scene->wc->world);
  ASSERT_EQ(scene->wc->world->Parents.size(), 2u);
  EXPECT_EQ(scene->wc->world->Parents[0]->gameObject()->name(), "a");
  EXPECT_EQ(scene->wc->world->Parents[1]->parent(), made->transform());
  EXPECT_EQ(lightStages, 1);
}

TEST_F(QuadTreeSceneTest, TheLightStageLoadsTheControlsLightArraysAndDisposalReleasesThem) {
  ZRender::QuadTreeScene* scene = Make("isle");
  Frame();
  std::shared_ptr<WorldControl> wc = scene->wc;
  ASSERT_TRUE(wc);
  auto* lights = engine::Object::New<ZRender::T2dArrayData>();
  lights->rp_params.assign(4, engine::Vector4(1, 1, 1, 0));
  // Must be attached before the light stage runs, because that stage is what loads it; setting
  // init marks the stage as over.
  wc->arrayData = lights;
  ASSERT_TRUE(FramesUntil([&] { return scene->init; }));
  EXPECT_EQ(lights->sk, "isle");
  const auto published = engine::Shader::GetGlobalVectorArray(engine::Shader::PropertyToID("RP_Params"));
  ASSERT_EQ(published.size(), 4u);
  // The authored x is 1, so the published x is 1 * kProbeScale. The scaling is done on a copy, as
  // the next check shows.
  EXPECT_FLOAT_EQ(published[3].x, ZRender::T2dArrayData::kProbeScale);
  EXPECT_EQ(lights->rp_params[3].x, 1.0f);  // the asset keeps its authored values

  engine::Handle<ZRender::T2dArrayData> held = lights;
  engine::Object::Destroy(scene->gameObject());
  Frame();
  EXPECT_FALSE(held);  // disposed and unloaded with the control
  EXPECT_FALSE(wc->arrayData);
  // Shader globals belong to no fixture object, so the published array is removed here.
  engine::Shader::ResetGlobalsForTests();
}

}  // namespace
