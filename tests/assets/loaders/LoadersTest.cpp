/*
 * Drives the loaders against small bundles in the download folder, running frames until the
 * callbacks have answered, then checks what was handed out and what is still held. Prefab and
 * scene loads go through ABManager, where a successful request keeps a reference on its bundle,
 * and the scene ring gives those references back once enough caches are open. AssetsLoader works
 * differently: its text and byte loads let the bundle go as soon as they have answered. The
 * loaders keep static state, so the fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include "assets/loaders/AssetsLoader.h"
#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "engine/content/Instantiate.h"
#include "tests/assets/bundles/BundleFixture.h"

using morvane::test::Answer;
using morvane::tools::BundleWriter;

namespace {

// The text goes in before the template, so a loader that simply took the first asset would get the
// wrong object. The path is built from the name: "Hero" is stored as "assets/Hero.prefab".
// AddGameObject returns the index by which AddAsset ties that path to the object.
BundleWriter PrefabBundle(const std::string& first, const std::string& prefab) {
  BundleWriter w;
  w.AddText(first, "not the template");
  std::size_t go = w.AddGameObject(prefab);
  w.AddAsset("assets/" + prefab + ".prefab", go);
  return w;
}

class LoadersTest : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    PrefabLoader::Reset();
    SceneAssets::Reset();
    AssetsLoader::Reset();
    content.AddBundle("role/hero", PrefabBundle("assets/role/readme.txt", "Hero"), {"role/common"});
    Add("role/common");
    content.AddBundle("role/empty", BundleWriter());
    Add("txt/lan");
    BundleWriter img;
    const uint8_t px[] = {1, 2, 3, 4};
    img.AddTexture("assets/img/icon.png", 1, 1, px);
    content.AddBundle("img/icon", img);
    // Covers only the keys added so far. A test that adds a key later needs its own PutLocal and
    // another Publish, or leaves the file out to make the load fail.
    for (const auto& k : content.Keys()) PutLocal(k);
    Publish();
    // Counts bundle loads that really start, which tells a request that joined a load (still one
    // start) from one that began its own.
    ABManager::LoadRecord = [this](const std::string& entry) { ++started[entry]; };
  }
  void TearDown() override {
    PrefabLoader::Reset();
    SceneAssets::Reset();
    AssetsLoader::Reset();
    BundleTest::TearDown();
  }
  // Keyed by entry path, not by bundle key, so lookups go through Entry().
  std::map<std::string, int> started;
};

// Both requests are made before a frame runs, so the second finds the first in flight and joins
// it. The answers come in request order and carry the same object.
TEST_F(LoadersTest, ObjectLoadsOfOneKeyShareOneBundleAndOneAssetLoad) {
  std::vector<std::string> order;
  engine::GameObject* first = nullptr;
  engine::GameObject* second = nullptr;
  EXPECT_TRUE(PrefabLoader::LoadWithKey("role/hero", [&](engine::GameObject* go, const std::string& k) {
    first = go;
    order.push_back("1:" + k);
  }));
  EXPECT_TRUE(PrefabLoader::LoadAsync("role/hero", [&](engine::GameObject* go, const std::string& k) {
    second = go;
    order.push_back("2:" + k);
  }));
  ASSERT_TRUE(FramesUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"1:role/hero", "2:role/hero"}));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->name(), "Hero");  // the ".prefab" asset, though it is not named first
  EXPECT_TRUE(engine::IsTemplate(first));
  // One load, but each requester owns a reference, given back by its own release.
  EXPECT_EQ(Count("role/hero"), 2);
  EXPECT_EQ(Count("role/common"), 2);
  EXPECT_EQ(started[Entry("role/hero")], 1);
  EXPECT_TRUE(PrefabLoader::missions->empty());
}

// The bundle does hold a text asset, readme.txt, yet the TextAsset request is answered null: the
// ".prefab" asset is picked first and then has to fit the requested type. Requests that differ in
// type must not share a wait, or one would receive an object of the other's type.
TEST_F(LoadersTest, WaitsAreMatchedByKeyAndType) {
  engine::GameObject* go = nullptr;
  engine::TextAsset* text = nullptr;
  int answers = 0;
  PrefabLoader::LoadWithKey("role/hero", [&](engine::GameObject* g, const std::string&) { go = g; ++answers; });
  PrefabLoader::LoadWithKey<engine::TextAsset>("role/hero", [&](engine::TextAsset* t, const std::string&) {
    text = t;
    ++answers;
  });
  ASSERT_TRUE(FramesUntil([&] { return answers == 2; }));
  EXPECT_NE(go, nullptr);
  EXPECT_EQ(text, nullptr);  // the template is not a text asset
  EXPECT_TRUE(engine::Log::Contains("未能从AB包中加载到预制:role/hero"));
  // Two loads of their own; the one answered null holds nothing.
  EXPECT_EQ(Count("role/hero"), 1);
}

TEST_F(LoadersTest, ObjectLoadFailures) {
  struct Case {
    const char* key;
    const char* log;
  };
  // A null log marks the key that is refused at once. The other two are accepted and fail only
  // after their bundle has loaded, so LoadWithKey returns true for them although the answer is
  // null.
  const Case cases[] = {
      {"role/none", nullptr},                          // not listed: null at once, false
      {"role/empty", "未能从AB包中加载到预制:role/empty"},  // no asset to take
      {"role/common", "未能从AB包中加载到预制:role/common"},  // its first asset is no template
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Without this, a message from an earlier case could satisfy the log check of a later one.
    engine::Log::Clear();
    int answers = 0;
    // A non-null start value that is never dereferenced; it proves the null below came from the
    // callback.
    engine::GameObject* got = reinterpret_cast<engine::GameObject*>(1);
    const bool taken = PrefabLoader::LoadWithKey(c.key, [&](engine::GameObject* g, const std::string&) {
      got = g;
      ++answers;
    });
    ASSERT_TRUE(FramesUntil([&] { return answers == 1; }));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(taken, c.log != nullptr);
    if (c.log) EXPECT_TRUE(engine::Log::Contains(c.log));
    else EXPECT_TRUE(engine::Log::Contains("未能加载AB:role/none"));
  }
  EXPECT_TRUE(PrefabLoader::missions->empty());
}

TEST_F(LoadersTest, FirstAssetForDataAssets) {
  engine::TextAsset* text = nullptr;
  SceneAssets::LoadAssetWithKey<engine::TextAsset>("txt/lan", [&](engine::TextAsset* t, const std::string&) { text = t; });
  ASSERT_TRUE(FramesUntil([&] { return text != nullptr; }));
  EXPECT_EQ(text->text(), "txt/lan");
  EXPECT_EQ(*SceneAssets::current, std::vector<std::string>{"txt/lan"});
}

// A "scene/" key loaded through LoadAsyncWithKey opens a new cache, and later loads are recorded
// there, so role/hero belongs to scene 1. UnloadCache(3) does nothing until three caches are open.
// Each scene depends on role/common, whose count therefore shows how many holders are left.
TEST_F(LoadersTest, TheRingReleasesTheOldestSceneFromTheThirdCacheOn) {
  for (const char* k : {"scene/s1", "scene/s2", "scene/s3", "scene/s4"}) {
    Add(k, {"role/common"});
    PutLocal(k);
  }
  Publish();
  int answers = 0;
  auto count = [&](engine::AssetBundle*, const std::string&) { ++answers; };
  // Scene 1, then a change (the runtime's UnloadCache(3) after each).
  SceneAssets::LoadAsyncWithKey("scene/s1", count);
  SceneAssets::LoadPrefabWithKey("role/hero", [&](engine::GameObject*, const std::string&) { ++answers; });
  ASSERT_TRUE(FramesUntil([&] { return answers == 2; }));
  SceneAssets::UnloadCache(3);
  SceneAssets::LoadAsyncWithKey("scene/s2", count);
  ASSERT_TRUE(FramesUntil([&] { return answers == 3; }));
  SceneAssets::UnloadCache(3);
  EXPECT_TRUE(Stored("scene/s1"));
  EXPECT_EQ(Count("role/common"), 3);  // s1, hero, s2
  SceneAssets::LoadAsyncWithKey("scene/s3", count);
  ASSERT_TRUE(FramesUntil([&] { return answers == 4; }));
  SceneAssets::UnloadCache(3);  // the third cache: scene 1's keys go
  EXPECT_FALSE(Stored("scene/s1"));
  EXPECT_FALSE(Stored("role/hero"));
  EXPECT_EQ(unloadsWithObjects[BundleName("scene/s1")], 1);
  EXPECT_TRUE(Stored("scene/s2"));
  // Scene 3 raised the count from 3 to 4; releasing scene 1 and the hero took two away, which
  // leaves scenes 2 and 3.
  EXPECT_EQ(Count("role/common"), 2);
  SceneAssets::LoadAsyncWithKey("scene/s4", count);
  ASSERT_TRUE(FramesUntil([&] { return answers == 5; }));
  SceneAssets::UnloadCache(3);  // then scene 2's
  EXPECT_FALSE(Stored("scene/s2"));
  EXPECT_TRUE(Stored("scene/s3"));
  EXPECT_TRUE(Stored("scene/s4"));
  // Here point is the slot the next open will take. Opening scene 3 moved it from 2 to 3 and the
  // release moved it back; scene 4 repeated that.
  EXPECT_EQ(SceneAssets::point, 2);
}

// Releasing rotates the first three slots only: the oldest list is emptied and moves from slot 0
// to slot 2, while slot 3 stays where it is. Lists are reused rather than replaced, so the checks
// compare their identity.
TEST_F(LoadersTest, AFourthCacheStaysInTheLastSlot) {
  SceneAssets::SetNewCache();
  SceneAssets::SetNewCache();
  SceneAssets::SetNewCache();
  SceneAssets::SetNewCache();  // the fourth slot
  auto fourth = SceneAssets::current;
  EXPECT_EQ(SceneAssets::caches[3], fourth);
  SceneAssets::SetNewCache();  // point stays 3: the same list again
  EXPECT_EQ(SceneAssets::current, fourth);
  // Written straight into the list with no load behind it. If a release reached the fourth slot,
  // the size check below would find the entry gone.
  fourth->push_back("txt/lan");
  auto oldest = SceneAssets::caches[0];
  SceneAssets::UnloadCache(3);
  EXPECT_EQ(SceneAssets::caches[3], fourth);  // never shifted
  EXPECT_EQ(SceneAssets::caches[2], oldest);  // the emptied list, where the next open takes it
  SceneAssets::UnloadCache(3);                // point is 2 now: nothing
  EXPECT_EQ(fourth->size(), 1u);
  // With point at 2 this open takes the recycled list; the next one takes slot 3, where the fourth
  // list still waits.
  SceneAssets::SetNewCache();
  EXPECT_EQ(SceneAssets::current, oldest);
  SceneAssets::SetNewCache();
  EXPECT_EQ(SceneAssets::current, fourth);
}

TEST_F(LoadersTest, RingLoadsRecordTheirKeys) {
  // A single load without an open cache logs and opens one.
  std::vector<Answer> answers;
  SceneAssets::LoadSingleAsyncWithKey("role/hero", Record(answers));
  EXPECT_TRUE(engine::Log::Contains("Scene asset cache is null"));
  ASSERT_NE(SceneAssets::current, nullptr);
  EXPECT_EQ(*SceneAssets::current, std::vector<std::string>{"role/hero"});
  // A "scene/" key opens no new cache for an object load.
  SceneAssets::LoadPrefabWithKey("scene/x", [](engine::GameObject*, const std::string&) {});
  // The single load's own open accounts for the 1. LoadAsyncWithKey would have opened another
  // cache for such a key.
  EXPECT_EQ(SceneAssets::point, 1);
  ASSERT_TRUE(FramesUntil([&] { return !answers.empty(); }));
  EXPECT_FALSE(Stored("role/common"));  // the bundle alone
  // The ring releases it with the dependency-releasing unload all the same.
  SceneAssets::SetNewCache();
  // Two opens on top of the one made by the single load give the three caches that UnloadCache(3)
  // needs before it releases anything.
  SceneAssets::SetNewCache();
  SceneAssets::UnloadCache(3);
  EXPECT_FALSE(Stored("role/hero"));
}

// The three requests for one key are queued together and served by one bundle load within a single
// frame. Texts and bytes reach the callback as values, so they remain usable after the bundle is
// unloaded.
TEST_F(LoadersTest, TextsBytesAndTexturesFromSingleUseBundles) {
  std::vector<std::optional<std::string>> texts;
  std::optional<std::vector<uint8_t>> bytes;
  AssetsLoader::LoadTextAsync("txt/lan", [&](const std::optional<std::string>& t) { texts.push_back(t); });
  AssetsLoader::LoadTextAsync("txt/lan", [&](const std::optional<std::string>& t) { texts.push_back(t); });
  AssetsLoader::LoadBytesAsync("txt/lan", [&](const std::optional<std::vector<uint8_t>>& b) { bytes = b; });
  // Requests are queued one by one even when they share a bundle.
  EXPECT_EQ(AssetsLoader::missions.size(), 3u);
  Frame();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "txt/lan");
  EXPECT_EQ(texts[1], "txt/lan");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "txt/lan");
  EXPECT_EQ(started[Entry("txt/lan")], 1);  // one bundle load
  EXPECT_EQ(unloads[BundleName("txt/lan")], 1);  // one unload, keeping the text
  EXPECT_TRUE(AssetsLoader::missions.empty());
  EXPECT_TRUE(ABManager::FindOrCreateCache("ui")->allAB.empty());

  engine::Handle<engine::Texture2D> tex;
  std::optional<std::string> notText = "x";
  bool failedAnswered = false;
  AssetsLoader::LoadTextrueAsync("img/icon", [&](engine::Texture2D* t) { tex = t; });
  AssetsLoader::LoadTextAsync("img/icon", [&](const std::optional<std::string>& t) { notText = t; });
  AssetsLoader::LoadTextAsync("txt/none", [&](const std::optional<std::string>& t) { failedAnswered = !t; });
  EXPECT_TRUE(failedAnswered);  // not listed: null at once
  Frame();
  // A Handle turns false once its object is destroyed, so this also shows that the texture
  // outlived its answer.
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 1);
  EXPECT_FALSE(notText.has_value());  // the first asset is no text
}

// The key is published but its file is neither in the download folder nor on the server. Unlike
// the unlisted "txt/none", it is accepted first and answered null only when the download fails.
TEST_F(LoadersTest, AFailedBundleAnswersNull) {
  Add("txt/missing");
  Publish();
  StartDownloads();
  bool answered = false;
  std::optional<std::string> text = "x";
  AssetsLoader::LoadTextAsync("txt/missing", [&](const std::optional<std::string>& t) {
    answered = true;
    text = t;
  });
  ASSERT_TRUE(FramesUntil([&] { return answered; }));
  EXPECT_FALSE(text.has_value());
}

// The bundle is opened directly, without ABManager, so no reference count is involved. "HERO.PRE"
// is found inside "assets/Hero.prefab" because case is ignored and any part of the path will do. A
// null bundle gives null.
TEST_F(LoadersTest, LoadAssetByPartOfTheName) {
  auto* b = engine::AssetBundle::LoadFromFile(LocalSetting::AssetsPath + "/" + BundleName("role/hero"));
  ASSERT_NE(b, nullptr);
  auto* go = dynamic_cast<engine::GameObject*>(AssetsLoader::LoadAsset(b, "HERO.PRE"));
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "Hero");
  EXPECT_EQ(AssetsLoader::LoadAsset(b, "nothing"), nullptr);
  EXPECT_EQ(AssetsLoader::LoadAsset(nullptr, "hero"), nullptr);
}

}  // namespace
