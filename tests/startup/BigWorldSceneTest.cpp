// A big world end to end: its scene data, meshes and object template written by the content
// tools and served over loopback, loaded by key through the scene manager of a booted runtime,
// culled at the camera's begin event and replayed by the framework's passes into the frame
// record; then a switch to a second big world. And a big world placed in a scene by its
// quad-tree scene behaviour, drawn at every camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "assets/shaders/ShaderList.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/LightmapSettings.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/ResourceLoader.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/RenderPipelineManager.h"
#include "framework/core/MissionTask.h"
#include "resources/materials/ShaderManager.h"
#include "resources/packs/PackManager.h"
#include "startup/ZFRuntime.h"
#include "startup/lua/LuaFileLoader.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tools/content/FactoryBlobWriters.h"
#include "tools/content/LuaPackWriter.h"
#include "tools/content/ParticleBlobWriter.h"
#include "tools/content/MaterialTableWriter.h"
#include "tools/content/SceneMeshBlobWriter.h"
#include "tools/content/WorldWriter.h"
#include "world/DrawBuffer.h"
#include "world/FrameworkPipeline.h"
#include "world/FrustumCut.h"
#include "world/SceneNode.h"
#include "world/ZSceneMgr.h"
#include "world/bigworld/QTWorld.h"
#include "world/bigworld/QuadTreeScene.h"
#include "world/bigworld/QuadTreeWorld.h"
#include "world/bigworld/WorldControl.h"

using morvane::tools::BundleWriter;
using ZRender::ZSceneMgr;

namespace {

// Read as a minimum and a maximum corner, these span a unit cube about the origin, the same half
// size of 0.5 that Entity uses for its extent.
constexpr float kCube[] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};

// Puts the same position into the matrix's translation column and into the culling box's center,
// so an entity is culled where it is drawn: Entity(0, 10, ...) covers z from 9.5 to 10.5. The type
// picks the kind of entity: AddScene uses 0 and 1 for the instance groups in their order, 0x8000
// for the house and 0x1000 for the tree.
ZRender::EntityInfo Entity(float x, float z, uint16_t type, uint16_t index) {
  ZRender::EntityInfo e;
  e.matrix = engine::Matrix4x4::identity;
  e.matrix(0, 3) = x;
  e.matrix(2, 3) = z;
  e.center = {x, 0, z};
  e.extent = {0.5f, 0.5f, 0.5f};
  e.lodsize = 1;
  e.context.type = type;
  e.context.index = index;
  return e;
}

// Writes three complete worlds and the bundles they share, and publishes them on the test server.
// A test then calls StartDownloads, Boot and finally the load by key, in that order, since loading
// needs the runtime, the shaders and the pipeline that Boot sets up. The asset keys, mesh names,
// shader names and list indices used in SetUp, AddScene and Boot refer to each other, so a change
// to one usually needs its counterpart changed as well.
class BigWorldScene : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    // Clears shared state before any content is built, so a world left by an earlier test can't
    // satisfy this one's checks.
    ResetWorld();
    // Has to be set before AddScene, which stores it in each world's mesh blob; the mesh bundle
    // below is filed under the same value.
    meshGroup = {77, 0x5eed};
    for (const char* key : {"bw", "bw2"}) AddScene(key);
    AddScene("isle", true);
    {
      BundleWriter w;
      w.AddMesh("rock", kCube);
      w.AddMesh("tree", kCube);
      w.AddMesh("bush", kCube);
      content.AddBundle("mesh/" + meshGroup.ToString(), w);
    }
    {
      BundleWriter w;
      const auto house = w.AddGameObject("house");
      const auto wall = w.AddGameObject("wall");
      // The renderer sits on a child rather than on the prefab root, so the light-map data has to
      // reach a nested object to pass the test.
      w.AddChild(house, wall);
      const auto mesh = w.AddMesh("assets/house/wall.mesh", kCube);
      const auto shader = w.AddShader("assets/house/lit.shader", "Lit");
      const auto material = w.AddMaterial("assets/house/wall.mat", BundleWriter::Ref(shader));
      w.AddComponent(wall, "MeshFilter", {{"sharedMesh", BundleWriter::Ref(mesh)}});
      w.AddComponent(wall, "MeshRenderer", {{"sharedMaterials", {BundleWriter::Ref(material)}}});
      w.AddAsset("assets/house/house.prefab", house);
      // The key ends in the guid that the worlds list under PrefabGuids, which is how the object
      // entity finds this template.
      content.AddBundle("sfab/house-guid", w);
    }
    // The server copies are made only after all bundles have been added, since the loop covers
    // just the keys present at that moment.
    for (const auto& k : content.Keys()) PutServer(k);
    Publish();
  }
  void TearDown() override {
    ResetWorld();
    BundleTest::TearDown();
  }
  // Runs at both ends of a test, because the scene manager, pipeline, camera, Lua and world
  // classes keep their state in statics that outlive the fixture.
  void ResetWorld() {
    ZSceneMgr::ResetForTests();
    engine::RenderPipelineManager::ResetForTests();
    engine::RenderPipeline::ResetForTests();
    LuaFileLoader::ResetForTests();
    engine::lua::ResourceLoader::Reset();
    engine::lua::LuaClient::Reset();
    ZFRuntime::ResetForTests();
    PrefabLoader::Reset();
    SceneAssets::Reset();
    engine::LightmapSettings::Reset();
    ZRender::ShaderManager::ResetForTests();
    ZRender::QuadTreeWorld::ResetStaticsForTests();
    ZRender::QuadTreeScene::ResetStaticsForTests();
    ZRender::BigWorld::WorldAssetManager::Reset();
    ZRender::DrawBuffer::ResetForTests();
    ZRender::FrustumCut::Reset();
    engine::Camera::ResetForTests();
    morvane::Utils::MissionTask::ResetForTests();
  }

  // Light-map set, scene template with one parent node, light template, and the scene data: one
  // instance-group entity (light-mapped), one object entity (a "house" under the node) and one
  // SRP entity (the pack's "tree"), ten units in front of the camera. With `clipped`, also an
  // instance group on layer 3 whose material has an alpha-clip pre-depth pass (mesh "bush"), and
  // an effect factory.
  void AddScene(const std::string& key, bool clipped = false) {
    {
      BundleWriter w;
      const uint8_t px[] = {1, 2, 3, 4};
      const auto t0 = w.AddTexture("assets/" + key + "/lm_0.png", 1, 1, px);
      const auto set = w.AddObject("LightmapEx", "lightex", {{"lightex", {{{"lightmapColor", BundleWriter::Ref(t0)}}}}});
      w.AddAsset("assets/" + key + "/lightex.asset", set);
      content.AddBundle(key + "/lightex", w);
    }
    {
      BundleWriter w;
      const auto root = w.AddGameObject(key + "_root");
      // The node is on layer 6 while the house template sets no layer of its own, so finding the
      // instance on layer 6 shows that it took over its parent's.
      const auto node = w.AddGameObject("node", true, 6);
      w.AddChild(root, node);
      // Lists the node as a parent for object entities; SceneNode::ParentsOf returns this list
      // once the scene is instantiated.
      w.AddComponent(root, "SceneNode", {{"nodes", {BundleWriter::Ref(node)}}});
      w.AddAsset("assets/" + key + "/scene.prefab", root);
      content.AddBundle(key + "/scene", w);
    }
    {
      BundleWriter w;
      w.AddAsset("assets/" + key + "/light.prefab", w.AddGameObject(key + "_sun"));
      content.AddBundle(key + "/light", w);
    }
    morvane::tools::WorldTable table;
    ZRender::QTInfo root;
    // One root node of 100 units in each direction holds the whole world, so there are no child
    // nodes to descend into.
    root.aabb.center = {0, 0, 0};
    root.aabb.extents = {100, 100, 100};
    // Must equal the number of entities pushed for this tree, here the rock, the house and the
    // tree.
    root.eleCount = 3;
    table.trees.push_back({{root}, {Entity(0, 10, 0, 0), Entity(2, 10, 0x8000, 0), Entity(-2, 10, 0x1000, 0)}});
    if (clipped) {
      root.eleCount = 4;
      // The table holds a copy of root, so raising the count on the local variable alone would
      // leave the fourth entity uncounted.
      table.trees[0].nodes = {root};
      table.trees[0].entities.push_back(Entity(4, 10, 1, 0));
    }
    ZRender::RenderInsData other;
    // Index 4 and the offset's 0.25 differ from the defaults, so the test can tell that this
    // record reached the wall's renderer.
    other.lightmapIndex = 4;
    other.lightmapOffset = {0.5f, 0.25f, 0, 0};
    table.others = {other};
    PrefabInstance house;
    // Same place as the 0x8000 entity, x 2 and z 10, so the culling box and the instance agree.
    // The uneven scale of 2 in y shows later that the whole pose was applied.
    house.trans.pos = {2, 0, 10};
    house.trans.rotate = {0, 0, 0, 1};
    house.trans.scale = {1, 2, 1};
    table.instances = {house};
    // One range for the one instance, covering the single light-map record in others, which
    // matches the house's single renderer.
    table.ranges = {{0, 1}};

    morvane::tools::WorldBundle world;
    world.assetName = "assets/scenedata/" + key + "_sd.asset";
    world.blob = morvane::tools::BuildWorldTable(table);
    // The material id 3 here and the lightMap 2 in the group below are distinct, so each can be
    // recognised in the _Index vector of the instanced draw.
    nlohmann::json lod = {{"max", 1}, {"index", {0, 0, 0, 0}}, {"lightST", {0, 0, 0, 0}}, {"matid", {3, 0, 0, 0}}};
    world.world = {{"GrassEnd", 0},
                   {"PrefabGuids", {"house-guid"}},
                   {"insRenders", {{{"layer", 0}, {"subMesh", 0}, {"state", 1}}}},
                   {"insGroups",
                    {{{"layer", 0},
                      {"maxSD", 50.0},
                      {"lsd", {0.5, 0.2, 0.0}},
                      {"lod0", lod},
                      {"renderCount", 1},
                      {"lights", {{{"lightMod", 1}, {"lightMap", 2}, {"reflect", 1}, {"lightST", {1, 1, 0, 0}}}}}}}}};
    if (clipped) {
      // Index 1 refers to the second insRenders entry, the one pushed next for layer 3.
      nlohmann::json clip = {{"max", 1}, {"index", {1, 0, 0, 0}}, {"lightST", {0, 0, 0, 0}}, {"matid", {0, 0, 0, 0}}};
      world.world["insRenders"].push_back({{"layer", 3}, {"subMesh", 0}, {"state", 1}});
      // Copied from the first group, so it keeps the maximum distance of 50 and the LOD sizes 0.5,
      // 0.2 and 0; the later checks on SetLodG start from these values.
      nlohmann::json group = world.world["insGroups"][0];
      group["layer"] = 3;
      group["lod0"] = clip;
      world.world["insGroups"].push_back(group);
      // Matches the single effect template added to the ptcFab blob further down.
      world.world["effCount"] = 1;
    }
    morvane::tools::MaterialTable mats;
    // These names are resolved through the shader list that Boot installs, so they have to match
    // the names given to AddShader there.
    mats.shaders = {"game/lit"};
    mats.materials = {morvane::tools::MaterialRecord{}};
    if (clipped) {
      mats.shaders.push_back("game/clip");
      morvane::tools::MaterialRecord m;
      // Index into mats.shaders, so this material uses "game/clip".
      m.shaderName = 1;
      mats.materials.push_back(m);
    }
    morvane::tools::SrpPack srp;
    srp.assets = {{0, 0, 0}};
    morvane::tools::SrpPrefab fab;
    fab.lod[0] = 0.01f;
    srp.prefabs = {fab};
    srp.groups = {{0, 1}};
    morvane::tools::SrpRender tree;
    // Index into meshNames: 1 is "tree", which is why DrawsOf("tree") finds the pooled object's
    // draw.
    tree.MeshName = 1;
    srp.renders = {tree};
    srp.lights = {morvane::tools::SrpLight{}};
    srp.offsets = {0};
    // The order matters, because other records refer to meshes by position: 0 is the rock, 1 the
    // tree and 2 the bush.
    std::vector<std::string> meshNames = {"rock", "tree"};
    if (clipped) {
      meshNames.push_back("bush");
      // Ties the clipped group to the second material and to mesh 2, the bush; both have to be
      // appended for these indices to hold.
      srp.assets.push_back({1, 0, 2});
    }
    world.blobs = {{"mat", mats.Build()},
                   {"mesh", morvane::tools::SceneMeshBlob{{meshGroup}, meshNames}.Build()},
                   {"srpIns", morvane::tools::BuildSrpPack(srp)}};
    if (clipped) {
      morvane::tools::EffectTemplate effect;
      // One child under the root gives the effect factory a minimal tree, and the particle blob
      // added with it has no entries.
      effect.root.children.push_back(morvane::tools::PackedNode{});
      morvane::tools::EffectBlobWriter effects;
      effects.Add(effect);
      world.blobs.push_back({"ptcFab", effects.Build()});
      world.blobs.push_back({"particle", morvane::tools::ParticleBlobWriter{}.Build()});
    }
    BundleWriter w;
    morvane::tools::AddWorldScene(w, world);
    content.AddBundle("scenedata/" + key + "_sd", w);
  }

  void Boot() {
    auto* host = engine::GameObject::Create("runtime");
    host->AddComponent<ZFRuntime>();
    // Gives the runtime component a frame to start before the Lua bundle is replaced and the Lua
    // client added.
    engine::Player::Frame();
    // The Lua client is added only once a pack with "main" is in place, and the script defines
    // empty versions of the two functions so that neither start nor a level change has work to do.
    LuaFileLoader::Instance().bundle = std::make_shared<LuaBundle>();
    LuaFileLoader::Instance().bundle->AddCode(
        "abb0", morvane::tools::WriteLuaPack({{"main", "function Main() end function OnLevelWasLoaded(l) end", true}}));
    host->AddComponent<engine::lua::LuaClient>();
    // The basis shaders the world's material table names.
    BundleWriter w("basis/shaders.ab");
    const std::size_t lit = w.AddShader("assets/shaders/lit.shader", "game/lit",
                                        {{"Forward", {{"LightMode", engine::RenderPipelineAsset::ForwardLitTag}}}});
    // Pass order counts: Forward is pass 0 and PreZ pass 1, the numbers the quad-tree test expects
    // in the bush's colour and pre-depth draws.
    const std::size_t clip = w.AddShader("assets/shaders/clip.shader", "game/clip",
                                         {{"Forward", {{"LightMode", engine::RenderPipelineAsset::ForwardLitTag}}},
                                          {"PreZ", {{"LightMode", "AlphaClipPreZ"}}}});
    w.AddAsset("assets/shaders/shaderlist.asset",
               w.AddObject("ShaderList", "shaderlist",
                           {{"shaders", {BundleWriter::Ref(lit), BundleWriter::Ref(clip)}}}));
    engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(w.Bytes());
    ASSERT_NE(b, nullptr);
    // Handing the shaders over directly takes the place of the download that a full startup would
    // make.
    ZRender::ShaderManager::basisShaders = b;
    ZRender::ShaderManager::shaderList = b->LoadAsset<ShaderList>("shaderlist.asset");
    ZRender::InstallFrameworkPipeline();
    auto* cam = engine::GameObject::Create("cam");
    // The tag marks this camera as the main one, as opposed to any second camera that a test adds.
    cam->setTag("MainCamera");
    camera = cam->AddComponent<engine::Camera>();
  }

  // Frames (with the runtime's poll of the wait-until table) until `done` holds.
  static bool FramesUntil(const std::function<bool()>& done) {
    // The limit is wall-clock time rather than a number of frames, because downloads over loopback
    // progress in real time however fast the frames run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      engine::Player::Frame();
      if (done()) return true;
      // A short pause leaves the loopback transfer time to progress instead of spinning through
      // frames.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }

  // Keeps only what the fixture's camera drew, so a second camera doesn't double the counts. The
  // pointers lead into the last frame's record, so read them before running another frame.
  std::vector<const engine::DrawRecord*> DrawsOf(const std::string& mesh) const {
    std::vector<const engine::DrawRecord*> out;
    for (const engine::DrawRecord* d : engine::FrameRecord::Last().DrawsOfMesh(mesh))
      if (d->camera.get() == camera) out.push_back(d);
    return out;
  }

  // The object entity's instance is under the scene's node.
  static bool HouseMade() {
    if (!ZSceneMgr::Current || !ZSceneMgr::Current->ins_scene) return false;
    auto parents = ZRender::SceneNode::ParentsOf(ZSceneMgr::Current->ins_scene.get());
    // Requires exactly one child, so a house instantiated twice would keep the wait from ending.
    return parents.size() == 1 && parents[0] && parents[0]->childCount() == 1;
  }

  // What the frame record and the scene hold, for a failure message.
  std::string Describe() const {
    std::string out = "current: " + (ZSceneMgr::Current ? ZSceneMgr::Current->key + " state " +
                                                             std::to_string(ZSceneMgr::Current->loadState)
                                                       : std::string("none"));
    out += "; draws:";
    for (const auto& d : engine::FrameRecord::Last().draws)
      out += " " + (d.mesh ? d.mesh->name() : std::string("?")) + "@" + std::to_string(d.passEvent);
    if (auto* srp = engine::GameObject::Find("SRP")) {
      out += "; SRP children " + std::to_string(srp->transform()->childCount());
      // Passing true includes inactive objects, so a pooled renderer that is switched off still
      // appears in the failure message.
      for (auto* r : srp->GetComponentsInChildren<engine::MeshRenderer>(true))
        out += std::string(" renderer ") + (r->enabled() ? "on" : "off") + (r->RenderMesh() ? " mesh" : " no mesh") +
               " layer " + std::to_string(r->gameObject()->layer()) +
               (r->sharedMaterial() ? " material " + r->sharedMaterial()->name() : std::string(" no material")) +
               (r->sharedMaterial() && r->sharedMaterial()->shader() ? " shader " + r->sharedMaterial()->shader()->name() : "");
    }
    for (const auto& e : engine::Log::Messages(engine::LogType::Error)) out += "; error: " + e;
    return out;
  }

  morvane::Framework::ShortGuid meshGroup;
  engine::Camera* camera = nullptr;
};

TEST_F(BigWorldScene, LoadedByKeyCulledAndDrawnThenSwitched) {
  StartDownloads();
  Boot();
  ZSceneMgr::LoadSceneAsync("bw");
  // The three kinds of entity become ready independently, so the wait covers all of them before
  // anything is checked.
  ASSERT_TRUE(FramesUntil([&] { return !DrawsOf("rock").empty() && !DrawsOf("tree").empty() && HouseMade(); }))
      << Describe();
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);

  // The instanced draw: replayed after the opaque objects, light-mapped, with its arrays.
  const auto rock = DrawsOf("rock");
  ASSERT_EQ(rock.size(), 1u);
  EXPECT_EQ(rock[0]->source, engine::DrawSource::PassEvent);
  EXPECT_EQ(rock[0]->passEvent, 300);
  EXPECT_EQ(rock[0]->instanceCount, 1);
  // The z translation of the rock's entity, so the instance matrix reached the draw unchanged.
  EXPECT_EQ(rock[0]->matrix()(2, 3), 10);
  ASSERT_TRUE(rock[0]->material);
  EXPECT_TRUE(rock[0]->material->IsKeywordEnabled("LIGHTMAP_ON"));
  const engine::ShaderValue* index = engine::FindValue(rock[0]->properties, "_Index");
  ASSERT_NE(index, nullptr);
  const auto& indexs = std::get<std::vector<engine::Vector4>>(*index);
  // The z and w components hold the lightMap 2 and the material id 3 written by AddScene, so
  // swapped components would show up here.
  EXPECT_EQ(indexs[0].y, 1);
  EXPECT_EQ(indexs[0].z, 2);
  EXPECT_EQ(indexs[0].w, 3);

  // The SRP entity: a pooled object under "SRP" drawn by the rendering step with the pack's mesh.
  auto* srp = engine::GameObject::Find("SRP");
  ASSERT_NE(srp, nullptr);
  ASSERT_EQ(srp->transform()->childCount(), 1);
  // The tree comes from a real renderer object, whereas the rock above was issued by a pass event.
  EXPECT_NE(DrawsOf("tree")[0]->renderer.get(), nullptr);

  // The object entity: the template's instance under the scene's node, at the record's pose, with
  // its light-map data and shadows off.
  auto parents = ZRender::SceneNode::ParentsOf(ZSceneMgr::Current->ins_scene.get());
  ASSERT_EQ(parents.size(), 1u);
  ASSERT_EQ(parents[0]->childCount(), 1);
  engine::Transform* house = parents[0]->GetChild(0);
  EXPECT_EQ(house->position().z, 10);
  EXPECT_EQ(house->localScale().y, 2);
  EXPECT_EQ(house->gameObject()->layer(), 6);
  auto* wall = house->Find("wall")->gameObject()->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->lightmapIndex(), 4);
  EXPECT_EQ(wall->lightmapScaleOffset().y, 0.25f);
  EXPECT_EQ(wall->shadowCastingMode(), engine::ShadowCastingMode::Off);
  EXPECT_TRUE(house->gameObject()->activeSelf());

  // Switching to a second big world keeps drawing; the first world's pool root goes.
  engine::Handle<engine::GameObject> firstRoot = srp;
  ZSceneMgr::LoadSceneAsync("bw2");
  // Both worlds draw meshes with the same names, so waiting for draws alone could be met by the
  // old world; the switch has to be complete first.
  ASSERT_TRUE(FramesUntil([&] { return ZSceneMgr::Current && ZSceneMgr::Current->key == "bw2" && !firstRoot; }));
  ASSERT_TRUE(FramesUntil([&] { return !DrawsOf("rock").empty() && !DrawsOf("tree").empty(); }));
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

// The world's draws as one camera saw them in the last frame: "mesh@event" in record order.
std::vector<std::string> WorldDrawsAt(const engine::Camera* cam) {
  std::vector<std::string> out;
  for (const engine::DrawRecord* d : engine::FrameRecord::Last().DrawsFor(cam))
    if (d->source == engine::DrawSource::PassEvent && d->mesh &&
        (d->mesh->name() == "rock" || d->mesh->name() == "bush"))
      out.push_back(d->mesh->name() + "@" + std::to_string(d->passEvent));
  // Sorted by text, so comparisons don't depend on the order in which the passes recorded their
  // draws.
  std::sort(out.begin(), out.end());
  return out;
}

// Places the world through a scene behaviour instead of the scene manager, then follows it through
// a still camera, the drawing switch, LOD changes and destruction. Two cameras take part so that
// the test can tell apart a visible set computed anew and one reused within the same frame.
TEST_F(BigWorldScene, AQuadTreeSceneDrawsItsWorldAtEveryCamera) {
  StartDownloads();
  Boot();
  auto* second = engine::GameObject::Create("second")->AddComponent<engine::Camera>();
  // The higher depth makes this camera render after the fixture's, so culls[0] belongs to the
  // first camera and culls[1] to this one.
  second->setDepth(1);
  int lightStages = 0;
  ZRender::QuadTreeScene::CallBack = [&] { ++lightStages; };
  auto* go = engine::GameObject::Create("isle-scene");
  auto* scene = go->AddComponent<ZRender::QuadTreeScene>();
  // The key and the parents are filled in before the first frame runs, as the component is added
  // to an object that is already active.
  scene->SceneKey = "isle";
  for (const char* name : {"p0", "p1"}) scene->Parents.emplace_back(engine::GameObject::Create(name)->transform());
  // Whether the world's last update recomputed its visible sets, per rendering camera.
  std::vector<std::pair<const engine::Camera*, bool>> culls;
  // Registered under this, the same key that Remove uses at the end. The flag is read at the end
  // of each camera, before the next camera's update can change it.
  engine::RenderPipelineManager::endCameraRendering().Add(this, [&](engine::ScriptableRenderContext&, engine::Camera* c) {
    auto wc = ZRender::QuadTreeWorld::currWorld.lock();
    if (wc && wc->world) culls.emplace_back(c, wc->world->NewCull);
  });

  // The rock appears once, in the colour pass at 300; the clipped bush appears twice, as pre-depth
  // at 250 and as colour at 301.
  const std::vector<std::string> expected = {"bush@250", "bush@301", "rock@300"};
  const bool drawn = FramesUntil([&] {
    return WorldDrawsAt(camera) == expected && WorldDrawsAt(second) == expected && scene->Parents[0]->childCount() == 1;
  });
  ASSERT_TRUE(drawn) << Describe();
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u) << Describe();
  std::shared_ptr<ZRender::BigWorld::WorldControl> wc = scene->wc;
  ASSERT_TRUE(wc && wc->world);
  EXPECT_EQ(wc->loadState, ZRender::BigWorld::LoadState::LightDone);
  // The callback must fire once for the load, not once for each camera.
  EXPECT_EQ(lightStages, 1);
  // The pre-depth pass of the clipped material draws at 250, its colour pass at 301.
  for (const engine::DrawRecord* d : engine::FrameRecord::Last().DrawsOfMesh("bush"))
    if (d->source == engine::DrawSource::PassEvent) {
      EXPECT_EQ(d->shaderPass, d->passEvent == 250 ? 1 : 0);
    }
  // The object entity went under the first parent; the created objects' roots exist.
  EXPECT_EQ(scene->Parents[0]->GetChild(0)->position().z, 10);
  engine::GameObject* srp = engine::GameObject::Find("SRP");
  engine::GameObject* eff = engine::GameObject::Find("Eff");
  ASSERT_NE(srp, nullptr);
  ASSERT_NE(eff, nullptr);

  // A camera that stands still: every camera still gets the world's draws, from the last cull.
  for (int i = 0; i < 4; ++i) engine::Player::Frame();
  // Discards the entries of the loading and settling frames, so the two that follow come from a
  // single frame, one for each camera.
  culls.clear();
  engine::Player::Frame();
  ASSERT_EQ(culls.size(), 2u);
  // False means that the visible set was reused; the draw checks below make sure that reuse still
  // produces the complete list.
  EXPECT_FALSE(culls[0].second);
  EXPECT_FALSE(culls[1].second);
  EXPECT_EQ(WorldDrawsAt(camera), expected);
  EXPECT_EQ(WorldDrawsAt(second), expected);

  // The drawing switch off: no camera draws the world or refreshes the frustum, the pool and
  // effect roots are hidden; on again shows them and the next camera culls.
  ZRender::QuadTreeScene::EnableDraw = false;
  // Taken before the frame with drawing off; an unchanged value afterwards shows that the frustum
  // was not refreshed.
  const int32_t sameFrame = ZRender::FrustumCut::SameFrame;
  engine::Player::Frame();
  EXPECT_FALSE(ZRender::DrawBuffer::enabled);
  EXPECT_EQ(ZRender::FrustumCut::SameFrame, sameFrame);
  EXPECT_TRUE(WorldDrawsAt(camera).empty());
  EXPECT_TRUE(WorldDrawsAt(second).empty());
  EXPECT_FALSE(srp->activeSelf());
  EXPECT_FALSE(eff->activeSelf());
  ZRender::QuadTreeScene::EnableDraw = true;
  culls.clear();
  engine::Player::Frame();
  EXPECT_TRUE(srp->activeSelf());
  EXPECT_TRUE(eff->activeSelf());
  ASSERT_EQ(culls.size(), 2u);
  EXPECT_EQ(culls[0].first, camera);
  // The cameras haven't moved, so this new cull is caused by switching drawing back on.
  EXPECT_TRUE(culls[0].second);
  EXPECT_EQ(WorldDrawsAt(camera), expected);
  EXPECT_EQ(WorldDrawsAt(second), expected);

  // Per-layer LOD sizes reach the layer-3 group only, and the next camera culls; layer 32 is
  // not a layer.
  for (int i = 0; i < 4; ++i) engine::Player::Frame();
  // Sets the first three components for layer 3. The fourth is the group's maximum distance and
  // keeps its 50, and the layer-0 group keeps all of its original values.
  ZRender::QuadTreeWorld::SetLodG(3, 0.4f, 0.3f, 0.2f);
  const auto& groups = wc->world->worldData->insGroups;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].lods, engine::Vector4(0.4f, 0.3f, 0.2f, 50));
  EXPECT_EQ(groups[0].lods, engine::Vector4(0.5f, 0.2f, 0.0f, 50));
  culls.clear();
  engine::Player::Frame();
  ASSERT_EQ(culls.size(), 2u);
  EXPECT_TRUE(culls[0].second);
  // One recomputation serves the frame: the first camera picks up the new sizes and the second
  // reuses the result.
  EXPECT_FALSE(culls[1].second);
  // Valid layers run from 0 to 31, so this call must change nothing: both distances stay at 50
  // instead of 5, and the next frame reuses the last cull.
  ZRender::QuadTreeWorld::SetMaxDistanceG(32, 5.0f);
  EXPECT_EQ(groups[1].lods.w, 50);
  EXPECT_EQ(groups[0].lods.w, 50);
  culls.clear();
  engine::Player::Frame();
  ASSERT_EQ(culls.size(), 2u);
  EXPECT_FALSE(culls[0].second);

  // Destroying the scene object disposes the control and its world.
  std::shared_ptr<ZRender::QuadTreeWorld> world = wc->world;
  engine::Object::Destroy(go);
  // Destroy takes effect during the frame, so the checks have to wait for one to run.
  engine::Player::Frame();
  EXPECT_TRUE(world->_dispose);
  EXPECT_FALSE(wc->world);
  // The test still holds wc, so the expired pointer shows that currWorld was cleared, not merely
  // that its last owner went away.
  EXPECT_TRUE(ZRender::QuadTreeWorld::currWorld.expired());
  // Another frame gives a record made entirely after the disposal.
  engine::Player::Frame();
  EXPECT_TRUE(WorldDrawsAt(camera).empty());
  engine::RenderPipelineManager::endCameraRendering().Remove(this);
}

}  // namespace
