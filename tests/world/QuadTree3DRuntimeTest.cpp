// The game-object quad-tree culler over templates from real "scene/" bundles: instances made on
// demand within the apply step's budget (injected clock), renderers found by their child path,
// LOD records handed to the objects' distance LOD, and template loads chained in guid order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/loaders/SceneAssets.h"
#include "engine/content/Instantiate.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/MeshRenderer.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tools/content/Tree3DTablesWriter.h"
#include "world/FrustumCut.h"
#include "world/ZRenderRuntime.h"
#include "world/bigworld/QuadTree3DRuntime.h"

using engine::Vector3;
using ZRender::DistanceLod;
using ZRender::QTRenderData;
using ZRender::QuadTree3DRuntime;

namespace {

std::string Guid(int i) { return "00000000000000000000000000000b0" + std::to_string(i); }

std::vector<uint8_t> Instances(const std::vector<PrefabInstance>& recs) {
  std::vector<uint8_t> out(recs.size() * sizeof(PrefabInstance));
  if (!recs.empty()) std::memcpy(out.data(), recs.data(), out.size());
  return out;
}

PrefabInstance Instance(uint16_t prefab, uint16_t parent, Vector3 pos) {
  PrefabInstance p;
  p.trans.pos = pos;
  p.trans.rotate = engine::Quaternion(0, 0, 0, 1);
  p.trans.scale = Vector3(1, 2, 1);
  p.prefabID = prefab;
  p.parentID = parent;
  return p;
}

QTRenderData Render(int32_t instance, int32_t subID, int32_t lod = 0) {
  QTRenderData r;
  r.pos = Vector3(1, 2, 3);
  r.extents = Vector3(1, 1, 1);
  r.lightmapIndex = 4;
  r.lightmapOffset = engine::Vector4(0.5f, 0.5f, 0.25f, 0);
  r.instanceID = instance;
  r.subID = subID;
  r.lod = lod;
  return r;
}

class QuadTree3DRuntimeTest : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    SceneAssets::Reset();
    ZRender::FrustumCut::Reset();
    DistanceLod::RegisterType();
    // A house: child 0 a wall with a renderer, child 1 a roof with renderer and LOD, child 2 an
    // empty marker.
    for (int i = 0; i < 8; ++i) {
      morvane::tools::BundleWriter w;
      const auto root = w.AddGameObject("house" + std::to_string(i), true, 3);
      const auto wall = w.AddGameObject("wall");
      w.AddComponent(wall, "MeshRenderer");
      const auto roof = w.AddGameObject("roof");
      w.AddComponent(roof, "MeshRenderer");
      w.AddComponent(roof, "DistanceLod", {{"LodCount", 3}});
      const auto marker = w.AddGameObject("marker");
      w.AddChild(root, wall);
      w.AddChild(root, roof);
      w.AddChild(root, marker);
      w.AddAsset("assets/house.prefab", root);
      content.AddBundle("scene/" + Guid(i), std::move(w));
      PutLocal("scene/" + Guid(i));
    }
    Publish();
  }
  void TearDown() override {
    SceneAssets::Reset();
    PrefabLoader::Reset();
    ZRender::FrustumCut::Reset();
    engine::Application::SetQualityLevel(1);
    engine::Time::SetFixedFrameStep(0);
    engine::Shader::ResetGlobalsForTests();
    BundleTest::TearDown();
  }
  // Loads the first template and waits for it.
  void LoadOne(QuadTree3DRuntime& rt) {
    rt.PrefabGuids = {Guid(0)};
    rt.LoadPrefabs();
    ASSERT_TRUE(FramesUntil([&] { return rt.prefabs.size() == 1 && rt.prefabs[0]; }));
  }
  int64_t ticks = 0;
  int64_t step = 0;
};

TEST_F(QuadTree3DRuntimeTest, FindTransformFollowsTheChildPath) {
  QuadTree3DRuntime rt;
  LoadOne(rt);
  engine::GameObject* house = engine::Instantiate(rt.prefabs[0].get());
  engine::Transform* root = house->transform();
  EXPECT_EQ(QuadTree3DRuntime::FindTransform(root, 0), root);
  EXPECT_EQ(QuadTree3DRuntime::FindTransform(root, 0x11)->gameObject()->name(), "roof");
  EXPECT_EQ(QuadTree3DRuntime::FindTransform(root, 0x21)->gameObject()->name(), "marker");
  EXPECT_EQ(QuadTree3DRuntime::FindTransform(root, 0x31), nullptr);   // past the child count
  EXPECT_EQ(QuadTree3DRuntime::FindTransform(root, 0x002), nullptr);  // wall has no children
  EXPECT_EQ(QuadTree3DRuntime::FindTransform(root, -1), nullptr);     // depth 15
}

TEST_F(QuadTree3DRuntimeTest, ApplyCreatesInstancesLazilyWithinItsBudget) {
  QuadTree3DRuntime rt;
  LoadOne(rt);
  auto* parent = engine::GameObject::Create("parent");
  parent->setLayer(9);
  rt.Parents = {parent->transform()};
  rt.InsData = Instances({Instance(0, 0, Vector3(5, 0, 5)), Instance(7, 0, {}), Instance(0, 4, Vector3(9, 0, 9))});
  rt.lodData = {2, 4, 8, 16};
  rt.renders = {Render(0, 0x01), Render(0, 0x11, 0), Render(1, 0x01), Render(2, 0x01), Render(9, 0x01),
                Render(-1, 0x01), Render(0, 0x31), Render(0, 0x21)};
  rt.objBuffer.resize(rt.renders.size());
  for (auto& o : rt.objBuffer) o.state = true;
  step = 5000;  // each clock read moves 5000 ticks on
  rt.clock = [this] { return ticks += step; };

  rt.Update2();
  // The wall and the roof were made (the clock read 10000 after the step began: still open);
  // the template index 7 is outside the table, and after it (15000) the budget is closed, so
  // instance 2 waits for the next step.
  ASSERT_TRUE(rt.objBuffer[0].renderer);
  ASSERT_TRUE(rt.objBuffer[1].renderer);
  EXPECT_FALSE(rt.objBuffer[2].renderer);
  EXPECT_FALSE(rt.objBuffer[3].renderer);
  engine::Renderer* wall = rt.objBuffer[0].renderer.get();
  EXPECT_TRUE(wall->enabled());
  EXPECT_EQ(wall->lightmapIndex(), 4);
  EXPECT_EQ(wall->lightmapScaleOffset(), engine::Vector4(0.5f, 0.5f, 0.25f, 0));
  EXPECT_EQ(wall->gameObject()->layer(), 9);  // the root's layer, which the parent gave it
  engine::Transform* house = rt.GameBuffer[0].trans.get();
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->parent(), parent->transform());
  EXPECT_EQ(house->position(), Vector3(5, 0, 5));
  EXPECT_EQ(house->localScale(), Vector3(1, 2, 1));
  auto* lod = dynamic_cast<DistanceLod*>(rt.objBuffer[1].Lod());
  ASSERT_NE(lod, nullptr);
  EXPECT_EQ(lod->pos, Vector3(1, 2, 3));
  EXPECT_EQ(lod->LodCount, 2);
  EXPECT_EQ(lod->distance, (std::array<float, 3>{4, 8, 16}));

  rt.Update2();
  // Instance 2 now; its parent number is outside the parents, so it stays a root with its own
  // layer. Instance ids outside the table, a child past the count and a transform without
  // renderer are skipped.
  ASSERT_TRUE(rt.objBuffer[3].renderer);
  EXPECT_EQ(rt.GameBuffer[2].trans->parent(), nullptr);
  EXPECT_EQ(rt.objBuffer[3].renderer->gameObject()->layer(), 3);
  for (std::size_t i : {2u, 4u, 5u, 6u, 7u}) EXPECT_FALSE(rt.objBuffer[i].renderer) << i;

  // Unseen: renderers off, the LOD forgets its level.
  lod->curLevel = 1;
  for (auto& o : rt.objBuffer) o.state = false;
  rt.Update2();
  EXPECT_FALSE(wall->enabled());
  EXPECT_FALSE(rt.objBuffer[1].renderer->enabled());
  EXPECT_EQ(lod->curLevel, -1);
}

TEST_F(QuadTree3DRuntimeTest, TheBudgetClosesOnlyAfterSomethingWasCreated) {
  QuadTree3DRuntime rt;
  LoadOne(rt);
  rt.InsData = Instances({Instance(0, 0, {}), Instance(0, 0, {}), Instance(0, 0, {})});
  // Nothing can be created for the first renders (no such instance); time passes regardless.
  rt.renders = {Render(5, 1), Render(6, 1), Render(0, 1), Render(1, 1), Render(2, 1)};
  rt.objBuffer.resize(rt.renders.size());
  for (auto& o : rt.objBuffer) o.state = true;
  step = 10001;
  rt.clock = [this] { return ticks += step; };
  rt.Update2();
  EXPECT_TRUE(rt.objBuffer[2].renderer);   // first creation: the budget was still open
  EXPECT_FALSE(rt.objBuffer[3].renderer);  // 10001 ticks after the start: closed
  EXPECT_FALSE(rt.objBuffer[4].renderer);
}

TEST_F(QuadTree3DRuntimeTest, TemplatesLoadInGuidOrderWithABoundedNumberInFlight) {
  for (auto [level, inFlight] : {std::pair{0, 2}, {1, 4}, {2, 6}, {5, 6}}) {
    SCOPED_TRACE(level);
    engine::Application::SetQualityLevel(level);
    QuadTree3DRuntime rt;
    for (int i = 0; i < 8; ++i) rt.PrefabGuids.push_back(Guid(i));
    rt.LoadPrefabs();
    EXPECT_EQ(rt.loadIndex, inFlight);
    ASSERT_TRUE(FramesUntil([&] {
      for (const auto& p : rt.prefabs)
        if (!p) return false;
      return rt.prefabs.size() == 8;
    }));
    EXPECT_EQ(rt.loadIndex, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rt.prefabs[static_cast<std::size_t>(i)]->name(), "house" + std::to_string(i));
  }
  // A key matching no guid is logged and dropped.
  QuadTree3DRuntime rt;
  rt.PrefabGuids = {Guid(0)};
  rt.PrefabLoadCompelete(nullptr, "scene/other");
  EXPECT_EQ(rt.loadIndex, 0);
}

TEST_F(QuadTree3DRuntimeTest, CullMarksRendersInsideTheGroundRectangleAndSkipsAnUnchangedFrustum) {
  QuadTree3DRuntime rt;
  rt.renders = {Render(0, 0), Render(0, 0)};
  rt.renders[1].pos = Vector3(100, 0, 100);
  rt.objBuffer.resize(2);
  ZRender::LodQTree3DData root;
  root.aabb.Center = Vector3(0, 0, 0);
  root.aabb.Extents = Vector3(200, 10, 200);
  root.eleCount = 2;
  root.nodeCount = 1;
  root.nodeOffset = 0;  // names itself: the walk must still end
  rt.trees = {root};
  // Planes that cull everything: the camera's ground position decides alone.
  for (auto& p : ZRender::FrustumCut::Planes2) p = engine::Vector4(0, 0, 0, -1);
  ZRender::FrustumCut::cameraPos = Vector3(1.5f, 50, 3.5f);
  rt.clock = [] { return int64_t{77}; };
  rt.SubUpdate2();
  EXPECT_TRUE(rt.objBuffer[0].state);
  EXPECT_FALSE(rt.objBuffer[1].state);
  EXPECT_EQ(rt.curTime, 77);
  ZRender::FrustumCut::SameFrustum = true;
  ZRender::FrustumCut::cameraPos = Vector3(100, 0, 100);
  rt.SubUpdate2();
  EXPECT_TRUE(rt.objBuffer[0].state);
  EXPECT_FALSE(rt.objBuffer[1].state);
}

TEST_F(QuadTree3DRuntimeTest, TheLockedSplitCopiesTheCameraAndEndsAfterTheFirstApply) {
  QuadTree3DRuntime rt;
  LoadOne(rt);
  rt.InsData = Instances({Instance(0, 0, {})});
  rt.renders = {Render(0, 0x01)};
  rt.objBuffer.resize(1);
  ZRender::LodQTree3DData root;
  root.aabb.Extents = Vector3(200, 10, 200);
  root.eleCount = 1;
  rt.trees = {root};
  for (auto& p : ZRender::FrustumCut::Planes2) p = engine::Vector4(0, 0, 0, -1);
  ZRender::FrustumCut::cameraPos = Vector3(1, 50, 3);
  rt.needLock = true;
  rt.SubUpdate();
  EXPECT_EQ(rt.lp, Vector3(1, 50, 3));
  EXPECT_TRUE(rt.objBuffer[0].state);
  EXPECT_TRUE(rt.needLock);
  rt.BeginFrameRendering();
  EXPECT_FALSE(rt.needLock);
  ASSERT_TRUE(rt.objBuffer[0].renderer);
  EXPECT_EQ(rt.objBuffer[0].renderer->gameObject()->name(), "wall");
  // Unlocked from now on: the cull no longer copies the camera.
  ZRender::FrustumCut::cameraPos = Vector3(2, 50, 3);
  rt.SubUpdate();
  EXPECT_EQ(rt.lp, Vector3(1, 50, 3));
  EXPECT_TRUE(rt.objBuffer[0].state);
}

TEST_F(QuadTree3DRuntimeTest, ARenderRuntimeFromABundleCarriesItsCullerAndLoadsTemplatesHalfASecondLater) {
  ZRender::ZRenderRuntime::RegisterType();
  using morvane::tools::BundleWriter;
  BundleWriter w;
  const auto root = w.AddGameObject("zr-root");
  const auto holder = w.AddGameObject("holder", true, 5);
  w.AddChild(root, holder);
  const uint8_t px[] = {9, 9, 9, 9};
  const auto bake = w.AddTexture("assets/zr/bake.png", 1, 1, px);
  const PrefabInstance instances[] = {Instance(1, 0, Vector3(5, 0, 5))};
  const morvane::tools::Tree3DLodRecord lods[] = {{2, {4, 8, 16}}};
  const nlohmann::json render = {{"pos", {1, 2, 3}}, {"extents", {1, 1, 1}}, {"lightmapIndex", 4},
                                 {"lightmapOffset", {0.5, 0.5, 0.25, 0}}, {"instanceID", 0}, {"subID", 0x11}};
  const nlohmann::json tree = {{"aabb", {{"Center", {0, 0, 0}}, {"Extents", {200, 10, 200}}}}, {"eleCount", 1}};
  w.AddComponent(root, "ZRenderRuntime",
                 {{"BakePlane", {{"maxShadowDistance", 42}, {"BakePlaneTexture", BundleWriter::Ref(bake)}}},
                  {"ShadowMaskVal", {{"ShadowStrength", {10, 5, 2, 1}}}},
                  {"Tree3DRuntime",
                   {{"InsData", w.AddBlob(morvane::tools::BuildTree3DInstances(instances))},
                    {"lodData", w.AddBlob(morvane::tools::BuildTree3DLods(lods))},
                    {"renders", {render}},
                    {"objBuffer", {{{"pos", {1, 2, 3}}}}},
                    {"trees", {tree}},
                    {"Parents", {BundleWriter::Ref(holder)}},
                    {"PrefabGuids", {Guid(0), Guid(1)}}}}});
  w.AddAsset("assets/zr-root.prefab", root);
  content.AddBundle("scene/zr-root", std::move(w));
  PutLocal("scene/zr-root");
  Publish();
  engine::Handle<engine::GameObject> made;
  SceneAssets::LoadPrefabWithKey("scene/zr-root", [&](engine::GameObject* prefab, const std::string&) {
    if (prefab) made = engine::Instantiate(prefab);
  });
  ASSERT_TRUE(FramesUntil([&] { return static_cast<bool>(made); }));
  made->SetActive(true);
  auto* runtime = made->GetComponent<ZRender::ZRenderRuntime>();
  ASSERT_NE(runtime, nullptr);

  // The scene's bake-plane values are current as soon as they are built; the strength goes out
  // at start.
  ASSERT_TRUE(runtime->BakePlane);
  EXPECT_EQ(ZRender::BakePlaneValue::Instance, runtime->BakePlane.get());
  EXPECT_EQ(runtime->BakePlane->maxShadowDistance, 42.0f);
  EXPECT_TRUE(runtime->BakePlane->BakePlaneTexture);
  engine::Player::Frame();
  EXPECT_EQ(engine::Shader::GetGlobalVector("_BakeShadowMaskStrength"), engine::Vector4(1, 0.5f, 0.2f, 0.1f));

  // The culler's tables, with its parent inside the instantiated scene.
  QuadTree3DRuntime* rt = runtime->Tree3DRuntime.get();
  ASSERT_NE(rt, nullptr);
  ASSERT_EQ(rt->renders.size(), 1u);
  EXPECT_EQ(rt->renders[0].subID, 0x11);
  EXPECT_EQ(rt->renders[0].lightmapOffset, engine::Vector4(0.5f, 0.5f, 0.25f, 0));
  ASSERT_EQ(rt->objBuffer.size(), 1u);
  ASSERT_EQ(rt->trees.size(), 1u);
  EXPECT_EQ(rt->trees[0].aabb.Extents, Vector3(200, 10, 200));
  EXPECT_EQ(rt->trees[0].eleCount, 1);
  EXPECT_EQ(rt->InstanceCount(), 1u);
  EXPECT_EQ(rt->LodRecordCount(), 1u);
  ASSERT_EQ(rt->Parents.size(), 1u);
  EXPECT_EQ(rt->Parents[0].get(), made->transform()->Find("holder"));
  EXPECT_EQ(rt->PrefabGuids.size(), 2u);

  // The template loads start half a second of game time after the routine starts.
  engine::Time::SetFixedFrameStep(0.125);
  engine::Player::Frame();
  const float start = engine::Time::time();
  runtime->StartRoutine(runtime->LoadPrefabs());
  // (Frame times are floats: the wait ends at the frame of half a second, give or take a step.)
  while (rt->loadIndex == 0 && engine::Time::time() - start < 2.0f) {
    EXPECT_LT(engine::Time::time() - start, 0.6f);
    engine::Player::Frame();
  }
  EXPECT_GT(engine::Time::time() - start, 0.49f);
  EXPECT_EQ(rt->loadIndex, 2);
  engine::Time::SetFixedFrameStep(0);
  ASSERT_TRUE(FramesUntil([&] { return rt->prefabs.size() == 2 && rt->prefabs[0] && rt->prefabs[1]; }));

  // The frame steps reach the culler: the render is seen from inside its ground rectangle, and
  // the apply step makes the instance under the scene's parent with its LOD record.
  ZRender::FrustumCut::cameraPos = Vector3(1, 50, 3);
  for (auto& p : ZRender::FrustumCut::Planes2) p = engine::Vector4(0, 0, 0, -1);
  runtime->SubUpdate();
  EXPECT_TRUE(rt->objBuffer[0].state);
  runtime->BeginFrameRendering();
  ASSERT_TRUE(rt->objBuffer[0].renderer);
  engine::Transform* house = rt->GameBuffer[0].trans.get();
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->gameObject()->name().rfind("house1", 0), 0u);
  EXPECT_EQ(house->parent(), rt->Parents[0].get());
  EXPECT_EQ(rt->objBuffer[0].renderer->gameObject()->name(), "roof");
  auto* lod = dynamic_cast<DistanceLod*>(rt->objBuffer[0].Lod());
  ASSERT_NE(lod, nullptr);
  EXPECT_EQ(lod->LodCount, 2);
  EXPECT_EQ(lod->distance, (std::array<float, 3>{4, 8, 16}));

  // Gone with its object: the bake-plane values retire.
  engine::Object::Destroy(made.get());
  engine::Player::Frame();
  EXPECT_EQ(ZRender::BakePlaneValue::Instance, nullptr);
}

}  // namespace
