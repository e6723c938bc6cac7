// The framework scene manager end to end: a booted runtime, scripts asking for scenes by key, and
// the scenes' bundles served over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/LightmapSettings.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/ResourceLoader.h"
#include "engine/srp/RenderPipelineManager.h"
#include "resources/packs/PackManager.h"
#include "startup/Startup_lua.h"
#include "startup/ZFRuntime.h"
#include "startup/boot/RuntimeWiring.h"
#include "startup/lua/LuaFileLoader.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tools/content/LuaPackWriter.h"
#include "world/SceneNode.h"
#include "world/ZSceneMgr.h"

using engine::lua::LuaClient;
using morvane::tools::BundleWriter;
using ZFramework::Data::PackManager;
using ZRender::ZScene;
using ZRender::ZSceneMgr;

namespace {

// Prepares four scenes that differ in which bundles they have, then boots the real runtime with a
// script client. Tests call StartDownloads, Boot and Load in that order and step frames until the
// wanted scene is current.
class SceneSwitch : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    ResetWorld();
    // town and harbour are complete. town2 below lacks its light maps, and port lacks its data
    // bundle, which gives one missing part that must stop a switch and one that must not.
    for (const char* key : {"town", "harbour"}) AddScene(key, true);
    AddScene("town2", false);
    AddScene("port", true, false);
    // Every bundle goes to the server before publishing, so a missing one is a bundle that was
    // never built.
    for (const auto& k : content.Keys()) PutServer(k);
    Publish();
  }
  void TearDown() override {
    // The world is taken down first, while the base fixture its bundles came from still stands.
    ResetWorld();
    BundleTest::TearDown();
  }
  // Used before and after each test, as these classes keep their state in statics that would carry
  // over into the next one.
  void ResetWorld() {
    ZSceneMgr::ResetForTests();
    engine::RenderPipelineManager::ResetForTests();
    LuaFileLoader::ResetForTests();
    engine::lua::ResourceLoader::Reset();
    LuaClient::Reset();
    ZFRuntime::ResetForTests();
    PrefabLoader::Reset();
    SceneAssets::Reset();
    engine::LightmapSettings::Reset();
  }

  // Bundles are named after the key: town gives town/lightex, town/scene, town/light and
  // scenedata/town_sd. A flag set to false leaves that bundle out altogether, so asking for it
  // fails instead of giving something empty.
  void AddScene(const std::string& key, bool withLightMaps, bool withData = true) {
    if (withLightMaps) {
      BundleWriter w;
      // Four bytes are one pixel for a 1 by 1 texture. Both maps share it, as tests tell them
      // apart by name.
      const uint8_t px[] = {1, 2, 3, 4};
      const auto t0 = w.AddTexture("assets/" + key + "/lm_0.png", 1, 1, px);
      const auto t1 = w.AddTexture("assets/" + key + "/lm_1.png", 1, 1, px);
      // The order of the two references is the order in which the maps must later appear in
      // LightmapSettings. Mode 0 is what the test reads back as NonDirectional.
      const auto set = w.AddObject("LightmapEx", "lightex",
                                   {{"lightex", {{{"lightmapColor", BundleWriter::Ref(t0)}},
                                                 {{"lightmapColor", BundleWriter::Ref(t1)}}}},
                                    {"lightmapsMode", 0}});
      w.AddAsset("assets/" + key + "/lightex.asset", set);
      content.AddBundle(key + "/lightex", w);
    }
    {
      BundleWriter w;
      const auto root = w.AddGameObject(key + "_root");
      const auto node = w.AddGameObject("node");
      w.AddChild(root, node);
      // The component points at a child of the same prefab. Once instantiated, that reference has
      // to lead to the copy's child and not the template's, which the test checks through
      // ParentsOf.
      w.AddComponent(root, "SceneNode", {{"nodes", {BundleWriter::Ref(node)}}});
      // Two vertices at opposite corners, (-1, -1, -1) and (1, 1, 1), which is enough for a mesh
      // that is looked up by name and never examined further.
      const float xyz[] = {-1, -1, -1, 1, 1, 1};
      const auto mesh = w.AddMesh("assets/" + key + "/ground.mesh", xyz);
      const auto shader = w.AddShader("assets/" + key + "/lit.shader", "Lit");
      const auto material = w.AddMaterial("assets/" + key + "/ground.mat", BundleWriter::Ref(shader));
      const auto ground = w.AddGameObject("ground");
      w.AddChild(node, ground);
      // Mesh and material come from this same bundle, so the instance's renderer can be traced
      // back to its scene by the mesh name.
      w.AddComponent(ground, "MeshFilter", {{"sharedMesh", BundleWriter::Ref(mesh)}});
      w.AddComponent(ground, "MeshRenderer", {{"sharedMaterials", {BundleWriter::Ref(material)}}});
      w.AddAsset("assets/" + key + "/scene.prefab", root);
      content.AddBundle(key + "/scene", w);
    }
    {
      BundleWriter w;
      const auto sun = w.AddGameObject(key + "_sun");
      w.AddComponent(sun, "Light", {{"type", 1}, {"intensity", 2.0}});
      w.AddAsset("assets/" + key + "/light.prefab", sun);
      content.AddBundle(key + "/light", w);
    }
    if (withData) {
      BundleWriter w;
      w.AddAsset("assets/scenedata/" + key + "_sd.asset", w.AddObject("DataAsset", key + "_sd"));
      content.AddBundle("scenedata/" + key + "_sd", w);
    }
  }

  // Boots the runtime and the script client.
  void Boot() {
    // Hooks are installed before the runtime component exists, so they are in place when it
    // starts.
    Boot::InstallRuntimeHooks();
    auto* host = engine::GameObject::Create("runtime");
    host->AddComponent<ZFRuntime>();
    engine::Player::Frame();  // the runtime's start
    // A failed ASSERT leaves this function but not the test that called it.
    ASSERT_TRUE(ZSceneMgr::activeSceneChanged);
    // Watch the runtime's own handler.
    runtimeHandler = ZSceneMgr::activeSceneChanged;
    // Replaces the handler the runtime set in its start, so it has to come after that frame. It
    // notes the switch and then calls the saved handler, without which scripts would not hear of
    // the new scene.
    ZSceneMgr::activeSceneChanged = [this](const std::shared_ptr<ZScene>& o, const std::shared_ptr<ZScene>& n) {
      // Written as "old>new", with "none" for a missing scene: the first switch to town gives
      // "none>town".
      switches.push_back((o ? o->key : "none") + ">" + (n ? n->key : "none"));
      if (o) {
        // The old scene is still whole inside the handler.
        oldIntact = o->ins_scene && o->ins_scene->name() == "Scene" && o->ins_light && o->lightmap && o->scene;
        // These are engine handles, which turn false when their object is destroyed, so they can
        // be tested after the switch without touching a dead object.
        oldScene = o->ins_scene.get();
        oldTemplate = o->scene.get();
      }
      runtimeHandler(o, n);
    };
    // Bundle and main script must be ready before the LuaClient is added at the end, since that
    // runs them.
    LuaFileLoader::Instance().bundle = std::make_shared<LuaBundle>();
    LuaFileLoader::Instance().bundle->AddCode(
        "abb0", morvane::tools::WriteLuaPack({{"main", R"(
          function Main() end
          function OnLevelWasLoaded(level) levels = (levels or "") .. level .. ";" end
        )", true}}));
    // Registers the ZRender classes for scripts; Load depends on them.
    InstallScriptBindings();
    client = host->AddComponent<LuaClient>();
  }

  // Goes through a script, as the game would. It just starts the loading, so the caller has to
  // step frames for the scene to arrive.
  void Load(const std::string& key) {
    ASSERT_TRUE(client->luaState()->DoString("ZRender.ZSceneMgr.LoadSceneAsync('" + key + "')"));
  }
  bool FramesUntilCurrent(const std::string& key) {
    // A wall-clock limit, because the downloads take real time and not a fixed number of frames.
    // The short sleep below leaves the download some processor time between frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      engine::Player::Frame();
      if (ZSceneMgr::Current && ZSceneMgr::Current->key == key) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }
  // The script creates "levels" on the first switch, so before that it is nil and reads as an
  // empty string here.
  std::string Levels() { return client->luaState()->Globals().Get<std::optional<std::string>>("levels").value_or(""); }

  LuaClient* client = nullptr;
  ZSceneMgr::SceneChanged runtimeHandler;
  std::vector<std::string> switches;
  bool oldIntact = false;
  engine::Handle<engine::GameObject> oldScene;
  engine::Handle<engine::GameObject> oldTemplate;
};

TEST_F(SceneSwitch, ScriptsLoadScenesByKeyAndTheRuntimeHearsEachSwitch) {
  StartDownloads();
  Boot();
  // Later checks add to this starting value, so they hold whatever the counter stood at after
  // booting.
  const int32_t generationAtStart = PackManager::CacheID;
  Load("town");
  ASSERT_TRUE(FramesUntilCurrent("town"));
  EXPECT_EQ(switches, (std::vector<std::string>{"none>town"}));
  // The script's OnLevelWasLoaded ran once, with level 0, so the runtime's own handler was reached
  // through the wrapper.
  EXPECT_EQ(Levels(), "0;");
  EXPECT_EQ(PackManager::CacheID, generationAtStart + 1);  // one cache generation per switch
  auto* sceneInstance = engine::GameObject::Find("Scene");
  ASSERT_NE(sceneInstance, nullptr);
  EXPECT_NE(engine::GameObject::Find("Light"), nullptr);
  EXPECT_TRUE(ZSceneMgr::Current->active);
  EXPECT_EQ(ZSceneMgr::Current->loadState, ZScene::Complete);
  // The light maps, in order.
  const auto& maps = engine::LightmapSettings::lightmaps();
  ASSERT_EQ(maps.size(), 2u);
  ASSERT_TRUE(maps[0].lightmapColor && maps[1].lightmapColor);
  EXPECT_EQ(maps[0].lightmapColor->name(), "assets/town/lm_0.png");
  EXPECT_EQ(maps[1].lightmapColor->name(), "assets/town/lm_1.png");
  EXPECT_EQ(engine::LightmapSettings::lightmapsMode(), engine::LightmapsMode::NonDirectional);
  // The scene's nodes are those of its instance.
  auto parents = ZRender::SceneNode::ParentsOf(sceneInstance);
  ASSERT_EQ(parents.size(), 1u);
  ASSERT_NE(parents[0], nullptr);
  EXPECT_EQ(parents[0]->gameObject()->name(), "node");
  // Shows that the reference points into the instance. The template also has a child called
  // "node", so the name alone would prove nothing.
  EXPECT_TRUE(parents[0]->IsChildOf(sceneInstance->transform()));
  // The instance's renderer draws with the scene's mesh.
  auto* ground = parents[0]->Find("ground");
  ASSERT_NE(ground, nullptr);
  auto* renderer = ground->gameObject()->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->RenderMesh(), nullptr);
  // The name includes the scene key, so a mesh from another scene would be noticed.
  EXPECT_EQ(renderer->RenderMesh()->name(), "assets/town/ground.mesh");

  // A scene without its light maps never becomes current: one error, town stays.
  const auto errors = engine::Log::Count(engine::LogType::Error);
  Load("town2");
  // No event marks a scene that fails, so a fixed number of frames gives it time to fail and to
  // report more than one error if it were to.
  for (int i = 0; i < 20; ++i) engine::Player::Frame();
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), errors + 1);
  EXPECT_TRUE(engine::Log::Contains("town2/lightex"));
  EXPECT_EQ(ZSceneMgr::Current->key, "town");
  // Still just the switch to town; the failed load never reached the handler.
  EXPECT_EQ(switches.size(), 1u);

  Load("harbour");
  ASSERT_TRUE(FramesUntilCurrent("harbour"));
  EXPECT_EQ(switches, (std::vector<std::string>{"none>town", "town>harbour"}));
  EXPECT_TRUE(oldIntact);
  EXPECT_EQ(Levels(), "0;0;");
  // Two switches make two generations. The failed load of town2 in between used none up.
  EXPECT_EQ(PackManager::CacheID, generationAtStart + 2);
  // The old scene was whole inside the handler, so its removal is completed on this extra frame.
  engine::Player::Frame();
  // Town's instances are destroyed and its templates unloaded once the switch is over.
  EXPECT_FALSE(oldScene);
  EXPECT_FALSE(oldTemplate);
  ASSERT_NE(engine::GameObject::Find("Scene"), nullptr);
  // Both instances are called "Scene", so the search must give the new one and not a leftover of
  // town.
  EXPECT_EQ(engine::GameObject::Find("Scene"), ZSceneMgr::Current->ins_scene.get());
  EXPECT_EQ(engine::LightmapSettings::lightmaps().size(), 2u);
  EXPECT_EQ(engine::LightmapSettings::lightmaps()[0].lightmapColor->name(), "assets/harbour/lm_0.png");

  // A scene without a data bundle still becomes current, with a world that has no data.
  Load("port");
  ASSERT_TRUE(FramesUntilCurrent("port"));
  // The world object is created even without data, so code that reaches for Current->world finds
  // one.
  EXPECT_NE(ZSceneMgr::Current->world, nullptr);
  EXPECT_EQ(switches.back(), "harbour>port");
}

}  // namespace
