/*
 * Checks asset bundles from the written bytes to live objects. BundleWriter builds the input,
 * AssetBundle loads it from memory or disk, and assets are made from its records and looked up by
 * name and type. The tests then follow those objects through unloading, instantiation from
 * templates and references between bundles. Later ones feed in damaged containers and bad records,
 * where a damaged container refuses the whole bundle and a bad record costs one asset. Bundles,
 * resources, player and content types are process-wide state, which the fixture resets;
 * asynchronous loads and deferred destruction need Player::Frame to advance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/ContentTypes.h"
#include "engine/content/Instantiate.h"
#include "engine/content/Resources.h"
#include "engine/content/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderVariantCollection.h"
#include "engine/graphics/Texture.h"
#include "tests/support/TempDir.h"
#include "tools/content/BundleWriter.h"

using namespace engine;
using morvane::tools::BundleWriter;
using morvane::tools::Json;

namespace {

// A component a template can carry: a texture from outside the template, a partner inside it.
class Spinner : public Behaviour {
 public:
  int speed = 0;
  Handle<Texture2D> texture;
  Handle<Spinner> partner;
  // Tells templates from live objects: it stays 0 on a template and becomes 1 on an instantiated
  // copy.
  int awakeCount = 0;
  void Awake() override { ++awakeCount; }
};

// Makes "Spinner" known to the bundle reader. Creating the component and filling it are separate
// steps. References go through the read context, and a record without "texture" or "partner"
// leaves that handle empty.
void RegisterSpinner() {
  content::ContentType t;
  t.name = "Spinner";
  t.isComponent = true;
  t.make = [](GameObject* owner) -> Object* { return owner->AddComponent<Spinner>(); };
  t.fill = [](Object& o, const content::Fields& f, content::ReadContext& ctx) {
    // The cast is valid because make, registered under the same name, creates a Spinner.
    auto& s = static_cast<Spinner&>(o);
    s.speed = static_cast<int>(f.Int("speed"));
    if (auto* v = f.Find("texture")) s.texture = ctx.ResolveAs<Texture2D>(*v);
    if (auto* v = f.Find("partner")) s.partner = ctx.ResolveAs<Spinner>(*v);
  };
  content::ContentTypes::Register(std::move(t));
}

class AssetBundleTest : public ::testing::Test {
 protected:
  // Bundles left by an earlier test would break the exact checks on the list of loaded bundles, so
  // the state is cleared here too, before Spinner is registered.
  void SetUp() override {
    Player::Reset();
    Log::Reset();
    AssetBundle::Reset();
    RegisterSpinner();
  }
  void TearDown() override {
    AssetBundle::Reset();
    Resources::Reset();
    Player::Reset();
    // The type table outlives the fixture, so the test component is taken out again by name.
    content::ContentTypes::Unregister("Spinner");
  }

  // A bundle with one of each engine kind, plus a texture and a text of the same short name.
  static BundleWriter Sample() {
    // The order of the additions is part of the contract: the asset names and LoadAllAssets follow
    // it, and a test expects the texture at index 2.
    BundleWriter w("basis/sample.ab");
    w.AddText("assets/txt/readme.txt", "hello");
    const uint8_t raw[] = {0, 1, 2, 255};
    w.AddBytes("assets/data/blob.bytes", raw);
    // Two pixels of four bytes each, so pixel (1, 0) is 50, 60, 70, 80.
    const uint8_t px[] = {10, 20, 30, 40, 50, 60, 70, 80};
    w.AddTexture("assets/img/icon.png", 2, 1, px);
    w.AddText("assets/img/icon.txt", "not a texture");
    w.AddShader("assets/shaders/lit.shader", "Game/Lit", {{"Forward", {{"LightMode", "UniversalForward"}}}});
    w.AddFont("assets/fonts/main.ttf", {"Main Sans"});
    return w;
  }
};

TEST_F(AssetBundleTest, AssetsByNameTypeAndOrder) {
  AssetBundle* b = AssetBundle::LoadFromMemory(Sample().Bytes());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bundleName(), "basis/sample.ab");
  EXPECT_EQ(b->GetAllAssetNames(),
            (std::vector<std::string>{"assets/txt/readme.txt", "assets/data/blob.bytes", "assets/img/icon.png",
                                      "assets/img/icon.txt", "assets/shaders/lit.shader", "assets/fonts/main.ttf"}));

  // The first load creates the object. The lookups below compare pointers, which shows that one
  // asset gives one object whichever form of its name is used.
  auto* text = b->LoadAsset<TextAsset>("assets/txt/readme.txt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "hello");
  // Short, extension-less and case-folded names find the same object.
  EXPECT_EQ(b->LoadAsset("README"), text);
  EXPECT_EQ(b->LoadAsset("readme.txt"), text);
  EXPECT_EQ(b->LoadAsset("Assets/TXT/Readme.txt"), text);
  EXPECT_EQ(b->LoadAsset("missing"), nullptr);
  EXPECT_FALSE(b->Contains("missing"));

  // The zero and the 255 show that binary content is neither cut at a zero byte nor treated as
  // text.
  EXPECT_EQ(b->LoadAsset<TextAsset>("blob")->bytes(), (std::vector<uint8_t>{0, 1, 2, 255}));
  // "icon" names a texture and a text; the type picks.
  auto* tex = b->LoadAsset<Texture2D>("icon");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 2);
  EXPECT_EQ(tex->GetPixel32(1, 0), (Color32Bytes{50, 60, 70, 80}));
  EXPECT_EQ(b->LoadAsset<TextAsset>("icon")->text(), "not a texture");

  auto* shader = b->LoadAsset<Shader>("lit");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->name(), "Game/Lit");
  EXPECT_EQ(shader->FindPassTagValue(0, "LightMode"), "UniversalForward");
  // A loaded shader can also be found by its own name, which differs from its asset path.
  EXPECT_EQ(Shader::Find("Game/Lit"), shader);
  EXPECT_EQ(b->LoadAsset<Font>("main")->fontNames(), std::vector<std::string>{"Main Sans"});

  auto all = b->LoadAllAssets();
  ASSERT_EQ(all.size(), 6u);
  // Assets that were loaded before are returned again rather than made anew.
  EXPECT_EQ(all[0], text);
  EXPECT_EQ(all[2], tex);
  // Readme, blob and icon.txt are text assets; the texture, the shader and the font are filtered
  // out.
  EXPECT_EQ(b->LoadAllAssets<TextAsset>().size(), 3u);
}

TEST_F(AssetBundleTest, AsyncLoadsCompleteOnALaterFrame) {
  morvane::test::TempDir dir;
  Sample().Write(dir / "sample.ab");
  // The request stays open until the next frame, even for a small local file. That leaves the
  // caller time to attach a callback, and the bundle is not listed as loaded before then.
  auto req = AssetBundle::LoadFromFileAsync((dir / "sample.ab").string());
  int called = 0;
  req->AddCompleted([&](AsyncOperation&) { ++called; });
  EXPECT_FALSE(req->isDone());
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  Player::Frame();
  ASSERT_TRUE(req->isDone());
  EXPECT_EQ(called, 1);
  AssetBundle* b = req->assetBundle();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), std::vector<AssetBundle*>{b});

  auto assetReq = b->LoadAssetAsync<Texture2D>("icon");
  EXPECT_FALSE(assetReq->isDone());
  Player::Frame();
  ASSERT_TRUE(assetReq->isDone());
  // The asynchronous and the plain load share their objects: the same pointer comes back.
  EXPECT_EQ(assetReq->asset(), b->LoadAsset<Texture2D>("icon"));

  // A missing file completes too, with no bundle and an error in the log.
  auto missing = AssetBundle::LoadFromFileAsync((dir / "none.ab").string());
  Player::Frame();
  EXPECT_TRUE(missing->isDone());
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_TRUE(Log::Contains("none.ab"));
}

TEST_F(AssetBundleTest, UnloadWithAndWithoutObjects) {
  std::map<std::string, int> unloads;
  // Counts unloads by bundle name. Both bundles below have the same name, so they add to one
  // entry.
  AssetBundle::AddUnloadListener([&](const AssetBundle& b, bool) { ++unloads[b.bundleName()]; });
  const auto bytes = Sample().Bytes();

  AssetBundle* keep = AssetBundle::LoadFromMemory(bytes);
  // A handle turns false when its object is destroyed. A raw pointer could not show that, which is
  // why the tests on lifetime use handles.
  Handle<TextAsset> kept = keep->LoadAsset<TextAsset>("readme");
  keep->Unload(false);
  EXPECT_TRUE(kept);  // objects already taken stay valid
  EXPECT_EQ(kept->text(), "hello");
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

  AssetBundle* drop = AssetBundle::LoadFromMemory(bytes);
  Handle<TextAsset> dropped = drop->LoadAsset<TextAsset>("readme");
  Handle<AssetBundle> dropHandle = drop;
  drop->Unload(true);
  EXPECT_FALSE(dropped);
  // Reading the bundle after Unload(true) works here because its own object lives until the frame
  // ends. Loading from it gives null instead of making new objects.
  EXPECT_TRUE(drop->isUnloaded());
  EXPECT_EQ(drop->LoadAsset("readme"), nullptr);
  drop->Unload(true);  // a second unload changes nothing
  EXPECT_TRUE(Log::Contains("already unloaded"));
  Player::Frame();
  EXPECT_FALSE(dropHandle);  // the bundle object itself goes at the end of the frame
  // One unload for each bundle. The repeated call on the second bundle logged a message but did
  // not reach the listener.
  EXPECT_EQ(unloads["basis/sample.ab"], 2);
}

TEST_F(AssetBundleTest, SameFileTwiceGivesIndependentBundles) {
  morvane::test::TempDir dir;
  Sample().Write(dir / "sample.ab");
  AssetBundle* a = AssetBundle::LoadFromFile((dir / "sample.ab").string());
  AssetBundle* b = AssetBundle::LoadFromFile((dir / "sample.ab").string());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Loading a path twice does not return the bundle that is already open. Each one makes its own
  // objects, so unloading the first leaves those of the second alive.
  EXPECT_NE(a, b);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);
  Handle<Object> fromB = b->LoadAsset("readme");
  EXPECT_NE(a->LoadAsset("readme"), fromB.get());
  a->Unload(true);
  EXPECT_TRUE(fromB);
  // Both bundles share the name, and the lookup passes over the unloaded one.
  EXPECT_EQ(AssetBundle::FindLoaded("basis/sample.ab"), b);
}

TEST_F(AssetBundleTest, TemplatesStayOutOfScenesAndInstantiateFromTheirRecords) {
  BundleWriter w("role/hero.ab");
  const uint8_t px[] = {1, 2, 3, 4};
  // The writer returns record indices. Ref turns such an index into a reference inside the same
  // bundle, and AddChild and AddComponent take the index of the game object they extend.
  std::size_t tex = w.AddTexture("assets/role/skin.png", 1, 1, px);
  std::size_t root = w.AddGameObject("Hero", true, 5, "Player");
  std::size_t weapon = w.AddGameObject("Weapon", false);
  w.AddChild(root, weapon);
  std::size_t s1 = w.AddComponent(root, "Spinner", {{"speed", 3}, {"texture", BundleWriter::Ref(tex)}});
  // The weapon points back at the component on its parent. Copying has to redirect this reference,
  // unlike the texture, which lies outside the hierarchy.
  w.AddComponent(weapon, "Spinner", {{"speed", 7}, {"partner", BundleWriter::Ref(s1)}});
  // A component of unknown type is logged and left out, and the rest of the hierarchy still loads.
  w.AddComponent(weapon, "NoSuchComponent", {});
  w.AddAsset("assets/role/hero.prefab", root);

  AssetBundle* b = AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(b, nullptr);
  auto* hero = b->LoadAsset<GameObject>("hero");
  ASSERT_NE(hero, nullptr);
  // The object handed out by the bundle is a template: inactive in the hierarchy although written
  // as active, absent from the scene's roots and never woken.
  EXPECT_TRUE(IsTemplate(hero));
  EXPECT_FALSE(hero->activeInHierarchy());
  EXPECT_TRUE(SceneManager::GetRootGameObjects(SceneManager::GetActiveScene()).empty());
  auto* templSpinner = hero->GetComponent<Spinner>();
  ASSERT_NE(templSpinner, nullptr);
  EXPECT_EQ(templSpinner->awakeCount, 0);  // templates never wake
  EXPECT_TRUE(Log::Contains("NoSuchComponent"));

  // The copy behaves like a normal scene object: it takes active state, layer and tag from the
  // record, and its components wake once.
  GameObject* copy = Instantiate(hero);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->layer(), 5);
  EXPECT_EQ(copy->tag(), "Player");
  EXPECT_FALSE(IsTemplate(copy));
  auto* spinner = copy->GetComponent<Spinner>();
  ASSERT_NE(spinner, nullptr);
  EXPECT_NE(spinner, templSpinner);
  EXPECT_EQ(spinner->awakeCount, 1);
  EXPECT_EQ(spinner->speed, 3);
  EXPECT_EQ(spinner->texture.get(), b->LoadAsset<Texture2D>("skin"));  // outside the template: shared
  Transform* weaponCopy = copy->transform()->Find("Weapon");
  ASSERT_NE(weaponCopy, nullptr);
  EXPECT_FALSE(weaponCopy->gameObject()->activeSelf());
  // A partner that still pointed to the template's Spinner would tie the live copy to an object
  // that never wakes.
  EXPECT_EQ(weaponCopy->gameObject()->GetComponent<Spinner>()->partner.get(), spinner);  // inside: the copy's

  // After an unload that keeps objects the template still instantiates; an unload with objects
  // takes the template (not the copies) away.
  b->Unload(false);
  // The template keeps what it needs for copying after its bundle is gone, and both copies share
  // one texture object.
  GameObject* second = Instantiate(hero);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetComponent<Spinner>()->texture.get(), spinner->texture.get());
  Handle<GameObject> templ = hero;
  // Destroys the template directly. The copies are separate objects and do not depend on its
  // lifetime.
  Object::DestroyImmediate(hero);
  EXPECT_FALSE(templ);
  EXPECT_TRUE(copy->IsAlive());
}

TEST_F(AssetBundleTest, ReferencesIntoAnotherLoadedBundle) {
  BundleWriter shaders("basis/shaders.ab");
  shaders.AddShader("assets/shaders/lit.shader", "Game/Lit");
  BundleWriter mats("basis/collection.ab");
  // The variant names its shader by bundle and asset name, so the reference can be written without
  // the other bundle at hand.
  std::size_t c = mats.AddObject(
      "ShaderVariantCollection", "warm",
      {{"variants", Json::array({{{"shader", BundleWriter::ExternalRef("basis/shaders.ab", "lit")},
                                  {"passType", 4},
                                  {"keywords", {"FOG"}}}})}});
  mats.AddAsset("assets/warm.shadervariants", c);

  AssetBundle* m = AssetBundle::LoadFromMemory(mats.Bytes());
  // Without the other bundle the reference is missing and the variant is not added.
  auto* lonely = m->LoadAsset<ShaderVariantCollection>("warm");
  ASSERT_NE(lonely, nullptr);
  // A reference that cannot be resolved costs that one variant, not the collection: the asset
  // loads with 0 variants.
  EXPECT_EQ(lonely->variantCount(), 0);
  m->Unload(true);

  // The shader bundle must be loaded before the collection is made. The collection is also loaded
  // afresh, because the earlier object had already been built without its shader.
  AssetBundle::LoadFromMemory(shaders.Bytes());
  m = AssetBundle::LoadFromMemory(mats.Bytes());
  auto* warm = m->LoadAsset<ShaderVariantCollection>("warm");
  ASSERT_NE(warm, nullptr);
  EXPECT_EQ(warm->variantCount(), 1);
}

TEST_F(AssetBundleTest, BuiltInResources) {
  morvane::test::TempDir dir;
  BundleWriter res("resources");
  res.AddText("Lan.bytes", "[region]\n");
  res.Write(dir / "resources.ab");
  // Mounting makes the bundle's assets available by name through Resources, so "Lan.bytes" is
  // found as "Lan".
  ASSERT_TRUE(Resources::Mount((dir / "resources.ab").string()));
  auto* lan = Resources::Load<TextAsset>("Lan");
  ASSERT_NE(lan, nullptr);
  EXPECT_EQ(lan->text(), "[region]\n");
  auto* mine = Object::New<TextAsset>("x");
  // Objects made at run time can be added under a path and are then found like mounted ones.
  Resources::Add("ui/x", mine);
  EXPECT_EQ(Resources::Load("ui/x"), mine);
  EXPECT_EQ(Resources::Load("none"), nullptr);
  // A file that is not there makes Mount return false.
  EXPECT_FALSE(Resources::Mount((dir / "missing.ab").string()));
  // Resource bundles are not among the loaded bundles.
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

// Malformed bundles: refused with an error, never read out of bounds.
struct Malformed {
  const char* what;
  // A plain function pointer is enough, since the lambdas in the table capture nothing. Each
  // damaged file is built when its case runs.
  std::vector<uint8_t> (*make)();
};

// The smallest valid bundle used here. Cases that alter one byte or cut the end start from it.
std::vector<uint8_t> Good() {
  BundleWriter w("x");
  w.AddText("a.txt", "abc");
  return w.Bytes();
}

// Wraps a document in a header with matching lengths, followed by zero bytes as payload. The
// container itself is then well formed, and a refusal must come from the document's content.
std::vector<uint8_t> WithDoc(const Json& doc, std::size_t payload = 0) {
  auto cbor = Json::to_cbor(doc);
  auto out = content::MakeBundleHeader(cbor.size(), payload);
  out.insert(out.end(), cbor.begin(), cbor.end());
  out.insert(out.end(), payload, uint8_t{0});
  return out;
}

// A CBOR map written entry by entry, so that a key can be given twice or not be text.
std::vector<uint8_t> RawMap(const std::vector<std::pair<Json, Json>>& entries, std::size_t payload = 0) {
  // In CBOR, 0xa0 plus the count starts a map, so six entries give 0xa6. This short form holds up
  // to 23 entries; more would need a different header. A Json object could not be used instead, as
  // it keeps one value per key.
  std::vector<uint8_t> cbor{static_cast<uint8_t>(0xa0 + entries.size())};
  for (const auto& [key, value] : entries) {
    for (const Json* part : {&key, &value}) {
      auto bytes = Json::to_cbor(*part);
      cbor.insert(cbor.end(), bytes.begin(), bytes.end());
    }
  }
  auto out = content::MakeBundleHeader(cbor.size(), payload);
  out.insert(out.end(), cbor.begin(), cbor.end());
  out.insert(out.end(), payload, uint8_t{0});
  return out;
}

const Malformed kMalformed[] = {
    {"empty", [] { return std::vector<uint8_t>{}; }},
    {"short header", [] { auto b = Good(); return std::vector<uint8_t>(b.begin(), b.begin() + 10); }},
    {"bad magic", [] { auto b = Good(); b[0] = 'X'; return b; }},
    {"unknown version", [] { auto b = Good(); b[4] = 9; return b; }},
    {"truncated document", [] { auto b = Good(); return std::vector<uint8_t>(b.begin(), b.end() - 3); }},
    {"huge payload length", [] { auto b = Good(); b[23] = 0x7f; return b; }},
    {"deep nesting", [] {
       // 0x81 opens an array with one element and 0xf6 is null, so this is valid CBOR nested 200
       // levels deep. It tests the depth limit, not the syntax.
       std::vector<uint8_t> cbor(200, 0x81);
       cbor.push_back(0xf6);
       auto out = content::MakeBundleHeader(cbor.size(), 0);
       out.insert(out.end(), cbor.begin(), cbor.end());
       return out;
     }},
    {"array count beyond data", [] {
       // 0x9b announces an array whose count fills the next eight bytes, here 2^64 - 1, and no
       // element follows. Reserving memory from such a count would fail before the end of the data
       // is noticed.
       std::vector<uint8_t> cbor = {0x9b, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
       auto out = content::MakeBundleHeader(cbor.size(), 0);
       out.insert(out.end(), cbor.begin(), cbor.end());
       return out;
     }},
    {"not a map", [] { return WithDoc(Json::array({1, 2})); }},
    {"asset index out of range", [] {
       return WithDoc({{"objects", Json::array()}, {"assets", {{{"name", "a"}, {"object", 3}}}}});
     }},
    {"object without type", [] { return WithDoc({{"objects", {{{"name", "a"}}}}}); }},
    {"map key that is not text", [] { return RawMap({{"objects", Json::array()}, {7, "seven"}}); }},
    {"last of two asset lists is bad", [] {
       // The first asset list is valid and the second has index -1. A check that looked at the
       // first list alone would accept the file.
       return RawMap({{"objects", {{{"type", "TextAsset"}}}},
                      {"assets", {{{"name", "a"}, {"object", 0}}}},
                      {"assets", {{{"name", "a"}, {"object", -1}}}}});
     }},
    {"object fields not a map", [] { return WithDoc({{"objects", {{{"type", "TextAsset"}, {"fields", 3}}}}}); }},
};

TEST_F(AssetBundleTest, MalformedBundlesAreRefused) {
  for (const auto& c : kMalformed) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the count below means exactly one error per refused file.
    Log::Clear();
    EXPECT_EQ(AssetBundle::LoadFromMemory(c.make()), nullptr);
    EXPECT_EQ(Log::Count(LogType::Error), 1u);
  }
}

TEST_F(AssetBundleTest, AKeyGivenTwiceCountsWithItsLastValueAtLoadAndOnFirstUse) {
  // The load checks the records without building the document; the document built when the
  // first object is made must be the one that was checked.
  const Json first = Json::array({{{"type", "TextAsset"}, {"name", "old"}, {"fields", {{"text", "old"}}}}});
  // The repeated keys are chosen so that mixing them up shows. The first object list has one
  // record and the second has two.
  const Json second = Json::array({{{"type", "TextAsset"}, {"name", "x"}, {"fields", {{"text", "x"}}}},
                                   {{"type", "TextAsset"}, {"name", "new"}, {"fields", {{"text", "new"}}}}});
  // Index 7 in the first asset list fits neither object list. It is tolerated because a later list
  // replaces it, and index 1 then picks the record "new".
  AssetBundle* b = AssetBundle::LoadFromMemory(RawMap({{"name", "first"},
                                                       {"objects", first},
                                                       {"assets", {{{"name", "a"}, {"object", 7}}}},
                                                       {"name", "second"},
                                                       {"objects", second},
                                                       {"assets", {{{"name", "a"}, {"object", 1}}}}}));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bundleName(), "second");
  // The count is read before any asset is made, so it reflects the check at load. The text read
  // below comes from the document built later, and both must go by the last values.
  EXPECT_EQ(b->data().objectCount(), 2u);
  EXPECT_EQ(b->GetAllAssetNames(), std::vector<std::string>{"a"});
  auto* text = b->LoadAsset<TextAsset>("a");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "new");
  b->Unload(true);
}

TEST_F(AssetBundleTest, LoadingAFileIfPresentTellsAMissingFileFromABadOne) {
  morvane::test::TempDir dir;
  Sample().Write(dir / "sample.ab");
  // A folder with a bundle's name is treated like a missing file: no bundle and no error.
  std::filesystem::create_directories(dir / "folder.ab");
  { std::ofstream(dir / "bad.ab") << "not a bundle"; }
  struct Case {
    const char* file;
    bool loads;
    bool missing;
    std::size_t errors;
  };
  for (const Case& c : {Case{"sample.ab", true, false, 0}, Case{"none.ab", false, true, 0},
                        Case{"folder.ab", false, true, 0}, Case{"bad.ab", false, false, 1}}) {
    SCOPED_TRACE(c.file);
    Log::Clear();
    // Starts as the opposite of the expected answer, so the check passes only if the call really
    // writes the flag.
    bool missing = !c.missing;
    AssetBundle* b = AssetBundle::LoadFromFileIfPresent((dir / c.file).string(), missing);
    EXPECT_EQ(b != nullptr, c.loads);
    EXPECT_EQ(missing, c.missing);
    EXPECT_EQ(Log::Count(LogType::Error), c.errors);
    if (b) b->Unload(true);
  }
}

TEST_F(AssetBundleTest, MalformedRecordsGiveNullAssets) {
  // Well-formed container, bad records: each asset fails alone, the bundle stays usable.
  Json objects = Json::array({
      {{"type", "TextAsset"}, {"name", "ok"}, {"fields", {{"text", "fine"}}}},
      {{"type", "TextAsset"}, {"name", "blob"}, {"fields", {{"bytes", {{"$blob", {4, 100}}}}}}},
      {{"type", "Texture2D"}, {"name", "tex"}, {"fields", {{"width", 4}, {"height", 4}, {"pixels", {{"$blob", {0, 8}}}}}}},
      {{"type", "Unknown"}, {"name", "u"}},
      {{"type", "GameObject"}, {"name", "loop"}, {"fields", {{"children", {{{"$ref", 4}}}}}}},
      {{"type", "TextAsset"}, {"name", "wrongkind"}, {"fields", {{"text", 5}}}},
  });
  Json assets = Json::array();
  // Each asset takes the name of its record and points to it by position, so the list above can be
  // read as name and fault.
  for (int i = 0; i < 6; ++i) assets.push_back({{"name", objects[i]["name"]}, {"object", i}});
  // The payload has 16 bytes. "blob" asks for 100 bytes from offset 4 and runs past it. "tex"
  // stays inside with 8 bytes, but 4 x 4 pixels at four bytes each need 64. "loop" is record 4 and
  // lists itself as its child. These faults appear when the asset is made, so the bundle itself
  // still loads.
  AssetBundle* b = AssetBundle::LoadFromMemory(WithDoc({{"objects", objects}, {"assets", assets}}, 16));
  ASSERT_NE(b, nullptr);
  for (const char* name : {"blob", "tex", "u", "loop", "wrongkind"}) {
    SCOPED_TRACE(name);
    Log::Clear();
    EXPECT_EQ(b->LoadAsset(name), nullptr);
    EXPECT_GE(Log::Count(LogType::Error), 1u);
  }
  // A good record still loads after five failures in the same bundle.
  EXPECT_EQ(b->LoadAsset<TextAsset>("ok")->text(), "fine");
}

TEST_F(AssetBundleTest, GameObjectsKeepTheirLocalPoseAndABadPoseFailsTheTemplate) {
  BundleWriter w("basis/posed.ab");
  const std::size_t root = w.AddGameObject("root");
  const std::size_t child = w.AddGameObject("child");
  w.AddChild(root, child);
  const Quaternion turn = Quaternion::Euler(0, 90, 0);
  w.SetLocalPose(root, {1, 2, 3});
  // The rotation is passed as plain x, y, z, w numbers, followed by the scale. The root sets a
  // position alone and keeps its default rotation and scale.
  w.SetLocalPose(child, {0, 0, 2}, {turn.x, turn.y, turn.z, turn.w}, {2, 2, 2});
  w.AddAsset("assets/posed.prefab", root);
  const std::size_t bad = w.AddGameObject("bad");
  // Writes the field directly, with two numbers where three are needed, which SetLocalPose would
  // not let through.
  w.Fields(bad)["localPosition"] = Json::array({1, 2});
  w.AddAsset("assets/bad.prefab", bad);
  AssetBundle* b = AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(b, nullptr);
  GameObject* copy = Instantiate(b->LoadAsset<GameObject>("posed"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform()->localPosition(), Vector3(1, 2, 3));
  Transform* c = copy->transform()->Find("child");
  ASSERT_NE(c, nullptr);
  // The root is neither turned nor scaled, so the offsets add up: (1, 2, 3) + (0, 0, 2) = (1, 2,
  // 5).
  const Vector3 p = c->position();  // the child's pose is in its parent's space
  EXPECT_NEAR(p.x, 1, 1e-5f);
  EXPECT_NEAR(p.z, 5, 1e-5f);
  EXPECT_NEAR(c->eulerAngles().y, 90, 1e-3f);
  EXPECT_EQ(c->localScale(), Vector3(2, 2, 2));
  Log::Clear();
  // A bad pose fails the whole template instead of falling back to a default position, and the log
  // names the field. The other template in the same bundle was not affected.
  EXPECT_EQ(b->LoadAsset("bad"), nullptr);
  EXPECT_TRUE(Log::Contains("game object localPosition"));
}

}  // namespace
