// The 2D grid scene: instances created once as the camera sweeps over them, in index order, as
// soon as their templates have loaded from "sfab/" + guid bundles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tools/content/Scene2DWriters.h"
#include "world/FrustumCut.h"
#include "world/scene2d/GridScene.h"
#include "world/scene2d/WorldData2D.h"

using morvane::tools::BundleWriter;
using ZRender::Scene2D::GridScene;

namespace {

PrefabInstance Placed(float x, uint16_t parent, uint16_t prefab) {
  PrefabInstance p{};
  p.trans.pos = {x, 0, 20};
  p.trans.rotate = engine::Quaternion::Euler(0, 90, 0);
  p.trans.scale = {2, 2, 2};
  p.parentID = parent;
  p.prefabID = prefab;
  return p;
}

ZRender::QTInfo Node(engine::Vector3 c, engine::Vector3 e, uint16_t nodeCount, uint16_t nodeOffset, uint16_t eleCount,
                     uint16_t eleOffset) {
  ZRender::QTInfo n{};
  n.aabb.center = c;
  n.aabb.extents = e;
  n.nodeCount = nodeCount;
  n.nodeOffset = nodeOffset;
  n.eleCount = eleCount;
  n.eleOffset = eleOffset;
  return n;
}

class GridSceneTest : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    PrefabLoader::Reset();
    SceneAssets::Reset();
    engine::Camera::ResetForTests();
    ZRender::FrustumCut::Reset();
    auto* go = engine::GameObject::Create("cam");
    go->setTag("MainCamera");
    camera = go->AddComponent<engine::Camera>();
    camera->setAspect(1.0f);
    parent = engine::GameObject::Create("ground")->transform();
    parent->gameObject()->setLayer(7);
  }
  void TearDown() override {
    PrefabLoader::Reset();
    SceneAssets::Reset();
    engine::Camera::ResetForTests();
    ZRender::FrustumCut::Reset();
    BundleTest::TearDown();
  }
  void Template(const std::string& guid) {
    BundleWriter w;
    w.AddAsset("assets/" + guid + ".prefab", w.AddGameObject("T-" + guid));
    content.AddBundle("sfab/" + guid, w);
    PutLocal("sfab/" + guid);
  }
  // Eight instances 100 apart along x at z = 20 (even ones of template "a", odd ones of "b"),
  // under a root whose two children hold four each.
  WorldData2D* Data() {
    morvane::tools::GridTable t;
    t.nodes = {Node({350, 0, 20}, {400, 10, 10}, 2, 1, 0, 0), Node({150, 0, 20}, {200, 10, 10}, 0, 0, 4, 0),
               Node({550, 0, 20}, {200, 10, 10}, 0, 0, 4, 4)};
    for (int i = 0; i < 8; ++i) {
      t.instances.push_back(Placed(100.0f * static_cast<float>(i), 0, static_cast<uint16_t>(i % 2)));
      t.boxes.push_back({{100.0f * static_cast<float>(i), 0, 20}, {1, 1, 1}});
    }
    const auto blob = morvane::tools::BuildGridTable(t);
    auto* data = engine::Object::New<WorldData2D>();
    data->mainData = blob.bytes;
    data->qtreesID = blob.qtreesID;
    data->insID = blob.insID;
    data->aabbID = blob.aabbID;
    data->PrefabGuids = {"a", "b"};
    return data;
  }
  GridScene* Scene(WorldData2D* data) {
    auto* go = engine::GameObject::Create("grid");
    go->SetActive(false);
    auto* scene = go->AddComponent<GridScene>();
    scene->worldData = data;
    scene->Parents = {parent};
    go->SetActive(true);
    return scene;
  }
  // Names of the created objects under the parent, in creation order.
  std::vector<std::string> Created() const {
    std::vector<std::string> out;
    for (const engine::Transform* t : parent->children()) out.push_back(t->gameObject()->name());
    return out;
  }

  engine::Camera* camera = nullptr;
  engine::Transform* parent = nullptr;
};

TEST_F(GridSceneTest, SweptCameraCreatesEachInstanceOnceInIndexOrderAsTemplatesArrive) {
  Template("a");
  Template("b");
  Publish();
  GridScene* scene = Scene(Data());
  // The camera sweeps from x = -100 to 700 at z = -200 looking along +z; about 127 units to each
  // side are in view at the instances' depth.
  std::vector<int> createdAt(8, -1);
  std::vector<int> firstSeen(8, -1);
  for (int f = 0; f < 30; ++f) {
    camera->transform()->setPosition({-100.0f + 800.0f * static_cast<float>(f) / 29.0f, 0, -200});
    Frame();
    ASSERT_TRUE(scene->world);
    const auto& visible = scene->world->mainFrame == 2 ? scene->world->states2 : scene->world->states1;
    for (int i = 0; i < 8; ++i) {
      if (visible[static_cast<std::size_t>(i)] && firstSeen[static_cast<std::size_t>(i)] < 0) firstSeen[static_cast<std::size_t>(i)] = f;
      if (scene->world->GameBuffer[static_cast<std::size_t>(i)].state == 1 && createdAt[static_cast<std::size_t>(i)] < 0)
        createdAt[static_cast<std::size_t>(i)] = f;
    }
  }
  // Every instance was seen and created once, never before it was seen, and the first of each
  // template only on a later frame (its template was loading).
  for (int i = 0; i < 8; ++i) {
    EXPECT_GE(firstSeen[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_GE(createdAt[static_cast<std::size_t>(i)], firstSeen[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_GT(createdAt[0], firstSeen[0]);
  EXPECT_GT(createdAt[1], firstSeen[1]);
  // Once each, and within a frame in index order.
  std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7};
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int x, int y) { return createdAt[static_cast<std::size_t>(x)] < createdAt[static_cast<std::size_t>(y)]; });
  std::vector<int> order;
  for (const engine::Transform* t : parent->children()) order.push_back(static_cast<int>(std::lround(t->position().x / 100.0f)));
  EXPECT_EQ(order, expected);
  const auto names = Created();
  ASSERT_EQ(names.size(), 8u);
  // Placed by the record: world pose, local scale, the parent's layer; left in place once out of
  // view.
  const engine::Transform* third = scene->world->GameBuffer[2].trans.get();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->position(), engine::Vector3(200, 0, 20));
  EXPECT_NEAR(third->rotation().eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(third->localScale(), engine::Vector3(2, 2, 2));
  EXPECT_EQ(third->gameObject()->layer(), 7);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(GridSceneTest, TemplatesArrivingAfterTheSceneIsGoneCreateNothing) {
  Template("a");
  Template("b");
  Publish();
  camera->transform()->setPosition({0, 0, -20});
  GridScene* scene = Scene(Data());
  Frame();  // instance 0 seen: template "a" asked for
  ASSERT_TRUE(scene->world);
  EXPECT_EQ(scene->world->prefabQueue->states[0].state, 1);
  engine::Object::Destroy(scene->gameObject());
  ASSERT_TRUE(FramesUntil([&] { return Count("sfab/a") > 0; }));
  Frame();
  EXPECT_TRUE(Created().empty());
}

TEST_F(GridSceneTest, DataThatDoesNotFitLeavesTheSceneIdleOrCutsItToWhatIsThere) {
  // A child at or before its parent: the tree is dropped, logged once, and nothing is culled.
  morvane::tools::GridTable loop;
  loop.nodes = {Node({0, 0, 20}, {500, 10, 10}, 1, 0, 1, 0)};
  loop.instances = {Placed(0, 0, 0)};
  loop.boxes = {{{0, 0, 20}, {1, 1, 1}}};
  const auto blob = morvane::tools::BuildGridTable(loop);
  auto* bad = engine::Object::New<WorldData2D>();
  bad->mainData = blob.bytes;
  bad->qtreesID = blob.qtreesID;
  bad->insID = blob.insID;
  bad->aabbID = blob.aabbID;
  bad->PrefabGuids = {"a"};
  bad->Initial();
  EXPECT_FALSE(bad->qtree);
  EXPECT_TRUE(bad->mainData.empty());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);

  // More boxes than placements: only the placed ones are walked; a template number outside the
  // guids is logged once and its instance never made; a parent number outside the parents
  // leaves the object at the top.
  engine::Log::Clear();
  morvane::tools::GridTable t;
  t.nodes = {Node({0, 0, 20}, {500, 10, 10}, 0, 0, 4, 0)};
  t.instances = {Placed(0, 5, 0), Placed(1, 0, 9), Placed(2, 0, 9)};
  for (int i = 0; i < 4; ++i) t.boxes.push_back({{static_cast<float>(i), 0, 20}, {1, 1, 1}});
  const auto cut = morvane::tools::BuildGridTable(t);
  auto* data = engine::Object::New<WorldData2D>();
  data->mainData = cut.bytes;
  data->qtreesID = cut.qtreesID;
  data->insID = cut.insID;
  data->aabbID = cut.aabbID;
  data->PrefabGuids = {"a"};
  Template("a");
  Publish();
  camera->transform()->setPosition({0, 0, -20});
  GridScene* scene = Scene(data);
  ASSERT_TRUE(FramesUntil([&] { return scene->world && scene->world->GameBuffer[0].state == 1; }));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(scene->world->GameBuffer[1].state, 0);
  EXPECT_EQ(scene->world->GameBuffer[2].state, 0);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(Created().empty());
  EXPECT_EQ(scene->world->GameBuffer[0].trans->parent(), nullptr);
}

}  // namespace
