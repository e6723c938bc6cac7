/*
 * Checks the loaders that share one load among many script requests and keep the bundle in a
 * bucket afterwards. For single assets the tests follow a key such as "text/config" through its
 * static tables: requests join in m_Loading, users are counted in m_Reference, the asset sits in
 * m_Assets, and a released key waits in m_DeleteList until a sweep finds its delay over. A manual
 * clock makes the delays exact, and unload counts show when a bundle was really let go. Sound
 * clips and the UI loader follow at the end.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assets/bundles/ABManager.h"
#include "assets/loaders/AssetsLoader.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "tests/startup/loaders/LoadersFixture.h"

namespace {

using Game::SingleAssetLoader;
using morvane::tools::BundleWriter;

class SingleAssetTest : public loadertest::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // Time moves only when a test calls Advance, so expiry does not depend on how long the frames
    // take.
    engine::Time::SetClock(clock);
    AddTexture("texture/hero", 2, 2);
    BundleWriter text;
    text.AddText("assets/text/config.json", "{\"a\":1}");
    content.AddBundle("text/config", text);
    BundleWriter anim;
    anim.AddBytes("assets/animations/walk.bytes", std::vector<uint8_t>{9, 8, 7});
    content.AddBundle("animations/walk", anim);
    // An empty bundle is listed and opens, yet yields no asset; the failure tests for assets and
    // for sounds both use it.
    content.AddBundle("material/empty", BundleWriter());
    AddSound("audio/click");
    PublishLocal();
  }
  void TearDown() override {
    // The clock is global, so the system clock is put back before the base class tears down.
    engine::Time::SetClock(std::make_shared<engine::SystemClock>());
    LoaderTest::TearDown();
  }
  static int Users(const std::string& k) {
    // A key without an entry counts as zero users, and find avoids adding one.
    auto it = SingleAssetLoader::m_Reference.find(k);
    return it == SingleAssetLoader::m_Reference.end() ? 0 : it->second;
  }
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>(100.0);
};

TEST_F(SingleAssetTest, RequestsOnTheWayJoinOneLoadAndEachFunctionRunsOnce) {
  Run(R"(
    local T = Game.SingleAssetLoader.SingleAssetType
    got = {}
    for i = 1, 2 do
      Game.SingleAssetLoader.LoadSingleAsset(T.Texture, "hero", 5, function(tex) got[#got + 1] = tex end)
    end
  )");
  // Both requests are still on the way here, as no frame has run, and they share a single entry.
  EXPECT_EQ(SingleAssetLoader::m_Loading.size(), 1u);
  ASSERT_TRUE(UntilLua("#got == 2"));
  engine::Player::RunFrames(2);
  Run("assert(#got == 2 and got[1] == got[2] and got[1].width == 2)");
  // Users are counted per request and not per load: one load, two users.
  EXPECT_EQ(Users("texture/hero"), 2);
  EXPECT_EQ(unloads[content.RelativePath("texture/hero")], 0);  // kept in its bucket

  // Cached: answered inside the request, one user more.
  Run(R"(
    Game.SingleAssetLoader.LoadSingleAsset("exr", "hero", 5, function(tex) got[#got + 1] = tex end)
    assert(#got == 3, "answered before the call returned")
  )");
  EXPECT_EQ(Users("texture/hero"), 3);
}

TEST_F(SingleAssetTest, KindsPickTheirFolders) {
  EXPECT_EQ(SingleAssetLoader::GetKey("exr", "a"), "texture/a");
  EXPECT_EQ(SingleAssetLoader::GetKey("texture", "a"), "texture/a");
  // The folder follows the kind, not the file's content: "bytes" means animations, which is why
  // the script below finds "walk" through TextAsset.
  EXPECT_EQ(SingleAssetLoader::GetKey("bytes", "walk"), "animations/walk");
  EXPECT_EQ(SingleAssetLoader::GetKey("text", "config"), "text/config");
  Run(R"(
    local T = Game.SingleAssetLoader.SingleAssetType
    out = {}
    Game.SingleAssetLoader.LoadSingleAsset(T.TextAsset, "walk", 1, function(a) out.walk = a.bytes end)
    Game.SingleAssetLoader.LoadSingleAsset(T.Json, "config", 1, function(a) out.config = a.text end)
  )");
  ASSERT_TRUE(UntilLua("out.walk and out.config"));
  Run(R"(assert(out.walk == "\9\8\7" and out.config == '{"a":1}'))");
}

TEST_F(SingleAssetTest, UnusedAssetsGoOnlyWhenTheSweepFindsThemExpired) {
  Run(R"(
    n = 0
    Game.SingleAssetLoader.LoadSingleAsset("text", "config", 5, function() n = n + 1 end)
  )");
  ASSERT_TRUE(UntilLua("n == 1"));
  // The release names the asset without its folder or kind; the table entry is still the full
  // "text/config".
  Run(R"(Game.SingleAssetLoader.UnLoadSingleAsset("config"))");
  EXPECT_EQ(SingleAssetLoader::m_DeleteList.size(), 1u);
  // Released at 100 with a delay of 5, the asset is still too young for the sweep at 103. The new
  // request clears the list, the second release at 103 makes it due by 108, and the sweep at 109
  // removes it.
  clock->Advance(3);
  SingleAssetLoader::UnLoadDeleteList();  // not yet expired
  EXPECT_EQ(SingleAssetLoader::m_Assets.count("text/config"), 1u);
  // A new request before the delay is up cancels the sweep.
  Run(R"(Game.SingleAssetLoader.LoadSingleAsset("text", "config", 5, function() n = n + 1 end))");
  EXPECT_EQ(Global<int>("n"), 2);
  EXPECT_TRUE(SingleAssetLoader::m_DeleteList.empty());
  Run(R"(Game.SingleAssetLoader.UnLoadSingleAsset("config"))");
  clock->Advance(6);
  SingleAssetLoader::UnLoadDeleteList();
  EXPECT_EQ(SingleAssetLoader::m_Assets.count("text/config"), 0u);
  EXPECT_TRUE(SingleAssetLoader::m_DeleteList.empty());
  EXPECT_EQ(unloads[content.RelativePath("text/config")], 1);
  SingleAssetLoader::UnLoadDeleteList();  // nothing left: nothing happens
}

TEST_F(SingleAssetTest, AFailedLoadGivesEveryJoinedRequestItsUserBack) {
  Run(R"(
    called = 0
    for i = 1, 3 do
      Game.SingleAssetLoader.LoadSingleAsset("material", "empty", 1, function() called = called + 1 end)
    end
  )");
  // A failed load calls no script function, so the loading table is the thing to wait on.
  ASSERT_TRUE(FramesUntil([] { return SingleAssetLoader::m_Loading.empty(); }));
  engine::Player::RunFrames(2);
  EXPECT_EQ(Global<int>("called"), 0);  // dropped without a call
  // Three requests joined, so three users have to be given back; returning just one would leave 2
  // and the key would look used for good.
  EXPECT_EQ(Users("material/empty"), 0);
  EXPECT_EQ(SingleAssetLoader::m_ObjectTsc.count("material/empty"), 0u);
  // The bucket entry the load took is given back, so the next request loads afresh.
  EXPECT_TRUE(ABManager::FindOrCreateCache("ui")->allAB.empty());
  EXPECT_EQ(unloads[content.RelativePath("material/empty")], 1);
}

TEST_F(SingleAssetTest, AnAssetReleasedBeforeItArrivesIsSweptOnceItHas) {
  // Request and release run in one script with no frame between them, so the release is sure to
  // come before the asset.
  Run(R"(
    n = 0
    Game.SingleAssetLoader.LoadSingleAsset("text", "config", 1, function() n = n + 1 end)
    Game.SingleAssetLoader.UnLoadSingleAsset("config")
  )");
  // The delay of 1 is over at 102, but the bundle has not arrived. The entry must survive this
  // sweep, or nothing would remain to free the asset later; the sweep at 104 does that.
  clock->Advance(2);
  SingleAssetLoader::UnLoadDeleteList();  // the bundle is not there yet: the sweep waits
  ASSERT_TRUE(FramesUntil([] { return SingleAssetLoader::m_Loading.empty(); }));
  clock->Advance(2);
  SingleAssetLoader::UnLoadDeleteList();
  EXPECT_EQ(SingleAssetLoader::m_Assets.count("text/config"), 0u);
  EXPECT_TRUE(ABManager::FindOrCreateCache("ui")->allAB.empty());
  EXPECT_EQ(unloads[content.RelativePath("text/config")], 1);
}

TEST_F(SingleAssetTest, ATextReadOfTheSameKeyInTheSameFrameDoesNotKeepTheBundle) {
  Run(R"(Game.SingleAssetLoader.LoadSingleAsset("text", "config", 1, function() end))");
  std::optional<std::string> text;
  // Both loaders want the same bundle in one frame. The text read must leave no claim of its own
  // in the "ui" bucket, otherwise the sweep below would not empty it.
  AssetsLoader::LoadTextAsync("text/config", [&](const std::optional<std::string>& t) { text = t; });
  ASSERT_TRUE(FramesUntil([&] { return text.has_value() && SingleAssetLoader::m_Loading.empty(); }));
  EXPECT_EQ(*text, "{\"a\":1}");
  Run(R"(Game.SingleAssetLoader.UnLoadSingleAsset("config"))");
  clock->Advance(2);
  SingleAssetLoader::UnLoadDeleteList();
  EXPECT_TRUE(ABManager::FindOrCreateCache("ui")->allAB.empty());
  EXPECT_EQ(unloads[content.RelativePath("text/config")], 1);
}

TEST_F(SingleAssetTest, StopLoadRemovesOnlyTheGivenFunction) {
  // `stranger` was never passed to a load, so stopping it must change nothing; stopping `a` must
  // leave `b` in the same load.
  Run(R"(
    seen = {}
    local a = function() seen[#seen + 1] = "a" end
    local b = function() seen[#seen + 1] = "b" end
    local stranger = function() end
    Game.SingleAssetLoader.LoadSingleAsset("text", "config", 1, a)
    Game.SingleAssetLoader.LoadSingleAsset("text", "config", 1, b)
    Game.SingleAssetLoader.StopLoad("config", stranger)
    Game.SingleAssetLoader.StopLoad("config", a)
  )");
  ASSERT_TRUE(UntilLua("#seen == 1"));
  engine::Player::RunFrames(2);
  Run(R"(assert(#seen == 1 and seen[1] == "b"))");
  // Without a function, StopLoad drops the waiting callback of that name. The load itself runs on
  // to its end, which is why the test still waits for m_Loading to empty.
  Run(R"(
    Game.SingleAssetLoader.LoadSingleAsset("bytes", "walk", 1, function() seen[#seen + 1] = "walk" end)
    Game.SingleAssetLoader.StopLoad("walk")
  )");
  engine::Player::RunFrames(3);
  ASSERT_TRUE(FramesUntil([] { return SingleAssetLoader::m_Loading.empty(); }));
  Run(R"(assert(#seen == 1))");
  EXPECT_EQ(Users("animations/walk"), 1);  // StopLoad leaves the users as they are
}

TEST_F(SingleAssetTest, InTheEditorOnlyCachedAssetsAreServed) {
  engine::Application::State().isEditor = true;
  Run(R"(
    hit = false
    Game.SingleAssetLoader.LoadSingleAsset("text", "config", 1, function() hit = true end)
  )");
  engine::Player::RunFrames(3);
  EXPECT_FALSE(Global<bool>("hit"));
  // The uncached request leaves no user behind, but it does leave one entry in the sweep list.
  EXPECT_EQ(Users("text/config"), 0);
  EXPECT_EQ(SingleAssetLoader::m_DeleteList.size(), 1u);
}

TEST_F(SingleAssetTest, SoundClipsOfOneNameShareTheirLoad) {
  // The unlisted name sits between nothing: its request ends inside the call, so just the shared
  // "audio/click" load remains, and its functions run in the order they were added.
  Run(R"(
    order = {}
    Game.AudioLoader.Load("audio/click", function(c) order[#order + 1] = {"first", c} end)
    Game.AudioLoader.Load("audio/click", function(c) order[#order + 1] = {"second", c} end)
    Game.AudioLoader.Load("audio/none", function(c) order[#order + 1] = {"none", c} end)
  )");
  EXPECT_EQ(Game::AudioLoader::loading.size(), 1u);  // "audio/none" is not listed: answered and gone
  ASSERT_TRUE(UntilLua("#order == 2"));
  engine::Player::RunFrames(2);
  // The 8000 and the 4 come from AddSound, which writes four mono samples at that rate.
  Run(R"(
    assert(order[1][1] == "first" and order[2][1] == "second")
    assert(order[1][2] == order[2][2] and order[1][2].frequency == 8000 and order[1][2].samples == 4)
  )");
  EXPECT_TRUE(Game::AudioLoader::loading.empty());
  EXPECT_EQ(unloads[content.RelativePath("audio/click")], 0);  // stays in the "audio" bucket
}

TEST_F(SingleAssetTest, ASoundBundleWithoutAClipGivesItsBucketEntryBack) {
  Run(R"(
    called = 0
    Game.AudioLoader.Load("material/empty", function() called = called + 1 end)
  )");
  // No callback is due, so the end of the load is read from the loader's own table.
  ASSERT_TRUE(FramesUntil([] { return Game::AudioLoader::loading.empty(); }));
  EXPECT_EQ(Global<int>("called"), 0);
  EXPECT_TRUE(ABManager::FindOrCreateCache("audio")->allAB.empty());
  EXPECT_EQ(unloads[content.RelativePath("material/empty")], 1);
}

}  // namespace

namespace {

// Takes the base fixture unchanged; the one test below adds the bundle and the served file it
// needs.
class UILoaderTest : public loadertest::LoaderTest {};

// Nothing calls it and scripts cannot reach it; it is called here as C++ would.
TEST_F(UILoaderTest, ReadsTheBundleFileOrFallsBackOnTheWeb) {
  AddSound("audio/ui_click");
  PublishLocal();
  const float samples[] = {0.5f, -0.5f};
  // Two samples over two channels make a single stereo frame. The channel count of 2 sets this
  // clip apart from the mono one in the bundle.
  const auto wav = morvane::tools::WavPcm16(samples, 2, 22050);
  served.Write("sounds/beep.wav", std::string(wav.begin(), wav.end()));
  // The functions are globals because GetFunction fetches them by name from C++.
  Run(R"(
    got = {}
    function onFile(a) got.file = a.frequency end
    function onWeb(c) got.web = c.channels end
  )");
  Game::UILoader::Load("audio/ui_click", lua->GetFunction("onFile"));
  Run("assert(got.file == 8000, 'answered before the call returned')");
  // A full URL is no bundle key, so this goes to the web and needs frames, unlike the file above.
  Game::UILoader::Load(server.BaseUrl() + "/sounds/beep.wav", lua->GetFunction("onWeb"));
  ASSERT_TRUE(UntilLua("got.web"));
  Run("assert(got.web == 2)");
  EXPECT_EQ(unloads[content.RelativePath("audio/ui_click")], 1);  // opened, used, let go
}

}  // namespace
