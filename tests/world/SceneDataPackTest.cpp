// The scene data pack and the SRP entity pool over a pack written by the world writer, a material
// table of real materials (one whose shader is missing) and a mesh group of named meshes: tables
// read field by field, bad indices put out of use in one line, render requests completed once
// both assets answered, the pool's LOD choice with its fallbacks, its bound, and the hand-over
// of the pack between two worlds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/shaders/ShaderList.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "framework/core/MissionTask.h"
#include "resources/materials/ShaderManager.h"
#include "tools/content/BundleWriter.h"
#include "tools/content/MaterialTableWriter.h"
#include "tools/content/WorldWriter.h"
#include "world/bigworld/SceneDataPack.h"
#include "world/bigworld/SrpEntityGroup.h"

namespace {

using morvane::tools::SrpPack;
using ZRender::SceneDataPack;
using ZRender::SrpEntityGroup;

class SceneDataPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    morvane::Utils::MissionTask::ResetForTests();
    ZRender::ShaderManager::ResetForTests();
    morvane::tools::BundleWriter w("basis/shaders.ab");
    const std::size_t lit = w.AddShader("assets/shaders/lit.shader", "game/lit",
                                        {{"Forward", {{"LightMode", "UniversalForward"}}}});
    const std::size_t list = w.AddObject("ShaderList", "shaderlist", {{"shaders", {morvane::tools::BundleWriter::Ref(lit)}}});
    w.AddAsset("assets/shaders/shaderlist.asset", list);
    engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(w.Bytes());
    ASSERT_NE(b, nullptr);
    ZRender::ShaderManager::basisShaders = b;
    ZRender::ShaderManager::shaderList = b->LoadAsset<ShaderList>("shaderlist.asset");

    // Material 0 and 1 build; material 2 names a shader that is not there.
    morvane::tools::MaterialTable table;
    table.shaders = {"game/lit", "game/missing"};
    morvane::tools::MaterialRecord missing;
    missing.shaderName = 1;
    table.materials = {morvane::tools::MaterialRecord{}, morvane::tools::MaterialRecord{}, missing};
    mats = std::make_shared<ZFramework::Data::MatPack>();
    ASSERT_GT(mats->Load(table.Build()), 0);
    meshes = std::make_shared<ZFramework::Data::SceneMeshPack>();
    meshes->msg.resize(1);
    meshes->names = {"rock", "tree"};
    meshes->meshs.assign(1, nullptr);
  }
  void TearDown() override {
    SrpEntityGroup::dataPack().reset();
    morvane::Utils::MissionTask::ResetForTests();
    ZRender::ShaderManager::ResetForTests();
  }

  // The mesh group's bundle arrives.
  void MeshesArrive() {
    auto array = std::make_shared<ZFramework::Data::MeshArray>();
    array->push_back(engine::Object::New<engine::Mesh>("rock"));
    array->push_back(engine::Object::New<engine::Mesh>("tree"));
    meshes->meshs[0] = array;
  }

  std::shared_ptr<SceneDataPack> Pack(const SrpPack& content) {
    auto pack = std::make_shared<SceneDataPack>();
    pack->mats = mats;
    pack->meshPack = meshes;
    pack->Load(morvane::tools::BuildSrpPack(content));
    return pack;
  }

  // One prefab of three LOD groups (one render each: meshes "rock", "tree", "rock"), light data
  // offsets 0 and 2 for its two entity slots, light-mapped first record.
  static SrpPack Prefab() {
    SrpPack p;
    p.assets = {{0, 0, 1}, {2, 0, 0}};
    morvane::tools::SrpPrefab fab;
    fab.layer = 4;
    fab.lod[0] = 0.5f, fab.lod[1] = 0.2f, fab.lod[2] = 0.1f;
    fab.GroupOffset = 0;
    fab.GroupCount = 3;
    fab.ro1 = 1, fab.ro2 = 1;
    p.prefabs = {fab};
    p.groups = {{0, 1}, {1, 1}, {2, 1}};
    morvane::tools::SrpRender r0;
    r0.MeshName = 0;
    r0.rows[3] = 5;  // x offset of the render
    morvane::tools::SrpRender r1 = r0;
    r1.MeshName = 1;
    r1.Mats[0] = 1;
    morvane::tools::SrpRender r2 = r0;
    p.renders = {r0, r1, r2};
    morvane::tools::SrpLight lit;
    lit.lightMod = 1;
    lit.lightMap = 3;
    lit.lightST[0] = 0.5f;
    morvane::tools::SrpLight probe;
    probe.lightMod = 2;
    p.lights = {lit, probe, probe};
    p.offsets = {0, 1};
    return p;
  }

  // Error lines, apart from the material table's own about its missing shader.
  static std::size_t Errors() {
    std::size_t n = 0;
    for (const auto& m : engine::Log::Messages(engine::LogType::Error)) n += m.find("game/missing") == std::string::npos;
    return n;
  }

  std::shared_ptr<ZFramework::Data::MatPack> mats;
  std::shared_ptr<ZFramework::Data::SceneMeshPack> meshes;
};

TEST_F(SceneDataPackTest, TablesArriveFieldForFieldAndBadIndicesAreSkippedInOneLine) {
  SrpPack content = Prefab();
  auto pack = Pack(content);
  EXPECT_EQ(Errors(), 0u);
  ASSERT_EQ(pack->fabs.size(), 1u);
  EXPECT_EQ(pack->fabs[0].lod.y, 0.2f);
  EXPECT_EQ(pack->fabs[0].ro2, 1);
  ASSERT_EQ(pack->renders.size(), 3u);
  EXPECT_EQ(pack->renders[1].MeshName, 1);
  EXPECT_EQ(pack->renders[0].trans.m03, 5);
  EXPECT_EQ(pack->renders[0].trans.m33, 1);
  EXPECT_EQ(pack->instada[0].lightMap, 3);
  EXPECT_EQ(pack->offsets[1], 1);
  EXPECT_EQ(pack->prefabOk[0], 1);

  // A render naming a material past the table, a group past the renders: one line, and exactly
  // those and what depends on them are out of use.
  content.renders[2].Mats[0] = 9;
  content.groups.push_back({2, 5});
  content.renders.push_back(morvane::tools::SrpRender{});
  content.renders.back().SMC = 5;
  engine::Log::Clear();
  auto bad = Pack(content);
  EXPECT_EQ(Errors(), 1u);
  EXPECT_EQ(bad->renderOk, (std::vector<uint8_t>{1, 1, 0, 0}));
  EXPECT_EQ(bad->groupOk, (std::vector<uint8_t>{1, 1, 0, 0}));
  EXPECT_EQ(bad->prefabOk[0], 0);

  engine::Log::Clear();
  auto truncated = std::make_shared<SceneDataPack>();
  truncated->mats = mats;
  truncated->meshPack = meshes;
  auto bytes = morvane::tools::BuildSrpPack(Prefab());
  bytes.resize(bytes.size() - 5);
  EXPECT_FALSE(truncated->Load(bytes));
  EXPECT_EQ(Errors(), 1u);
  EXPECT_TRUE(truncated->fabs.empty());
}

TEST_F(SceneDataPackTest, RenderRequestsCompleteOnceBothAssetsAnswered) {
  auto pack = Pack(Prefab());
  std::vector<ZRender::RenderData> done;
  auto into = [&](const ZRender::RenderData& d) { done.push_back(d); };
  pack->LoadRenderM(0, into);
  pack->LoadRenderM(1, into);
  pack->LoadRenderM(7, into);  // outside the table: at once, with nothing
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].mesh, nullptr);
  pack->Poll();
  EXPECT_EQ(done.size(), 1u);  // the meshes have not arrived
  MeshesArrive();
  pack->Poll();
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[1].ID, 0);
  ASSERT_NE(done[1].mesh, nullptr);
  EXPECT_EQ(done[1].mesh->name(), "tree");
  ASSERT_NE(done[1].matex, nullptr);
  EXPECT_NE(done[1].matex->mat.get(), nullptr);
  EXPECT_TRUE(done[1].matex->NoCombine);
  // Material 2 has no shader: the render is ready, its MaterialEx has no engine material.
  EXPECT_EQ(done[2].ID, 1);
  ASSERT_NE(done[2].matex, nullptr);
  EXPECT_EQ(done[2].matex->mat.get(), nullptr);
  // Ready: a new request answers at once.
  pack->LoadRenderM(0, into);
  EXPECT_EQ(done.size(), 4u);
  pack->Dispose();
  EXPECT_FALSE(pack->caches[0].mate);  // made here, released with the pack
}

TEST_F(SceneDataPackTest, PoolChoosesTheReadyGroupAndPlacesOneObjectPerRender) {
  auto pack = Pack(Prefab());
  SrpEntityGroup::dataPack() = pack;
  SrpEntityGroup pool;
  pool.Initial();
  ASSERT_TRUE(pool.Root);
  EXPECT_EQ(pool.Root->gameObject()->name(), "SRP");
  engine::Matrix4x4 m = engine::Matrix4x4::identity;
  m(2, 3) = 10;

  // LOD 0 wanted, nothing ready: group 0 shown with its renderer off until its assets arrive.
  pool.AddMatrix(m, 0x1000, 1, 1.0f);
  pool.CullDone();
  ASSERT_EQ(pool.VisbleCount, 1);
  const auto& o = pool.ors[0];
  EXPECT_TRUE(o.noMesh);
  EXPECT_FALSE(o.renderer->enabled());
  EXPECT_EQ(o.trans->localPosition().x, 5);
  EXPECT_EQ(o.trans->localPosition().z, 10);
  EXPECT_EQ(o.go->layer(), 4);
  EXPECT_EQ(o.renderer->lightmapIndex(), -1);  // slot 1: light record 1 is probe-lit
  EXPECT_TRUE(o.renderer->receiveShadows());
  EXPECT_TRUE(pool.WaitMesh);
  pool.UpdateAsset();
  EXPECT_TRUE(pool.WaitMesh);  // still loading: the pool keeps polling
  MeshesArrive();
  pool.UpdateAsset();
  EXPECT_FALSE(o.noMesh);
  EXPECT_TRUE(o.renderer->enabled());
  EXPECT_EQ(pack->groups[0].state, 2);

  // LOD 1 wanted: group 1 loads, the ready group 0 shows meanwhile; then group 1 itself.
  pool.VisbleCount = 0;
  pool.AddMatrix(m, 0x1000, 0, 0.3f);
  pool.CullDone();
  EXPECT_EQ(pool.ors[0].AssetID, 0);
  EXPECT_EQ(pool.ors[0].renderer->lightmapIndex(), 3);  // slot 0, light record 0
  pool.UpdateAsset();
  EXPECT_EQ(pack->groups[1].state, 2);
  pool.VisbleCount = 0;
  pool.AddMatrix(m, 0x1000, 0, 0.3f);
  pool.CullDone();
  EXPECT_EQ(pool.ors[0].AssetID, 1);
  EXPECT_EQ(pool.ors[0].filter->sharedMesh()->name(), "tree");
  // Below the smallest size: not shown; the surplus object is switched off, not destroyed.
  pool.VisbleCount = 0;
  pool.AddMatrix(m, 0x1000, 0, 0.01f);
  pool.CullDone();
  EXPECT_FALSE(pool.ors[0].renderer->enabled());
  EXPECT_TRUE(pool.ors[0].go);

  // A prefab or slot that is not there is skipped and logged once.
  engine::Log::Clear();
  pool.AddMatrix(m, 0x1005, 0, 1.0f);
  pool.AddMatrix(m, 0x1000, 9, 1.0f);
  EXPECT_EQ(Errors(), 1u);
  pool.Dispose();
}

TEST_F(SceneDataPackTest, MoreThan1024RendersInOneCullStopPlacingWithOneLine) {
  auto pack = Pack(Prefab());
  SrpEntityGroup::dataPack() = pack;
  SrpEntityGroup pool;
  pool.Initial();
  for (int i = 0; i < 1100; ++i) pool.AddMatrix(engine::Matrix4x4::identity, 0x1000, 0, 1.0f);
  EXPECT_EQ(pool.VisbleCount, 1024);
  EXPECT_EQ(Errors(), 1u);
  pool.Dispose();
}

TEST_F(SceneDataPackTest, EachPoolDisposesThePackItTook) {
  auto first = Pack(Prefab());
  SrpEntityGroup::dataPack() = first;
  SrpEntityGroup a;
  a.Initial();
  // The next world sets up before the first one goes.
  auto second = Pack(Prefab());
  SrpEntityGroup::dataPack() = second;
  SrpEntityGroup b;
  b.Initial();
  a.Dispose();
  EXPECT_TRUE(first->_dispose);
  EXPECT_FALSE(second->_dispose);
  EXPECT_EQ(SrpEntityGroup::dataPack(), second);
  EXPECT_EQ(b.pack(), second.get());
  b.Dispose();
  EXPECT_TRUE(second->_dispose);
  EXPECT_EQ(SrpEntityGroup::dataPack(), nullptr);
}

}  // namespace
