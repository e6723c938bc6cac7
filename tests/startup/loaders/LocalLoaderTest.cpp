/*
 * Exercises the loader functions that scripts call, mostly from Lua, against small bundles that
 * the fixture writes and publishes. Asynchronous tests store answers in Lua globals, run frames
 * until these are filled and then assert in a second script; where an answer is due before the
 * call returns, no frame runs in between. Other tests call the C++ side directly to look at bundle
 * lookup, the texture registry and the built-in ini.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/content/Resources.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Application.h"
#include "startup/lua/LuaFileLoader.h"
#include "tests/startup/loaders/LoadersFixture.h"

namespace {

using Game::LocalLoader;
using morvane::tools::BundleWriter;

class LocalLoaderTest : public loadertest::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    BundleWriter text;
    text.AddText("assets/txt/readme.txt", "hello scripts");
    content.AddBundle("txt/readme", text);
    BundleWriter bytes;
    // Holds a zero and a 255, so a path that treats bytes as a C string or as text would show up
    // in the length or the last byte.
    const uint8_t raw[] = {0, 1, 2, 255};
    bytes.AddBytes("assets/txt/blob.bytes", raw);
    content.AddBundle("txt/blob", bytes);
    AddTexture("img/icon", 3, 2);
    BundleWriter named;
    // These two names share "anel" but differ in the case of the P, which lets the lookup tests
    // tell case and order apart.
    named.AddText("assets/ui/Panel.txt", "panel");
    named.AddText("assets/ui/panel_small.txt", "small");
    content.AddBundle("ui/panel", named);
    content.AddBundle("ui/common", BundleWriter());
    // Depends on the empty "ui/common", so loading it also has to deal with a second bundle.
    content.AddBundle("ui/main", named, {"ui/common"});
    PublishLocal();
  }
};

TEST_F(LocalLoaderTest, AssetLoadsAnswerThroughTheScriptFunction) {
  // A nil result cannot be seen in a Lua table, so the missing file stores the outcome of a
  // comparison; the wait below then covers the failure as well as the three successes.
  Run(R"(
    answers = {}
    Game.LocalLoader.LoadTextAsync("txt/readme", function(t) answers.text = t end)
    Game.LocalLoader.LoadBytesAsync("txt/blob", function(b) answers.bytes = b end)
    Game.LocalLoader.LoadTextrueAsync("img/icon", function(tex) answers.width = tex.width end)
    Game.LocalLoader.LoadTextAsync("txt/missing", function(t) answers.missing = (t == nil) end)
  )");
  ASSERT_TRUE(UntilLua("answers.text and answers.bytes and answers.width and answers.missing"));
  Run(R"(
    assert(answers.text == "hello scripts")
    assert(#answers.bytes == 4 and answers.bytes:byte(4) == 255)
    assert(answers.width == 3)
  )");
}

TEST_F(LocalLoaderTest, BundleLoadsGiveTheBundleAndTheKey) {
  // `keep` wraps each result in a table, so got.none is truthy even though its bundle is nil, and
  // the wait can end.
  Run(R"(
    got = {}
    local function keep(tag) return function(ab, key) got[tag] = {ab = ab, key = key} end end
    Game.LocalLoader.LoadSingleABAsync("ui/panel", keep("ui"), false)
    Game.LocalLoader.LoadSingleABAsync("sd", "ui/panel", keep("sd"), false)
    Game.LocalLoader.LoadABAsync("ui/main", keep("multi"))
    Game.LocalLoader.LoadABAsync("ui/none", keep("none"))
  )");
  ASSERT_TRUE(UntilLua("got.ui and got.sd and got.multi and got.none"));
  Run(R"(
    assert(got.ui.key == "ui/panel" and #got.ui.ab:GetAllAssetNames() == 2)
    assert(got.sd.ab ~= nil and got.sd.ab ~= got.ui.ab)  -- two buckets, two bundles
    assert(got.multi.key == "ui/main" and got.multi.ab ~= nil)
    assert(got.none.ab == nil and got.none.key == "ui/none")
  )");
}

TEST_F(LocalLoaderTest, AnUnlistedTemplateIsAnsweredBeforeTheCallReturns) {
  // Each step appends to one list. "returned" in second place shows that the callback ran inside
  // LoadPrefabAsync, with no frame in between.
  Run(R"(
    order = {}
    Game.LocalLoader.LoadPrefabAsync("role/ghost", function(go, key) order[#order + 1] = tostring(go) .. ":" .. key end)
    order[#order + 1] = "returned"
  )");
  Run(R"(assert(order[1] == "nil:role/ghost" and order[2] == "returned", table.concat(order, ",")))");
}

TEST_F(LocalLoaderTest, EachScriptFunctionIsReleasedAfterItsOneCall) {
  // Collected before the baseline is taken, so references held by earlier garbage do not count as
  // part of it.
  lua->CollectGarbage();
  const int before = lua->ReferenceCount();
  Run(R"(
    calls = 0
    for i = 1, 5 do Game.LocalLoader.LoadTextAsync("txt/readme", function() calls = calls + 1 end) end
  )");
  ASSERT_TRUE(UntilLua("calls == 5"));
  // Two more frames give a wrongly repeated callback the chance to push the count past 5.
  engine::Player::RunFrames(2);
  EXPECT_EQ(Global<int>("calls"), 5);
  // The five closures can be collected only after the loader has let go of them, so the count
  // returns to the baseline only if each reference was released.
  lua->CollectGarbage();
  EXPECT_EQ(lua->ReferenceCount(), before);
}

TEST_F(LocalLoaderTest, AssetsOutOfABundleMatchByCaseSensitiveNameParts) {
  engine::Handle<engine::AssetBundle> panel = engine::AssetBundle::LoadFromFile(LocalSetting::AssetsPath + "/" +
                                                                              content.RelativePath("ui/panel"));
  ASSERT_TRUE(panel);
  // "small" occurs in one asset name, while "anel" further down occurs in both; there the asset
  // added first is the answer.
  auto* small = dynamic_cast<engine::TextAsset*>(LocalLoader::LoadAsset(panel.get(), "small"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->text(), "small");
  EXPECT_EQ(LocalLoader::LoadAsset(panel.get(), "PANEL"), nullptr);  // only when case is ignored
  auto* first = dynamic_cast<engine::TextAsset*>(LocalLoader::LoadAsset(panel.get(), "anel"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text(), "panel");

  lua->SetGlobal("panel", panel.get());
  // A name without a match gets no call at all, which cannot be waited for. The test waits for the
  // found one, runs two more frames and checks that `none` is still nil.
  Run(R"(
    async = {}
    Game.LocalLoader.LoadAssetAsync(panel, "Panel", function(a) async.found = a.text end)
    Game.LocalLoader.LoadAssetAsync(panel, "nothing", function(a) async.none = true end)
  )");
  ASSERT_TRUE(UntilLua("async.found"));
  engine::Player::RunFrames(2);
  Run(R"(assert(async.found == "panel" and async.none == nil))");
}

TEST_F(LocalLoaderTest, LoadedBundlesAreFoundByNameWithOrWithoutSuffix) {
  // The name given to the writer is what the lookup uses; the files are called a.ab, b.ab and c.ab
  // and share nothing with it.
  BundleWriter a("basis/shaders.ab");
  a.AddText("x", "x");
  a.Write(root.path() / "a.ab");
  BundleWriter b("ui/login");
  b.AddText("y", "y");
  b.Write(root.path() / "b.ab");
  BundleWriter c("basis/shadersextra.ab");
  c.AddText("z", "z");
  c.Write(root.path() / "c.ab");
  // "basis/shadersextra.ab" is opened first on purpose: a search content with a name that merely
  // begins with "basis/shaders" could stop there instead of at the right bundle.
  auto* extra = engine::AssetBundle::LoadFromFile((root.path() / "c.ab").string());
  auto* shaders = engine::AssetBundle::LoadFromFile((root.path() / "a.ab").string());
  auto* login = engine::AssetBundle::LoadFromFile((root.path() / "b.ab").string());
  ASSERT_TRUE(extra && shaders && login);
  EXPECT_EQ(LocalLoader::FindAssetsBundle("shaders"), shaders);  // "basis/" + name, then a suffix
  EXPECT_EQ(LocalLoader::FindAssetsBundle("ui/login"), login);
  // A bare name is tried under "basis/" and not under other folders, so "login" does not reach
  // "ui/login".
  EXPECT_EQ(LocalLoader::FindAssetsBundle("login"), nullptr);
  EXPECT_EQ(LocalLoader::FindAssetsBundle("basis/shadersextra"), extra);
}

TEST_F(LocalLoaderTest, TheTextureRegistryCountsWithoutOwning) {
  auto* a = engine::Object::New<engine::Texture2D>(2, 2);
  auto* b = engine::Object::New<engine::Texture2D>(4, 4);
  lua->SetGlobal("a", a);
  lua->SetGlobal("b", b);
  // A second AddTexture under a taken name returns false and leaves the first texture in place.
  // Releasing `a` twice does not remove it either: it stays findable until ClearAllTexture.
  Run(R"(
    local L = Game.LocalLoader
    assert(L.FindTexture("bg") == nil)
    assert(L.AddTexture("bg", a) == true)
    assert(L.AddTexture("bg", b) == false)
    assert(L.FindTexture("bg") == a)
    L.ReleaseTexture(a); L.ReleaseTexture(a)
    assert(L.FindAndUseTexture("bg") == a)
    L.ClearAllTexture()
    assert(L.FindTexture("bg") == nil)
  )");
  ASSERT_TRUE(LocalLoader::buf.has_value());
  EXPECT_TRUE(a->IsAlive());  // the registry never destroys its textures
  // The count starts at 1 with AddTexture, two releases take it to -1, and FindAndUseTexture
  // brings it to 0. Nothing clamps it at zero.
  LocalLoader::AddTexture("bg", a);
  LocalLoader::ReleaseTexture(a);
  LocalLoader::ReleaseTexture(a);
  EXPECT_EQ(LocalLoader::buf->front().refCount, -1);
  LocalLoader::FindAndUseTexture("bg");
  EXPECT_EQ(LocalLoader::buf->front().refCount, 0);
}

TEST_F(LocalLoaderTest, ResourcesOfTheAppComeFirstThenTheResFolder) {
  auto* builtin = engine::Object::New<engine::TextAsset>("built in");
  engine::Resources::Add("ui/cursor", builtin);
  BundleWriter res;
  res.AddText("icon", "from res");
  res.Write(std::filesystem::path(LocalSetting::streamPath) / "res" / "icon");
  // No frame runs between this script and the asserts, so the answers have to arrive inside the
  // calls. The path that climbs out with "../" gets nil, just like a name that does not exist.
  Run(R"(
    res = {}
    Game.LocalLoader.LoadResources("ui/cursor", function(r) res.cursor = r.text end)
    Game.LocalLoader.LoadResources("icon", function(r) res.icon = r.text end)
    Game.LocalLoader.LoadResources("nothing", function(r) res.nothing = (r == nil) end)
    Game.LocalLoader.LoadResources("../../outside", function(r) res.outside = (r == nil) end)
    Game.LocalLoader.LoadLocal("icon", function(r) res.localIcon = r.text end)
  )");
  Run(R"(
    assert(res.cursor == "built in" and res.icon == "from res" and res.nothing and res.outside)
    assert(res.localIcon == "from res")
  )");
  // The added resource belongs to a registry outside this test object, so it is dropped here to
  // keep it from later tests.
  engine::Resources::Reset();
}

TEST_F(LocalLoaderTest, TheBuiltInIniOfThePackageIsRead) {
  engine::Application::State().streamingAssetsPath = LocalSetting::streamPath;
  LocalLoader::LoadBuildInIni();
  ASSERT_TRUE(LocalLoader::buildin);
  EXPECT_TRUE(LocalLoader::buildin->sections.empty());  // no file: an empty reader
  std::filesystem::create_directories(LocalSetting::streamPath + "/res");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next load reads it.
  std::ofstream(LocalSetting::streamPath + "/res/buildin.ini") << "[pack]\nmain=abb0\n";
  LocalLoader::LoadBuildInIni();
  ASSERT_NE(LocalLoader::buildin->FindSection("pack"), nullptr);
  EXPECT_EQ(*LocalLoader::buildin->FindSection("pack")->GetValue("main"), "abb0");
}

TEST_F(LocalLoaderTest, ClearLuaTemplateDropsTheTemplatePacks) {
  auto& loader = LuaFileLoader::Instance();
  // The loader is one shared instance. It gets a fresh LuaBundle for the call to act on and is
  // reset at the end, so the bundle does not leak into other tests.
  loader.bundle = std::make_shared<LuaBundle>();
  Run("Game.LocalLoader.ClearLuaTemplate()");
  EXPECT_FALSE(loader.bundle->templates.has_value());
  LuaFileLoader::ResetForTests();
}

}  // namespace
