// A quad-tree world over a table blob written by the world writer: the cull gates and plane
// tests, the LOD choice, the instance buckets and the instanced draws recorded into the shared
// command buffers, the unchanged-camera skip and the limit of first draws per update.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "tools/content/WorldWriter.h"
#include "world/DrawBuffer.h"
#include "world/FrustumCut.h"
#include "world/bigworld/QuadTreeWorld.h"

namespace {

using engine::CommandBuffer;
using engine::RenderCommand;
using ZRender::DrawBuffer;
using ZRender::EntityInfo;
using ZRender::FrustumCut;
using ZRender::InstanceGroup;
using ZRender::QTInfo;
using ZRender::QuadTreeWorld;
using ZRender::QuadTreeWorldData;

EntityInfo Entity(float x, float z, uint16_t type, uint16_t index, uint8_t flip = 0) {
  EntityInfo e;
  e.matrix = engine::Matrix4x4::identity;
  e.matrix(0, 3) = x;
  e.matrix(2, 3) = z;
  e.center = {x, 0, z};
  e.extent = {0.5f, 0.5f, 0.5f};
  e.lodsize = 1;
  e.flip = flip;
  e.context.type = type;
  e.context.index = index;
  return e;
}

ZRender::InsRenderInfo Lod(std::vector<uint16_t> renders, std::vector<uint16_t> slots, std::vector<uint16_t> matids) {
  ZRender::InsRenderInfo lod;
  lod.max = static_cast<int32_t>(renders.size());
  for (std::size_t k = 0; k < renders.size(); ++k) {
    lod.index.buf[k] = renders[k];
    lod.lightST.buf[k] = slots[k];
    lod.matid.buf[k] = matids[k];
  }
  return lod;
}

ZRender::LightInfoEx Light(uint8_t mod, int8_t map = 0, int32_t reflect = 0, engine::Vector4 st = {}) {
  ZRender::LightInfoEx l;
  l.lightMod = mod;
  l.lightMap = map;
  l.reflect = reflect;
  l.lightST = st;
  return l;
}

class QuadTreeWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    QuadTreeWorld::ResetStaticsForTests();
    FrustumCut::Reset();
    DrawBuffer::ResetForTests();
    engine::Camera::ResetForTests();
    shader = engine::Object::New<engine::Shader>("Lit");
    mesh = engine::Object::New<engine::Mesh>("rock");
    mesh->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    camera = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
  }
  void TearDown() override {
    world.reset();
    if (data) engine::Object::DestroyImmediate(data);
    QuadTreeWorld::ResetStaticsForTests();
    FrustumCut::Reset();
    DrawBuffer::ResetForTests();
    engine::Camera::ResetForTests();
  }

  // Renders: 0 grass; 1 per-instance lit, shadow casting; 2 with a mirrored set; 3 on a group of
  // layer 31; 4 the second LOD of group 2. Groups: 0 (layer 0: renders 0 and 1, two light records
  // per instance), 1 (layer 31), 2 (layer 3, two LODs).
  void Build(std::vector<EntityInfo> entities, bool selfChild = false) {
    data = engine::Object::New<QuadTreeWorldData>();
    data->GrassEnd = 1;
    data->insRenders = {{0, 0, 0}, {0, 1, 3}, {3, 0, 4}, {0, 0, 0}, {3, 0, 0}};
    InstanceGroup g0;
    g0.layer = 0;
    g0.lsd = {0.5f, 0.2f, 0.0f};
    g0.maxSD = 50;
    g0.lod0 = Lod({0, 1}, {0, 1}, {5, 6});
    g0.renderCount = 2;
    g0.lights = {Light(0), Light(1, 3, 2, {1, 2, 3, 4}), Light(2), Light(2)};
    InstanceGroup g1;
    g1.layer = 31;
    g1.lsd = {0.5f, 0.2f, 0.0f};
    g1.maxSD = 50;
    g1.lod0 = Lod({3}, {0}, {0});
    InstanceGroup g2;
    g2.layer = 3;
    g2.lsd = {0.5f, 0.2f, 0.0f};
    g2.maxSD = 50;
    g2.lod0 = Lod({2}, {0}, {7});
    g2.lod1 = Lod({4}, {0}, {8});
    data->insGroups = {g0, g1, g2};
    morvane::tools::WorldTable table;
    QTInfo root;
    root.aabb.center = {0, 0, 0};
    root.aabb.extents = {100, 100, 100};
    root.eleCount = static_cast<uint16_t>(entities.size());
    if (selfChild) root.nodeCount = 1;  // the root names itself as its child
    table.trees.push_back({{root}, std::move(entities)});
    const auto blob = morvane::tools::BuildWorldTable(table);
    data->qtreesID = blob.qtreesID;
    data->entitiesID = blob.entitiesID;
    data->mainData = blob.bytes;
    data->Initial();
    world = std::make_shared<QuadTreeWorld>();
    world->Initial(data);
    world->MainInitial();
  }

  // Every render's assets arrive: one mesh, and a material that draws with the depth pre-pass
  // for render 1 only.
  void Arrive() {
    for (int32_t r = 0; r < 5; ++r) {
      auto* ex = engine::Object::New<ZRender::MaterialEx>();
      ex->mat = engine::Object::New<engine::Material>(shader);
      ex->prez = r == 1;
      world->InsRenderBack({r, mesh, ex});
    }
  }

  // Camera at the origin looking along +z, then one update of the world.
  void Update() {
    FrustumCut::UpdatePlane(camera);
    DrawBuffer::Clear();
    world->MainUpdate();
  }

  static std::vector<const RenderCommand*> Draws(const CommandBuffer& b) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : b.commands())
      if (c.kind == engine::CommandKind::DrawMeshInstanced) out.push_back(&c);
    return out;
  }
  static engine::Vector4 IndexOf(const RenderCommand& c, int i) {
    return c.properties.GetVectorArray(engine::Shader::PropertyToID("_Index"))[static_cast<std::size_t>(i)];
  }

  engine::Shader* shader = nullptr;
  engine::Mesh* mesh = nullptr;
  engine::Camera* camera = nullptr;
  QuadTreeWorldData* data = nullptr;
  std::shared_ptr<QuadTreeWorld> world;
};

TEST_F(QuadTreeWorldTest, CullFillsBucketsAndDrawsRecordOnePerBucket) {
  Build({Entity(0, 10, 0, 0),         // group 0, instance 0: render 1 light-mapped
         Entity(1, 10, 0, 1),         // group 0, instance 1: render 1 probe-lit
         Entity(-1, 10, 1, 0),        // layer 31: never drawn
         Entity(2, 5, 2, 0, 1),       // mirrored: render 2's mirrored set
         Entity(0, 70, 0, 0),         // beyond the 60-unit gate
         Entity(0, -10, 0, 0)});      // behind the camera
  Arrive();
  Update();
  Update();  // renders 3 and 4 have their first draw in the second update

  const auto& b1 = world->insrenders1[1];
  EXPECT_EQ(b1.front.lightmap.count, 1);
  EXPECT_EQ(b1.front.lightprob.count, 1);
  EXPECT_EQ(b1.front.normal.count, 0);
  EXPECT_EQ(world->insrenders1[0].front.normal.count, 2);  // grass fills but never draws
  EXPECT_EQ(world->insrenders1[3].front.normal.count, 0);
  EXPECT_EQ(world->insrenders1[2].flip.normal.count, 1);

  // Render 1 (pre-Z): pass 1 into "PreZ", pass 0 into "AlphaTest", light-mapped then probe-lit.
  const auto prez = Draws(DrawBuffer::PreZ());
  const auto alpha = Draws(DrawBuffer::AlphaTest());
  ASSERT_EQ(prez.size(), 2u);
  ASSERT_EQ(alpha.size(), 2u);
  EXPECT_EQ(prez[0]->shaderPass, 1);
  EXPECT_EQ(alpha[0]->shaderPass, 0);
  auto* mate = world->insrenders[1].mate.get();
  EXPECT_EQ(prez[0]->material.get(), mate->LightmapOn());
  EXPECT_EQ(prez[1]->material.get(), mate->LightmapProb());
  EXPECT_EQ(prez[0]->subMesh, 1);
  EXPECT_EQ(prez[0]->instanceCount, 1);
  EXPECT_EQ(prez[0]->matrices[0](2, 3), 10);
  const engine::Vector4 index = IndexOf(*prez[0], 0);
  EXPECT_EQ(index.y, 2);  // reflection probe
  EXPECT_EQ(index.z, 3);  // light map
  EXPECT_EQ(index.w, 6);  // material index
  const auto st = prez[0]->properties.GetVectorArray(engine::Shader::PropertyToID("_LightmapST"));
  ASSERT_EQ(st.size(), 64u);
  EXPECT_EQ(st[0].w, 4);

  // Render 2: the mirrored material, pass 0 into "AftOpaque"; nothing of layer 31 or grass.
  const auto opaque = Draws(DrawBuffer::AftOpaque());
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(opaque[0]->material.get(), world->insrenders[2].mate->fmat());
  EXPECT_EQ(opaque[0]->shaderPass, 0);
  EXPECT_EQ(IndexOf(*opaque[0], 0).w, 7);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(QuadTreeWorldTest, FirstDrawsComeTwoPerUpdateAndAStillCameraSkipsTheCull) {
  Build({Entity(0, 10, 0, 0), Entity(2, 10, 2, 0), Entity(1, 12, 2, 0)});
  Arrive();
  // Renders 1 and 2 first; 3 and 4 (nothing visible) take their first-draw turns next.
  Update();
  EXPECT_EQ(world->insrenders[1].draw + world->insrenders[2].draw, 2);
  EXPECT_EQ(world->insrenders[3].draw + world->insrenders[4].draw, 0);
  Update();
  EXPECT_EQ(world->insrenders[3].draw + world->insrenders[4].draw, 2);
  EXPECT_EQ(world->insrenders[0].draw, 0);
  const auto before = Draws(DrawBuffer::AftOpaque());
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0]->instanceCount, 2);

  Update();
  EXPECT_TRUE(QuadTreeWorld::NewCull);
  Update();
  EXPECT_FALSE(QuadTreeWorld::NewCull);  // third refresh since the camera last changed
  const auto kept = Draws(DrawBuffer::AftOpaque());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->instanceCount, 2);
  // A setter forces the next cull: layer 3 off.
  world->SetLayerState(3, false);
  Update();
  EXPECT_TRUE(QuadTreeWorld::NewCull);
  EXPECT_TRUE(Draws(DrawBuffer::AftOpaque()).empty());
}

TEST_F(QuadTreeWorldTest, MovingNearerShowsTheReadyLodWhileTheWantedOneLoads) {
  // Group 2 at distance 10: screen size 2 × 1 / (10 × tan 30°) ≈ 0.35, between LOD 1 (0.2) and
  // LOD 0 (0.5); at 5 it is ≈ 0.69, LOD 0 wanted.
  Build({Entity(0, 10, 2, 0)});
  world->InsLoad[3 * 2 + 1] = 4;  // LOD 1 ready, LOD 0 not
  Update();
  EXPECT_EQ(world->insrenders1[4].front.normal.count, 1);
  EXPECT_EQ(world->insrenders1[2].front.normal.count, 0);
  camera->transform()->setPosition({0, 0, 5});
  Update();
  EXPECT_EQ(world->InsLoad[3 * 2 + 0], 1);  // LOD 0 requested
  EXPECT_EQ(world->insrenders1[4].front.normal.count, 1);  // LOD 1 still shown
  world->InsLoad[3 * 2 + 0] = 4;
  world->SetLod(1 << 3, 0.5f, 0.2f, 0.0f);  // a setter: the next cull recomputes
  Update();
  EXPECT_EQ(world->insrenders1[2].front.normal.count, 1);
  EXPECT_EQ(world->insrenders1[4].front.normal.count, 0);
}

TEST_F(QuadTreeWorldTest, WantedLodWithoutRendersFollowsTheLayerCullMode) {
  // Group 0 has no LOD 1 renders; at distance 10 LOD 1 is wanted.
  for (auto mode : {QuadTreeWorld::CullMode::Visible, QuadTreeWorld::CullMode::CullLOD}) {
    SCOPED_TRACE(static_cast<int>(mode));
    QuadTreeWorld::SetCullModeG(0, mode);
    Build({Entity(0, 10, 0, 0)});
    Update();
    EXPECT_EQ(world->insrenders1[1].front.lightmap.count, mode == QuadTreeWorld::CullMode::Visible ? 1 : 0);
    world.reset();
    engine::Object::DestroyImmediate(data);
    data = nullptr;
  }
}

TEST_F(QuadTreeWorldTest, BucketsGrowBy64KeepingTheirContentAndLargeBucketsDrawInSlices) {
  ZRender::RenderCBuffer set;
  std::vector<ZRender::LightInfoEx> lights(70, Light(1, 1, 1, {9, 9, 9, 9}));
  for (int i = 0; i < 65; ++i) {
    engine::Matrix4x4 m = engine::Matrix4x4::identity;
    m(0, 3) = static_cast<float>(i);
    lights[static_cast<std::size_t>(i)].lightST = {static_cast<float>(i), 0, 0, 0};
    ZRender::AddInsMatrix(set, m, 1 | 8, i, i + 100, lights);
  }
  EXPECT_EQ(set.lightmap.max, 128);
  EXPECT_EQ(set.lightmap.count, 65);
  for (int i : {0, 63, 64}) {
    EXPECT_EQ(set.lightmap.renders[static_cast<std::size_t>(i)](0, 3), i);
    EXPECT_EQ(set.lightmap.lightST[static_cast<std::size_t>(i)].x, i);
    EXPECT_EQ(set.lightmap.indexs[static_cast<std::size_t>(i)].w, i + 100);
  }
  ZRender::AddInsMatrix(set, engine::Matrix4x4::identity, 1, 70, 0, lights);  // no such record
  EXPECT_EQ(set.lightmap.count, 65);

  // 600 instances of one render: a draw of 511, then one of 89 with the matching slices.
  std::vector<EntityInfo> many;
  for (int i = 0; i < 600; ++i) many.push_back(Entity(static_cast<float>(i % 20) * 0.1f - 1, 5, 2, 0));
  Build(many);
  Arrive();
  Update();
  const auto opaque = Draws(DrawBuffer::AftOpaque());
  ASSERT_EQ(opaque.size(), 2u);
  EXPECT_EQ(opaque[0]->instanceCount, 511);
  EXPECT_EQ(opaque[1]->instanceCount, 89);
  EXPECT_EQ(opaque[1]->properties.GetVectorArray(engine::Shader::PropertyToID("_Index")).size(), 89u);
  EXPECT_EQ(opaque[1]->matrices[0](0, 3), many[511].matrix(0, 3));
}

TEST_F(QuadTreeWorldTest, ASelfReferencingNodeLogsOnceAndDrawsNothing) {
  Build({Entity(0, 10, 2, 0)}, true);
  Arrive();
  for (int i = 0; i < 3; ++i) Update();
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(Draws(DrawBuffer::AftOpaque()).empty());
}

TEST_F(QuadTreeWorldTest, DisposeTwiceAndUpdatesAfterDisposeDoNothing) {
  Build({Entity(0, 10, 2, 0)});
  Arrive();
  world->Dispose();
  world->Dispose();
  Update();
  EXPECT_TRUE(Draws(DrawBuffer::AftOpaque()).empty());
  // Without a scene data pack the world's own material table is released with it.
  ASSERT_TRUE(world->matPack);
  EXPECT_TRUE(world->matPack->_dispose);
}

}  // namespace
