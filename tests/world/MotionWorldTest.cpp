// Motion worlds: a scene loaded by key through the scene manager revealing its objects around
// the main camera, the per-pass work budget, and instance tables that do not fit their records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/LightmapSettings.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/srp/RenderPipelineManager.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tools/content/FactoryBlobWriters.h"
#include "tools/content/MaterialTableWriter.h"
#include "tools/content/MotionInsDatWriter.h"
#include "tools/content/SceneMeshBlobWriter.h"
#include "world/FrustumCut.h"
#include "world/MWorld.h"
#include "world/MotionScene.h"
#include "world/SceneNode.h"
#include "world/MotionWorld.h"
#include "world/SceneDataN.h"
#include "world/ZSceneMgr.h"

using morvane::tools::BundleWriter;
using ZRender::MotionWorld;
using ZRender::MWorld;
using ZRender::ZScene;
using ZRender::ZSceneMgr;

namespace {

// Static template 0: one renderer on its root. Static template 1: a root with a child, a
// renderer on each. Effect template 0: a root with a child and nothing drawn.
struct Blobs {
  std::vector<uint8_t> fabDat, mat, mesh, ptcFab;
};
Blobs TemplateBlobs() {
  Blobs b;
  morvane::tools::StaticObjectBlobWriter statics;
  morvane::tools::StaticTemplate one;
  one.renderers = {{0, 0, 0, 0}};
  statics.Add(one);
  morvane::tools::StaticTemplate two;
  two.root.children.push_back(morvane::tools::PackedNode{});
  two.renderers = {{0, 0, 0, 0}, {1, 0, 0, 0}};
  statics.Add(two);
  b.fabDat = statics.Build();
  morvane::tools::EffectTemplate effect;
  effect.root.children.push_back(morvane::tools::PackedNode{});
  morvane::tools::EffectBlobWriter effects;
  effects.Add(effect);
  b.ptcFab = effects.Build();
  b.mat = morvane::tools::MaterialTable{}.Build();
  b.mesh = morvane::tools::SceneMeshBlob{}.Build();
  return b;
}

morvane::tools::MotionInstanceRecord Instance(uint8_t type, uint16_t fid, uint16_t light, std::array<float, 3> center) {
  morvane::tools::MotionInstanceRecord r;
  r.type = type;
  r.fid = fid;
  r.light = light;
  r.localPos = center;
  r.localSca = {2, 2, 2};
  r.localRat = {0, 0.70710678f, 0, 0.70710678f};
  r.center = center;
  return r;
}

// Node A sits at the origin, node B at (0, 0, 40) turned 90 degrees about y (its +z is the
// world's +x). With the camera at the origin looking along +z, the instances come in:
//   0 static (0, 0, 20)            radius 30
//   1 static (5, 0, 50)            radius 70 (|d| just over 50)
//   2 effect (0, 0, 50)            radius 70 (exactly 50 is not inside 50)
//   3 static (0, 0, -20)           never: behind the camera
//   4 static B(0, 0, 10) = (10, 0, 40)   radius 50
//   5 static B(0, 0, -100) = (-100, 0, 40) radius 110
//   6 effect B(0, 0, 0) = (0, 0, 40)     radius 50
// Light 0 uses light-map 3 with probe usage 5; light 1 has no light map.
morvane::tools::MotionInsDat Table() {
  morvane::tools::MotionInsDat t;
  t.nodes = {{0, 4}, {4, 3}};
  t.instances = {Instance(0, 0, 0, {0, 0, 20}),  Instance(0, 1, 0, {5, 0, 50}),   Instance(1, 0, 0, {0, 0, 50}),
                 Instance(0, 0, 1, {0, 0, -20}), Instance(0, 1, 0, {0, 0, 10}),   Instance(0, 0, 1, {0, 0, -100}),
                 Instance(1, 0, 0, {0, 0, 0})};
  t.lights = {{3, true, 5, {0.5f, 0.5f, 0.25f, 0.75f}}, {2, false, 5, {1, 1, 0, 0}}};
  return t;
}

void PlaceNodes(engine::Transform* a, engine::Transform* b) {
  a->setLocalPosition({0, 0, 0});
  b->setLocalPosition({0, 0, 40});
  b->setLocalRotation(engine::Quaternion::Euler(0, 90, 0));
}

// Every read of this clock is 10 ms (100,000 ticks) later than the one before.
class JumpClock final : public engine::Clock {
 public:
  double NowSeconds() const override { return now_ += 0.01; }
  int64_t UtcTicks() const override { return 0; }

 private:
  mutable double now_ = 0.0;
};

class MotionWorldTest : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    ResetWorld();
    // A still clock: no pass runs out of its budget unless a test says so.
    engine::Time::SetClock(std::make_shared<engine::ManualClock>());
    auto* go = engine::GameObject::Create("cam");
    go->setTag("MainCamera");
    go->AddComponent<engine::Camera>();
    camera = go->transform();
  }
  void TearDown() override {
    ResetWorld();
    BundleTest::TearDown();
  }
  static void ResetWorld() {
    ZSceneMgr::ResetForTests();
    engine::RenderPipelineManager::ResetForTests();
    engine::Camera::ResetForTests();
    ZRender::FrustumCut::Reset();
    PrefabLoader::Reset();
    SceneAssets::Reset();
    engine::LightmapSettings::Reset();
    engine::Time::SetClock(nullptr);
  }

  // The scene "valley": a light-map set, a scene template whose SceneNode lists two nodes, a
  // light template and the motion-world data.
  void AddValley() {
    {
      BundleWriter w;
      const auto set = w.AddObject("LightmapEx", "lightex", {{"lightex", nlohmann::json::array()}, {"lightmapsMode", 0}});
      w.AddAsset("assets/valley/lightex.asset", set);
      content.AddBundle("valley/lightex", w);
    }
    {
      BundleWriter w;
      const auto root = w.AddGameObject("valley_root");
      const auto a = w.AddGameObject("A");
      const auto b = w.AddGameObject("B");
      w.AddChild(root, a);
      w.AddChild(root, b);
      w.AddComponent(root, "SceneNode", {{"nodes", {BundleWriter::Ref(a), BundleWriter::Ref(b)}}});
      w.AddAsset("assets/valley/scene.prefab", root);
      content.AddBundle("valley/scene", w);
    }
    {
      BundleWriter w;
      w.AddAsset("assets/valley/light.prefab", w.AddGameObject("valley_sun"));
      content.AddBundle("valley/light", w);
    }
    {
      const Blobs b = TemplateBlobs();
      BundleWriter w;
      const auto data = w.AddObject("SceneDataN", "valley_sd",
                                    {{"fabDat", w.AddBlob(b.fabDat)},
                                     {"insDat", w.AddBlob(Table().Build())},
                                     {"mat", w.AddBlob(b.mat)},
                                     {"mesh", w.AddBlob(b.mesh)},
                                     {"ptcFab", w.AddBlob(b.ptcFab)}});
      w.AddAsset("assets/scenedata/valley_sd.asset", data);
      content.AddBundle("scenedata/valley_sd", w);
    }
    for (const auto& k : content.Keys()) PutLocal(k);
    Publish();
  }

  // A world read from in-memory data under two fresh nodes.
  std::unique_ptr<MotionWorld> MemoryWorld(const std::vector<uint8_t>& insDat, bool withTemplates = true) {
    ZRender::SceneDataN data;
    const Blobs b = TemplateBlobs();
    if (withTemplates) {
      data.fabDat = b.fabDat;
      data.ptcFab = b.ptcFab;
    }
    data.mat = b.mat;
    data.mesh = b.mesh;
    data.insDat = insDat;
    auto* na = engine::GameObject::Create("A")->transform();
    auto* nb = engine::GameObject::Create("B")->transform();
    PlaceNodes(na, nb);
    auto world = std::make_unique<MotionWorld>();
    world->nodes = {na, nb};
    world->Initial(data);
    return world;
  }
  static int Created(const MotionWorld& w) {
    int n = 0;
    for (uint8_t s : w.states) n += s;
    return n;
  }
  void Step(MotionWorld& w) {
    ZRender::FrustumCut::UpdatePlane(engine::Camera::main());
    w.Update();
  }

  engine::Transform* camera = nullptr;
};

TEST_F(MotionWorldTest, SceneByKeyRevealsItsObjectsAroundTheCameraFrameByFrame) {
  AddValley();
  std::shared_ptr<ZScene> scene = ZSceneMgr::LoadSceneAsync("valley");
  engine::Handle<ZRender::SceneDataN> asset;
  scene->LoadCompelete = [&asset](const std::shared_ptr<ZScene>& s) {
    if (auto* mw = dynamic_cast<MWorld*>(s->world.get())) asset = mw->data;
    ZSceneMgr::LoadScene(s);
  };
  ASSERT_TRUE(FramesUntil([&] { return ZSceneMgr::Current == scene; }));
  auto* mw = dynamic_cast<MWorld*>(scene->world.get());
  ASSERT_NE(mw, nullptr);
  ASSERT_TRUE(mw->_world);
  EXPECT_FALSE(mw->data);
  Frame();
  EXPECT_FALSE(asset) << "the data asset is unloaded at launch";
  MotionWorld& world = *mw->_world;
  ASSERT_EQ(world.nodes.size(), 2u);
  engine::Transform* a = world.nodes[0].get();
  engine::Transform* b = world.nodes[1].get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->gameObject()->name(), "A");
  PlaceNodes(a, b);

  // Frame by frame: the radius, and which instances exist after the pass.
  const std::vector<std::pair<float, std::vector<uint8_t>>> expected = {
      {30, {1, 0, 0, 0, 0, 0, 0}}, {50, {1, 0, 0, 0, 1, 0, 1}}, {70, {1, 1, 1, 0, 1, 0, 1}},
      {90, {1, 1, 1, 0, 1, 0, 1}}, {110, {1, 1, 1, 0, 1, 1, 1}}};
  for (const auto& [radius, states] : expected) {
    ZSceneMgr::Update();
    EXPECT_FLOAT_EQ(world.distance, radius);
    EXPECT_EQ(world.states, states) << "radius " << radius;
  }
  // Node A holds instances 0, 1, 2 in creation order; node B holds 4, 6, 5.
  ASSERT_EQ(a->childCount(), 3);
  ASSERT_EQ(b->childCount(), 3);
  const float expectedZ[] = {20, 50, 50};
  for (int i = 0; i < 3; ++i) {
    const engine::Transform* t = a->GetChild(i);
    EXPECT_FLOAT_EQ(t->localPosition().z, expectedZ[i]);
    EXPECT_FLOAT_EQ(t->localScale().x, 2.0f);
    EXPECT_NEAR(t->localRotation().eulerAngles().y, 90.0f, 1e-3f);
  }
  EXPECT_FLOAT_EQ(b->GetChild(2)->localPosition().z, -100.0f);
  // Static objects carry their instance's light; effects have no renderers to light.
  auto lit = [](const engine::Transform* t) { return t->gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true); };
  const auto inst1 = lit(a->GetChild(1));  // template 1: two renderers, light 0
  ASSERT_EQ(inst1.size(), 2u);
  for (const auto* r : inst1) {
    EXPECT_EQ(r->lightmapIndex(), 3);
    EXPECT_EQ(static_cast<int>(r->lightProbeUsage), 5);
    EXPECT_EQ(r->lightmapScaleOffset(), engine::Vector4(0.5f, 0.5f, 0.25f, 0.75f));
  }
  const auto inst5 = lit(b->GetChild(2));  // light 1: no light map
  ASSERT_EQ(inst5.size(), 1u);
  EXPECT_EQ(inst5[0]->lightmapIndex(), -1);
  EXPECT_EQ(static_cast<int>(inst5[0]->lightProbeUsage), 5);
  EXPECT_TRUE(lit(a->GetChild(2)).empty());

  // Instance 3 lies behind the camera: it stays pending however far the radius grows.
  for (int i = 0; i < 40; ++i) ZSceneMgr::Update();
  EXPECT_FLOAT_EQ(world.distance, 810.0f);
  EXPECT_EQ(world.states[3], 0);
  EXPECT_FALSE(world.done);
  // Turned around, the camera sees it; the pass after its creation finds nothing left.
  camera->setLocalRotation(engine::Quaternion::Euler(0, 180, 0));
  ZSceneMgr::Update();
  EXPECT_EQ(world.states[3], 1);
  EXPECT_FALSE(world.done);
  ZSceneMgr::Update();
  EXPECT_TRUE(world.done);
  EXPECT_EQ(a->childCount(), 4);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(MotionWorldTest, PassEndsAtTheFirstCreationPastItsBudget) {
  auto world = MemoryWorld(Table().Build());
  for (int i = 0; i < 5; ++i) Step(*world);  // radius 110 reached: six instances inside
  // A fresh world whose every creation costs 10 ms: one object per frame, in node order.
  auto timed = MemoryWorld(Table().Build());
  engine::Time::SetClock(std::make_shared<JumpClock>());
  std::vector<int> created;
  for (int i = 0; i < 8; ++i) {
    Step(*timed);
    created.push_back(Created(*timed));
  }
  engine::Time::SetClock(nullptr);
  EXPECT_EQ(Created(*world), 6);
  EXPECT_EQ(created, (std::vector<int>{1, 2, 3, 4, 5, 6, 6, 6}));
  // In node order within each pass: 0; 4 (6 waits for the next pass); 1; 2; 5 before 6.
  ASSERT_EQ(timed->nodes[1]->childCount(), 3);
  EXPECT_EQ(timed->nodes[1]->GetChild(0)->localPosition().z, 10.0f);
  EXPECT_EQ(timed->nodes[1]->GetChild(1)->localPosition().z, -100.0f);
  EXPECT_EQ(timed->nodes[1]->GetChild(2)->localPosition().z, 0.0f);
  EXPECT_FALSE(timed->done);
}

TEST_F(MotionWorldTest, TablesThatDoNotFitTheirRecordsRevealOnlyWhatIsThere) {
  // Short by one byte: logged once, nothing to reveal, done at once.
  std::vector<uint8_t> shortTable = Table().Build();
  shortTable.pop_back();
  auto cut = MemoryWorld(shortTable);
  EXPECT_TRUE(cut->done);
  EXPECT_TRUE(cut->ins.empty());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  Step(*cut);
  EXPECT_FLOAT_EQ(cut->distance, 10.0f);

  // A node range past the instances is clamped; a light index past the lights leaves the
  // renderers unlit; a table with more nodes than the scene has transforms walks only those.
  engine::Log::Clear();
  morvane::tools::MotionInsDat t;
  t.nodes = {{1, 200}, {0, 1}, {0, 2}};
  t.instances = {Instance(0, 0, 9, {0, 0, 5}), Instance(0, 0, 0, {0, 0, 6})};
  t.lights = {{1, true, 2, {1, 1, 0, 0}}};
  auto clamped = MemoryWorld(t.Build());
  ASSERT_EQ(clamped->ns.size(), 3u);
  EXPECT_EQ(clamped->ns[0].InsCount, 1);
  Step(*clamped);  // radius 30: A's (0, 0, 6)
  EXPECT_EQ(clamped->states, (std::vector<uint8_t>{0, 1}));
  Step(*clamped);  // radius 50: B's (5, 0, 40)
  EXPECT_EQ(clamped->states, (std::vector<uint8_t>{1, 1}));
  engine::Transform* b = clamped->nodes[1].get();
  ASSERT_EQ(clamped->nodes[0]->childCount(), 1);
  ASSERT_EQ(b->childCount(), 1);
  const auto* unlit = b->GetChild(0)->gameObject()->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(unlit, nullptr);
  EXPECT_EQ(unlit->lightmapIndex(), -1);
  EXPECT_EQ(static_cast<int>(unlit->lightProbeUsage), static_cast<int>(engine::LightProbeUsage::BlendProbes));
  EXPECT_EQ(clamped->nodes[0]->GetChild(0)->gameObject()->GetComponent<engine::MeshRenderer>()->lightmapIndex(), 1);
  Step(*clamped);
  EXPECT_TRUE(clamped->done);

  // Without templates every instance counts as created without an object, logged once, and
  // the world still ends; a node gone with its scene is passed over.
  engine::Log::Clear();
  auto bare = MemoryWorld(Table().Build(), false);
  engine::Object::DestroyImmediate(bare->nodes[1]->gameObject());
  for (int i = 0; i < 5; ++i) Step(*bare);
  EXPECT_EQ(bare->states, (std::vector<uint8_t>{1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_EQ(bare->nodes[0]->childCount(), 0);
  camera->setLocalRotation(engine::Quaternion::Euler(0, 180, 0));
  Step(*bare);
  Step(*bare);
  EXPECT_TRUE(bare->done);
}

TEST_F(MotionWorldTest, PlacedMotionSceneLoadsItsDataByKeyAndRevealsEachFrame) {
  AddValley();
  auto* instance = engine::GameObject::Create("valley");
  auto* a = engine::GameObject::Create("A")->transform();
  auto* b = engine::GameObject::Create("B")->transform();
  a->SetParent(instance->transform());
  b->SetParent(instance->transform());
  PlaceNodes(a, b);
  ZRender::RegisterWorldTypes();
  instance->AddComponent<ZRender::SceneNode>()->nodes = {a, b};
  auto* holder = engine::GameObject::Create("motion");
  holder->SetActive(false);
  auto* scene = holder->AddComponent<ZRender::MotionScene>();
  scene->key = "valley";
  scene->ins_scene = instance;
  holder->SetActive(true);
  ASSERT_TRUE(FramesUntil([&] { return scene->_world != nullptr; }));
  EXPECT_TRUE(scene->_data);  // the data stays loaded
  const float before = scene->_world->distance;
  Frame();
  EXPECT_FLOAT_EQ(scene->_world->distance, before + 20.0f);
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(a->childCount(), 3);
  EXPECT_EQ(b->childCount(), 3);
  engine::Object::Destroy(holder);
  Frame();
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

}  // namespace
