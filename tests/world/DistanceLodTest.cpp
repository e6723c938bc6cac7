// Object mesh LOD by screen share and by distance bands, shown on a real renderer and mesh
// filter; and the scene render runtime's shadow-mask strength and bake-plane retirement.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "tools/content/BundleWriter.h"
#include "world/FrustumCut.h"
#include "world/ZRenderRuntime.h"
#include "world/bigworld/DistanceLod.h"
#include "engine/core/TypeRegistry.h"

using engine::Vector3;
using ZRender::DistanceLod;
using ZRender::LodUnit;

namespace {

class DistanceLodTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  // The target point, its refresh flag and the shader globals are static and would otherwise carry
  // over from one test to the next.
  static void ResetAll() {
    engine::Player::Reset();
    ZRender::FrustumCut::Reset();
    DistanceLod::ResetStatics();
    engine::Shader::ResetGlobalsForTests();
  }
  // Two opposite corners are enough for the measurements here: Vector3(2, 1, 4) gives a box of
  // 2×1×4 with one corner at the origin.
  static engine::Mesh* Box(Vector3 size) {
    auto* m = engine::Object::New<engine::Mesh>();
    m->setVertices({Vector3(0, 0, 0), size});
    return m;
  }
  // An object with renderer, mesh filter and LOD, started by one frame.
  DistanceLod* Make(std::vector<engine::Mesh*> meshes, Vector3 scale = Vector3(1, 1, 1)) {
    auto* go = engine::GameObject::Create("lod");
    go->transform()->setLocalScale(scale);
    go->AddComponent<engine::MeshRenderer>();
    go->AddComponent<engine::MeshFilter>();
    auto* lod = go->AddComponent<DistanceLod>();
    // The meshes go in before the frame because the component starts in it and takes its area from
    // them; added later, they would leave the area at the fallback of 10000.
    for (engine::Mesh* m : meshes) lod->Meshs.emplace_back(m);
    engine::Player::Frame();
    return lod;
  }
};

TEST_F(DistanceLodTest, StartTakesTheLargestFaceOfTheScaledMesh) {
  // Scaling by (1, 3, 1) turns 2×1×4 into 2×3×4. The largest unscaled face would be 8, so the
  // expected 12 shows that scale is applied before the faces are compared.
  DistanceLod* lod = Make({Box(Vector3(2, 1, 4))}, Vector3(1, 3, 1));
  EXPECT_FLOAT_EQ(lod->area, 12.0f);  // faces 2×4, 2×3 and 3×4
  // The squares of the default distance bands 5, 13 and 50.
  EXPECT_EQ(lod->distanceSqr, (std::array<float, 3>{25, 169, 2500}));
  EXPECT_NE(lod->render.get(), nullptr);
  EXPECT_NE(lod->meshFilter.get(), nullptr);
  // Without a mesh there is nothing to measure, and a fixed area is used.
  EXPECT_FLOAT_EQ(Make({})->area, 10000.0f);
}

TEST_F(DistanceLodTest, ComputeChoosesTheLevelByShareOrDistance) {
  DistanceLod* lod = Make({});
  lod->area = 1000.0f;  // share = 0.51405 / distance with the default field of view
  struct Case {
    LodUnit unit;
    int32_t count;
    float dist;
    int32_t level;
  };
  const std::vector<Case> cases = {
      {LodUnit::Percent, 3, 0.0f, 0},    // at the point itself
      {LodUnit::Percent, 3, 0.5f, 0},    // above every threshold
      {LodUnit::Percent, 3, 1.0f, 0},    // 0.514: below 0.6 only
      {LodUnit::Percent, 3, 2.0f, 1},    // 0.257
      {LodUnit::Percent, 3, 4.0f, 2},    // 0.129
      {LodUnit::Percent, 1, 4.0f, 0},
      {LodUnit::Percent, 7, 4.0f, 2},    // held to three levels
      {LodUnit::Percent, 0, 4.0f, -1},
      {LodUnit::Percent, -3, 4.0f, -1},
      {LodUnit::Metric, 3, 3.0f, 0},
      {LodUnit::Metric, 3, 10.0f, 1},
      {LodUnit::Metric, 3, 20.0f, 2},
      {LodUnit::Metric, 9, 100.0f, 2},   // held to three levels
      {LodUnit::Metric, 2, 20.0f, 1},
      {LodUnit::Metric, 0, 3.0f, -1},
  };
  // Percent rows go by the default thresholds 0.6, 0.4 and 0.2: a share of 0.257 is below 0.4 but
  // not 0.2, so level 1. Metric rows compare squared distances: 10 gives 100, between 25 and 169,
  // so level 1. Either result is capped by the last level of LodCount, which is why a count of 2
  // at distance 20 gives 1 instead of 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.unit) << " count " << c.count << " at " << c.dist);
    lod->UnitMod = c.unit;
    lod->LodCount = c.count;
    // The target point is at the origin after the reset, so the x coordinate alone is the
    // distance.
    lod->pos = Vector3(c.dist, 0, 0);
    lod->Compute(0);
    EXPECT_EQ(lod->tarIndex, c.level);
  }
}

TEST_F(DistanceLodTest, ApplyLodShowsTheChosenMeshOrHidesTheRenderer) {
  engine::Mesh* m0 = Box(Vector3(1, 1, 1));
  engine::Mesh* m1 = Box(Vector3(2, 2, 2));
  // The null entry is a level that exists but has no mesh, which hides the renderer; an index
  // outside the list is a different case and is ignored.
  DistanceLod* lod = Make({m0, m1, nullptr});
  engine::Renderer* r = lod->render.get();
  engine::MeshFilter* f = lod->meshFilter.get();
  // Writing tarIndex directly tests ApplyLod apart from the choice that Compute makes.
  lod->tarIndex = 1;
  lod->ApplyLod();
  EXPECT_TRUE(r->enabled());
  EXPECT_EQ(f->sharedMesh(), m1);
  EXPECT_EQ(lod->curLevel, 1);
  lod->tarIndex = 2;  // no mesh at that level
  lod->ApplyLod();
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(lod->curLevel, 2);
  // Beyond the mesh list or negative (a LOD without levels): nothing changes, not even curLevel.
  for (int32_t level : {3, 10, -1}) {
    lod->tarIndex = level;
    lod->ApplyLod();
    EXPECT_EQ(lod->curLevel, 2);
    EXPECT_FALSE(r->enabled());
  }
  lod->LodCount = 0;  // a level past the LOD's count hides the renderer
  // Level 0 is still shown with a count of 0, and it brings back the renderer hidden above; level
  // 1 is the first one past the count.
  lod->tarIndex = 0;
  lod->ApplyLod();
  EXPECT_TRUE(r->enabled());
  lod->tarIndex = 1;
  lod->ApplyLod();
  EXPECT_FALSE(r->enabled());
  // Hiding only disables the renderer: the filter keeps the mesh of the last level shown.
  EXPECT_EQ(f->sharedMesh(), m0);
  // With LodCount 0 the choice is -1, which shows nothing new.
  lod->curLevel = -1;
  lod->Compute(0);
  lod->ApplyLod();
  EXPECT_EQ(lod->curLevel, -1);
}

TEST_F(DistanceLodTest, TheTargetPointAsksForARefreshOnlyWhenItMovesMoreThanAUnit) {
  // About 0.87 units from the origin, where the reset put the target: under the limit although all
  // three axes changed.
  DistanceLod::setTargetPos(Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_FALSE(DistanceLod::_needRefresh);
  // The move along x is 1.5 units from the previous point, and the distance from the origin is
  // about 2.1, so either way the limit is passed.
  DistanceLod::setTargetPos(Vector3(2.0f, 0.5f, 0.5f));
  EXPECT_TRUE(DistanceLod::_needRefresh);
  EXPECT_EQ(DistanceLod::_targetPos, Vector3(2.0f, 0.5f, 0.5f));
}

TEST_F(DistanceLodTest, RenderRuntimePublishesTheShadowMaskStrengthAndRetiresItsBakePlane) {
  auto* go = engine::GameObject::Create("runtime");
  auto* runtime = go->AddComponent<ZRender::ZRenderRuntime>();
  runtime->ShadowMaskVal = std::make_unique<ZRender::ShadowMaskValue>();
  runtime->ShadowMaskVal->ShadowStrength = engine::Vector4(10, 5, 2, 1);
  runtime->BakePlane = std::make_unique<ZRender::BakePlaneValue>();
  // Constructing the value set already makes it current, before the runtime has had a frame.
  EXPECT_EQ(ZRender::BakePlaneValue::Instance, runtime->BakePlane.get());
  engine::Player::Frame();
  // The strength is published divided by ten: 10, 5, 2, 1 become 1, 0.5, 0.2, 0.1.
  EXPECT_EQ(engine::Shader::GetGlobalVector("_BakeShadowMaskStrength"), engine::Vector4(1, 0.5f, 0.2f, 0.1f));
  engine::Object::Destroy(go);
  engine::Player::Frame();
  EXPECT_EQ(ZRender::BakePlaneValue::Instance, nullptr);

  // A runtime whose scene was followed by a newer bake plane leaves the newer one current.
  auto* go2 = engine::GameObject::Create("runtime2");
  auto* older = go2->AddComponent<ZRender::ZRenderRuntime>();
  older->BakePlane = std::make_unique<ZRender::BakePlaneValue>();
  // Built after the older set, so it takes over as the current one. It is a local that outlives
  // the runtime destroyed below.
  ZRender::BakePlaneValue newer;
  engine::Object::Destroy(go2);
  engine::Player::Frame();
  // Retiring a set clears Instance only if that set is still the current one; clearing it
  // unconditionally would drop the newer set here.
  EXPECT_EQ(ZRender::BakePlaneValue::Instance, &newer);
}

TEST_F(DistanceLodTest, UnitDistancesAndSharesComeFromTheBundleAndGoBackTheSameWay) {
  // The bundle names its component by the string "DistanceLod", so the type has to be registered
  // before loading.
  DistanceLod::RegisterType();
  morvane::tools::BundleWriter w;
  const auto metric = w.AddGameObject("metric");
  // Two distance bands given: the third level's band reads as zero.
  w.AddComponent(metric, "DistanceLod",
                 {{"UnitMod", 0}, {"LodCount", 2}, {"distance", {2.0, 4.0}}, {"SAP", {0.5, 0.3, 0.1}}});
  w.AddAsset("assets/lod/metric.prefab", metric);
  const auto bad = w.AddGameObject("bad");
  // Two kinds of unusable value: four bands where three fit, and text where a table is expected.
  w.AddComponent(bad, "DistanceLod", {{"distance", {1, 2, 3, 4}}, {"SAP", "wide"}});
  w.AddAsset("assets/lod/bad.prefab", bad);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);

  auto* go = bundle->LoadAsset<engine::GameObject>("metric");
  ASSERT_NE(go, nullptr);
  auto* lod = go->GetComponent<DistanceLod>();
  ASSERT_NE(lod, nullptr);
  EXPECT_EQ(lod->UnitMod, LodUnit::Metric);
  EXPECT_EQ(lod->LodCount, 2);
  // A short table replaces the whole array: the third band becomes 0 and does not keep its default
  // of 50.
  EXPECT_EQ(lod->distance, (std::array<float, 3>{2, 4, 0}));
  EXPECT_EQ(lod->SAP, (std::array<float, 3>{0.5f, 0.3f, 0.1f}));
  const auto distance = engine::TypeRegistry::Get(lod, "DistanceLod", "distance");
  ASSERT_TRUE(distance);
  // Reading back gives all three bands, padding included, so the same value can be set again
  // without loss.
  EXPECT_EQ(*distance, nlohmann::json::parse("[2.0, 4.0, 0.0]"));
  EXPECT_EQ(engine::TypeRegistry::Get(lod, "DistanceLod", "UnitMod"), nlohmann::json(0));
  ASSERT_TRUE(engine::TypeRegistry::Set(lod, "DistanceLod", "distance", *distance));
  EXPECT_EQ(lod->distance, (std::array<float, 3>{2, 4, 0}));
  ASSERT_TRUE(engine::TypeRegistry::Set(lod, "DistanceLod", "UnitMod", 1));
  EXPECT_EQ(lod->UnitMod, LodUnit::Percent);

  // More bands than levels, or no table at all, leave the authored defaults.
  auto* badGo = bundle->LoadAsset<engine::GameObject>("bad");
  ASSERT_NE(badGo, nullptr);
  auto* badLod = badGo->GetComponent<DistanceLod>();
  ASSERT_NE(badLod, nullptr);
  // A table that is too long is refused as a whole; its first three entries are not taken.
  EXPECT_EQ(badLod->distance, (std::array<float, 3>{5, 13, 50}));
  EXPECT_EQ(badLod->SAP, (std::array<float, 3>{0.6f, 0.4f, 0.2f}));
  // Unloading comes last because the objects checked above were loaded from this bundle.
  bundle->Unload(true);
}

}  // namespace
