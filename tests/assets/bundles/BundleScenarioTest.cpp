// Three scenes' worth of bundle traffic through the object loader, the scene cache ring and the
// bundle manager, with bundles in the download folder, in the app package and on the server.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "engine/content/ContentTypes.h"
#include "engine/content/Instantiate.h"
#include "engine/graphics/Texture.h"
#include "tests/assets/bundles/BundleFixture.h"

using morvane::test::Answer;
using morvane::tools::BundleWriter;

namespace {

// The hero's template: a skin from role/common, referenced across bundles.
class Skin : public engine::Behaviour {
 public:
  engine::Handle<engine::Texture2D> texture;
};

class BundleScenario : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    PrefabLoader::Reset();
    SceneAssets::Reset();
    engine::content::ContentType skin;
    skin.name = "Skin";
    skin.isComponent = true;
    skin.make = [](engine::GameObject* owner) -> engine::Object* { return owner->AddComponent<Skin>(); };
    skin.fill = [](engine::Object& o, const engine::content::Fields& f, engine::content::ReadContext& ctx) {
      if (auto* v = f.Find("texture")) static_cast<Skin&>(o).texture = ctx.ResolveAs<engine::Texture2D>(*v);
    };
    engine::content::ContentTypes::Register(skin);
    // Per bundle object: how many times it was unloaded.
    engine::AssetBundle::AddUnloadListener([this](const engine::AssetBundle& b, bool) { ++unloadedById[b.GetInstanceID()]; });
  }
  void TearDown() override {
    PrefabLoader::Reset();
    SceneAssets::Reset();
    engine::content::ContentTypes::Unregister("Skin");
    BundleTest::TearDown();
  }

  void Expect(const std::map<std::string, int>& counts) {
    std::map<std::string, int> actual;
    for (const auto& [entry, data] : ABManager::allAB) {
      for (const auto& key : content.Keys())
        if (content.EntryPath(key) == entry) actual[key] = data.refCount;
    }
    EXPECT_EQ(actual, counts);
  }

  std::map<int, int> unloadedById;
};

TEST_F(BundleScenario, ScenesComeAndGo) {
  Add("basis/shaders");
  BundleWriter common;
  const uint8_t px[] = {9, 9, 9, 255};
  common.AddTexture("assets/role/skin.png", 1, 1, px);
  content.AddBundle("role/common", common, {"basis/shaders"});
  Add("fx/shared");
  BundleWriter hero;
  std::size_t go = hero.AddGameObject("Hero");
  hero.AddComponent(go, "Skin",
                    {{"texture", BundleWriter::ExternalRef(content.RelativePath("role/common"), "assets/role/skin.png")}});
  hero.AddAsset("assets/role/hero.prefab", go);
  content.AddBundle("role/hero", hero, {"role/common", "fx/shared"});
  Add("scene/a", {"role/common", "fx/shared"});
  Add("scene/b", {"role/common"});
  Add("scene/c");
  Add("role/broken");
  PutBuiltIn("basis/shaders");
  PutBuiltIn("scene/c");
  PutLocal("role/common");
  PutLocal("scene/a");
  PutLocal("scene/b");
  PutServer("fx/shared");
  PutServer("role/hero");
  server.SetRule(ServerPath("fx/shared"), {.delay = std::chrono::milliseconds(20)});
  Publish();
  StartDownloads();

  // ---- scene 1 ----
  std::vector<Answer> sceneA, fx;
  std::vector<engine::GameObject*> heroes;
  auto heroCb = [&](engine::GameObject* g, const std::string&) { heroes.push_back(g); };
  ASSERT_TRUE(SceneAssets::LoadAsyncWithKey("scene/a", Record(sceneA)));
  ASSERT_TRUE(SceneAssets::LoadPrefabWithKey("role/hero", heroCb));
  ASSERT_TRUE(SceneAssets::LoadPrefabWithKey("role/hero", heroCb));  // joins the load in flight
  ASSERT_TRUE(SceneAssets::LoadSingleAsyncWithKey("fx/shared", Record(fx)));  // joins the dependency's download
  // Each request owns one reference of the bundle and its dependencies, joined or not.
  Expect({{"scene/a", 1}, {"role/hero", 2}, {"role/common", 3}, {"basis/shaders", 3}, {"fx/shared", 4}});
  // A release while loading: answered null, the bundle unloaded when it arrives.
  std::vector<Answer> released;
  ABManager::LoadSingleAsync("scene/c", Record(released), false);
  ABManager::UnloadS("scene/c", true);
  // A failed download: null, logged, and nothing held (the ring forgets the key too).
  engine::GameObject* broken = reinterpret_cast<engine::GameObject*>(1);
  bool brokenAnswered = false;
  SceneAssets::LoadPrefabWithKey("role/broken", [&](engine::GameObject* g, const std::string&) {
    broken = g;
    brokenAnswered = true;
  });

  ASSERT_TRUE(FramesUntil([&] { return !sceneA.empty() && heroes.size() == 2 && !fx.empty() && brokenAnswered; }));
  EXPECT_EQ(TextOf(sceneA[0].bundle.get()), "scene/a");
  EXPECT_TRUE(fx[0].hadBundle);
  ASSERT_NE(heroes[0], nullptr);
  EXPECT_EQ(heroes[0], heroes[1]);
  EXPECT_EQ(broken, nullptr);
  EXPECT_TRUE(engine::Log::Contains("未能加载AB:role/broken"));
  ASSERT_EQ(released.size(), 1u);
  EXPECT_FALSE(released[0].hadBundle);
  EXPECT_EQ(unloadsWithObjects[BundleName("scene/c")], 1);
  Expect({{"scene/a", 1}, {"role/hero", 2}, {"role/common", 3}, {"basis/shaders", 3}, {"fx/shared", 4}});
  // Downloads landed in the download folder.
  EXPECT_TRUE(std::filesystem::exists(LocalSetting::AssetsPath + "/" + BundleName("role/hero")));
  EXPECT_TRUE(std::filesystem::exists(LocalSetting::AssetsPath + "/" + BundleName("fx/shared")));

  engine::Handle<engine::GameObject> templ = heroes[0];
  engine::GameObject* copy = engine::Instantiate(heroes[0]);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetComponent<Skin>(), nullptr);
  engine::Handle<engine::Texture2D> skin = copy->GetComponent<Skin>()->texture;
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->GetPixel32(0, 0).r, 9);

  // ---- scene 2 ----
  SceneAssets::UnloadCache(3);
  std::vector<Answer> sceneB;
  SceneAssets::LoadAsyncWithKey("scene/b", Record(sceneB));
  ASSERT_TRUE(FramesUntil([&] { return !sceneB.empty(); }));
  Expect({{"scene/a", 1},
          {"role/hero", 2},
          {"role/common", 4},
          {"basis/shaders", 4},
          {"fx/shared", 4},
          {"scene/b", 1}});

  // ---- scene 3 ----
  SceneAssets::UnloadCache(3);
  std::vector<Answer> sceneC;
  SceneAssets::LoadAsyncWithKey("scene/c", Record(sceneC));
  ASSERT_TRUE(FramesUntil([&] { return !sceneC.empty(); }));
  EXPECT_EQ(TextOf(sceneC[0].bundle.get()), "scene/c");  // the built-in copy
  SceneAssets::UnloadCache(3);  // the third change releases scene 1's cache
  Expect({{"role/common", 1}, {"basis/shaders", 1}, {"scene/b", 1}, {"scene/c", 1}});
  EXPECT_FALSE(templ);  // the template went with its bundle
  EXPECT_TRUE(copy->IsAlive());
  EXPECT_TRUE(skin);  // role/common is still loaded for scene 2

  // ---- scene 4: scene 2's cache goes ----
  SceneAssets::UnloadCache(3);  // nothing yet: two caches open
  SceneAssets::SetNewCache();
  SceneAssets::UnloadCache(3);
  Expect({{"scene/c", 1}});
  EXPECT_FALSE(skin);
  SceneAssets::SetNewCache();
  SceneAssets::UnloadCache(3);
  EXPECT_TRUE(ABManager::allAB.empty());
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());

  // Every bundle object was unloaded exactly once: seven bundles, and scene/c twice over (the
  // load released in flight and the scene's own).
  EXPECT_EQ(unloadedById.size(), 8u);
  for (const auto& [id, times] : unloadedById) EXPECT_EQ(times, 1) << id;
}

TEST_F(BundleScenario, TwoOwnersOfOneTemplateEachReleaseTheirOwnReference) {
  Add("basis/shaders");
  BundleWriter hero;
  hero.AddAsset("assets/role/hero.prefab", hero.AddGameObject("Hero"));
  content.AddBundle("role/hero", hero, {"basis/shaders"});
  PutLocal("basis/shaders");
  PutLocal("role/hero");
  Publish();

  // The ring records the key twice (two loads in one scene) and a script loads it once more,
  // all in one frame: the later requests join the first load.
  std::vector<engine::GameObject*> got;
  auto answer = [&](engine::GameObject* g, const std::string&) { got.push_back(g); };
  SceneAssets::LoadPrefabWithKey("role/hero", answer);
  SceneAssets::LoadPrefabWithKey("role/hero", answer);
  PrefabLoader::LoadAsync("role/hero", answer);  // the script's load
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 3; }));
  ASSERT_NE(got[0], nullptr);
  engine::Handle<engine::GameObject> templ = got[0];
  Expect({{"role/hero", 3}, {"basis/shaders", 3}});

  // The ring lets go of its scene (two releases): the script's reference keeps the template.
  SceneAssets::SetNewCache();
  SceneAssets::SetNewCache();
  SceneAssets::UnloadCache(3);
  Expect({{"role/hero", 1}, {"basis/shaders", 1}});
  EXPECT_TRUE(templ);
  EXPECT_EQ(unloads[BundleName("role/hero")], 0);

  // The script's release is the last: everything goes, each bundle once.
  ABManager::Unload("role/hero", true);  // what the script-facing loader's UnLoadPrefab does
  EXPECT_TRUE(ABManager::allAB.empty());
  EXPECT_FALSE(templ);
  EXPECT_EQ(unloads[BundleName("role/hero")], 1);
  EXPECT_EQ(unloads[BundleName("basis/shaders")], 1);
}

TEST_F(BundleScenario, AFailedTemplateLoadLeavesTheRingAndTheCountsAsTheyWere) {
  Add("basis/shaders");
  BundleWriter hero;
  hero.AddAsset("assets/role/hero.prefab", hero.AddGameObject("Hero"));
  content.AddBundle("role/hero", hero, {"basis/shaders"});
  PutLocal("basis/shaders");
  PutServer("basis/shaders");
  Publish();
  StartDownloads();

  std::vector<engine::GameObject*> got;
  auto answer = [&](engine::GameObject* g, const std::string&) { got.push_back(g); };
  SceneAssets::LoadPrefabWithKey("role/hero", answer);  // not on the server yet
  PrefabLoader::LoadAsync("role/hero", answer);
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0], nullptr);
  EXPECT_EQ(got[1], nullptr);
  EXPECT_TRUE(ABManager::allAB.empty());
  EXPECT_TRUE(SceneAssets::current->empty()) << "the ring would release a reference it does not hold";

  PutServer("role/hero");
  SceneAssets::LoadPrefabWithKey("role/hero", answer);
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 3; }));
  ASSERT_NE(got[2], nullptr);
  Expect({{"role/hero", 1}, {"basis/shaders", 1}});
  SceneAssets::SetNewCache();
  SceneAssets::SetNewCache();
  SceneAssets::UnloadCache(3);
  EXPECT_TRUE(ABManager::allAB.empty());
  EXPECT_EQ(unloads[BundleName("role/hero")], 1);
}

}  // namespace
