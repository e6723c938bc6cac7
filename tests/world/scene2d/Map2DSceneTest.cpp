// The tiled ground map: tiles made once as the camera passes over them, each with its own copy
// of the map material textured when the texture pack cache answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/Shader.h"
#include "resources/packs/TexPack.h"
#include "tests/resources/PackFixture.h"
#include "tools/content/Scene2DWriters.h"
#include "world/FrustumCut.h"
#include "world/scene2d/Map2DScene.h"

using ZFramework::Data::TexPack;
using ZRender::Scene2D::Map2D;
using ZRender::Scene2D::Map2DData;
using ZRender::Scene2D::Map2DEntity;
using ZRender::Scene2D::Map2DScene;

namespace {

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

// The entity of tile `id` of a map 10 tiles wide.
Map2DEntity Tile(int id) {
  const float x = static_cast<float>(id % 10) * 512.0f + 256.0f;
  const float z = static_cast<float>(id / 10) * 512.0f + 256.0f;
  return {{x, 0, z}, {256, 0.5f, 256}, id};
}

class Map2DSceneTest : public morvane::test::PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    engine::Camera::ResetForTests();
    ZRender::FrustumCut::Reset();
    auto* go = engine::GameObject::Create("cam");
    go->setTag("MainCamera");
    camera = go->AddComponent<engine::Camera>();
    camera->setAspect(1.0f);
    camera->transform()->setRotation(engine::Quaternion::Euler(90, 0, 0));  // looking down
    ori = engine::Object::New<engine::Material>(engine::Object::New<engine::Shader>("Ground"));
    ori->SetFloat("_Blend", 0.5f);
    node = engine::GameObject::Create("tiles")->transform();
    for (int i = 0; i < 30; ++i) guids.push_back(Guid(100 + i));
  }
  void TearDown() override {
    engine::Camera::ResetForTests();
    ZRender::FrustumCut::Reset();
    PackTest::TearDown();
  }
  // Tiles 0, 12 and 23 of a 10 x 3 map, under a root with one child per row band.
  Map2DData* Data(int32_t wc = 10) {
    const std::vector<ZRender::QTInfo> nodes = {Node({2560, 0, 768}, {2560, 1, 768}, 2, 1, 0, 0),
                                                Node({2560, 0, 512}, {2560, 1, 512}, 0, 0, 2, 0),
                                                Node({2560, 0, 1280}, {2560, 1, 256}, 0, 0, 1, 2)};
    const auto arrays = morvane::tools::BuildTileMap(nodes, {Tile(0), Tile(12), Tile(23)}, guids);
    auto* data = engine::Object::New<Map2DData>();
    data->qt = arrays.qt;
    data->et = arrays.et;
    data->texs = arrays.texs;
    data->wc = wc;
    data->ori = ori;
    return data;
  }
  Map2DScene* Scene(Map2DData* data) {
    auto* go = engine::GameObject::Create("map");
    go->SetActive(false);
    auto* scene = go->AddComponent<Map2DScene>();
    scene->data = data;
    scene->node = node;
    go->SetActive(true);
    return scene;
  }
  bool Answered(int tile) const {
    auto it = TexPack::pairs().find(guids[static_cast<std::size_t>(tile)]);
    return it != TexPack::pairs().end() && TexPack::caches()[static_cast<std::size_t>(it->second)].state == 2;
  }

  engine::Camera* camera = nullptr;
  engine::Material* ori = nullptr;
  engine::Transform* node = nullptr;
  std::vector<morvane::Framework::ShortGuid> guids;
};

TEST_F(Map2DSceneTest, SweptCameraMakesEachTileOnceWhereItBelongsAndTexturesIt) {
  for (int t : {0, 12, 23}) AddTexture(guids[static_cast<std::size_t>(t)], static_cast<uint8_t>(t));
  Map2DScene* scene = Scene(Data());
  // From above tile 0 to above tile 23, 600 units up.
  std::vector<int> order;
  for (int f = 0; f < 30; ++f) {
    const float k = static_cast<float>(f) / 29.0f;
    camera->transform()->setPosition({256 + k * 1536, 600, 256 + k * 1024});
    PackFrame();
    ASSERT_TRUE(scene->map);
    for (int t : {0, 12, 23})
      if (scene->map->renderers[static_cast<std::size_t>(t)] && std::find(order.begin(), order.end(), t) == order.end())
        order.push_back(t);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 12, 23}));
  ASSERT_EQ(node->childCount(), 3);  // each made once
  const Map2D& map = *scene->map;
  const engine::Transform* t23 = map.renderers[23]->transform();
  EXPECT_EQ(t23->parent(), node);
  EXPECT_EQ(t23->localPosition(), engine::Vector3(1536, 0, 1024));
  EXPECT_EQ(map.renderers[0]->transform()->localPosition(), engine::Vector3(0, 0, 0));
  // Its own copy of the map material, textured with its own texture.
  ASSERT_TRUE(PackFramesUntil([&] { return map.states[23] == 2; }));
  engine::Material* m23 = map.materials[23].get();
  ASSERT_NE(m23, nullptr);
  EXPECT_NE(m23, ori);
  EXPECT_FLOAT_EQ(m23->GetFloat("_Blend"), 0.5f);
  EXPECT_EQ(map.renderers[23]->sharedMaterial(), m23);
  auto it = TexPack::pairs().find(guids[23]);
  ASSERT_NE(it, TexPack::pairs().end());
  EXPECT_EQ(m23->mainTexture(), TexPack::GetTex(it->second));
  EXPECT_NE(m23->mainTexture(), nullptr);
  // One shared tile mesh: 512 square, texture inset by half a texel, no longer readable.
  const engine::Mesh* mesh = map.renderers[23]->GetComponent<engine::MeshFilter>()->sharedMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh, map.renderers[0]->GetComponent<engine::MeshFilter>()->sharedMesh());
  EXPECT_FALSE(mesh->isReadable());
  EXPECT_FLOAT_EQ(mesh->uv[1].y, 257.0f / 258.0f);
  ASSERT_EQ(mesh->normals.size(), 4u);
  EXPECT_EQ(mesh->normals[3], engine::Vector3(0, 1, 0));
  ASSERT_EQ(mesh->tangents.size(), 4u);
  EXPECT_FLOAT_EQ(mesh->tangents[0].x, 1.0f);  // u grows along x
  EXPECT_FLOAT_EQ(std::fabs(mesh->tangents[0].w), 1.0f);
  EXPECT_EQ(mesh->bounds().extents, engine::Vector3(256, 0, 256));
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(Map2DSceneTest, TexturesArrivingAfterTheSceneIsGoneChangeNothing) {
  AddTexture(guids[0], 1);
  camera->transform()->setPosition({256, 600, 256});
  Map2DScene* scene = Scene(Data());
  PackFrame();
  std::shared_ptr<Map2D> map = scene->map;
  ASSERT_TRUE(map);
  ASSERT_TRUE(map->renderers[0]);
  EXPECT_FALSE(Answered(0));
  engine::Object::Destroy(scene->gameObject());
  ASSERT_TRUE(PackFramesUntil([&] { return Answered(0); }));
  PackFrame();
  EXPECT_EQ(map->states[0], 0);
  EXPECT_FALSE(map->materials[0]);  // the copies went with the scene
  EXPECT_EQ(node->childCount(), 1);  // the tile itself stays
}

TEST_F(Map2DSceneTest, TilesPerRowBelowOneAndUnknownTileIdsAreRefusedOnce) {
  guids.resize(13);  // tile 23 has no guid
  AddTexture(guids[12], 1);
  camera->transform()->setPosition({1500, 900, 1000});  // over tiles 12 and 23
  Map2DScene* scene = Scene(Data(0));
  for (int i = 0; i < 3; ++i) PackFrame();
  ASSERT_TRUE(scene->map);
  // Two lines: the row count taken as 1, then the tile without a guid (once, not per frame).
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 2u);
  ASSERT_TRUE(scene->map->renderers[12]);
  EXPECT_EQ(scene->map->renderers[12]->transform()->localPosition(), engine::Vector3(0, 0, 12 * 512));
  EXPECT_EQ(scene->map->qt.states.size(), 3u);  // by entity, not by guid
  EXPECT_EQ(node->childCount(), 1);
}

}  // namespace
