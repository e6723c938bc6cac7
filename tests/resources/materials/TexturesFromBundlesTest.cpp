// Texture arrays filled slice by slice from "texa/" bundles and texture swaps from a bundle of
// replacements, with real bundles answered by the bundle manager on later frames.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/graphics/Texture.h"
#include "framework/atlas/ZTexture.h"
#include "resources/materials/TexSwap.h"
#include "resources/materials/TexSwapPack.h"
#include "resources/materials/Texture2DArrayEx.h"
#include "tests/assets/bundles/BundleFixture.h"

using ZFramework::Data::TexSwap;
using ZRender::Texture2DArrayEx;

namespace {

// The digit in the name is the slot the guid takes in the three-slice array below, where slot 1
// stays empty.
const std::string kG0 = "00000000000000000000000000000a00";
const std::string kG2 = "0123456789abcdef0123456789abcdef";

// Four bytes per pixel, row by row: red is the tag, green the x and blue the y. A copied pixel
// thus tells both its source and its place; tag 22 at (3, 1) reads 22, 3, 1, 255.
std::vector<uint8_t> Pixels(int w, int h, uint8_t tag) {
  std::vector<uint8_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.insert(p.end(), {tag, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 255});
  return p;
}

class TexturesFromBundles : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    for (const std::string& g : {kG0, kG2}) {
      morvane::tools::BundleWriter slice;
      const auto px = Pixels(4, 4, g == kG2 ? 22 : 10);
      slice.AddTexture("texa/" + g, 4, 4, px);
      content.AddBundle("texa/" + g, std::move(slice));
      PutLocal("texa/" + g);
    }
    // The replacements' bundle: its first asset is the pack, which references two textures.
    morvane::tools::BundleWriter pack;
    const auto pa = Pixels(2, 2, 150), pb = Pixels(2, 2, 160);
    const auto ia = pack.AddObject("Texture2D", "a2",
                                   {{"width", 2}, {"height", 2}, {"format", 4}, {"pixels", pack.AddBlob(pa)}});
    const auto ib = pack.AddObject("Texture2D", "b2",
                                   {{"width", 2}, {"height", 2}, {"format", 4}, {"pixels", pack.AddBlob(pb)}});
    // The pack refers to the textures by the indices returned above, so they have to be added
    // first. Only the pack is registered as an asset; the two textures are reached through its
    // references.
    const auto ip = pack.AddObject("TexSwapPack", "pack",
                                   {{"srcs", {morvane::tools::BundleWriter::Ref(ia), morvane::tools::BundleWriter::Ref(ib)}}});
    pack.AddAsset("pack", ip);
    content.AddBundle("swap/pack", std::move(pack));
    PutLocal("swap/pack");
    // The swap itself, over three textures of its own bundle.
    morvane::tools::BundleWriter def;
    morvane::tools::Json refs = morvane::tools::Json::array();
    // The tags run 1, 2, 3 for a, b and c, well apart from the 150 and 160 of the replacements.
    uint8_t tag = 1;
    for (const char* name : {"a", "b", "c"}) {
      const auto px = Pixels(2, 2, tag++);
      refs.push_back(morvane::tools::BundleWriter::Ref(def.AddTexture(name, 2, 2, px)));
    }
    refs.push_back(nullptr);  // an entry without source, and without name below
    // names pairs with srcs by position: a is replaced by a2 and b by b2, while c asks for a name
    // the pack does not hold and keeps its own pixels.
    const auto is = def.AddObject("TexSwap", "swap",
                                  {{"srcs", refs}, {"pack", "swap/pack"}, {"names", {"a2", "b2", "none"}}});
    def.AddAsset("swap", is);
    content.AddBundle("swap/def", std::move(def));
    PutLocal("swap/def");
    morvane::tools::BundleWriter icons;
    for (auto [name, w, h] : {std::tuple{"small", 16, 16}, {"wide", 40, 20}, {"long", 200, 8}}) {
      const auto px = Pixels(w, h, 70);
      icons.AddTexture(name, w, h, px);
    }
    content.AddBundle("ui/icons", std::move(icons));
    PutLocal("ui/icons");
    Publish();
  }

  // Makes a texture that belongs to no bundle, so it stays alive whatever is unloaded during the
  // test.
  static engine::Texture2D* AppTexture(const std::string& name, uint8_t tag) {
    auto* t = engine::Object::New<engine::Texture2D>(2, 2);
    t->setName(name);
    const auto px = Pixels(2, 2, tag);
    t->LoadRawTextureData(px);
    return t;
  }
};

TEST_F(TexturesFromBundles, ASliceIsLoadedOnceAndCopiedIntoItsPlace) {
  auto* arr = engine::Object::New<Texture2DArrayEx>();
  arr->guids = {kG0, "", kG2};
  arr->key = "terrain";
  arr->width = 4;
  arr->high = 4;
  arr->depth = 3;
  arr->MipMap = 1;
  arr->Require(2);
  arr->Require(2);
  arr->Require(1);   // no guid: marked, nothing loaded
  arr->Require(3);   // outside the list: nothing
  arr->Require(-1);
  // One state per guid. Slot 0 was not asked for and stays 0; slot 1 is marked although it has no
  // guid, so it is not looked at again.
  EXPECT_EQ(arr->states, (std::vector<uint8_t>{0, 1, 1}));
  // One load in flight, in the "sd" bucket.
  auto sd = ABManager::FindOrCreateCache("sd");
  ASSERT_EQ(sd->abMissions.size(), 1u);
  EXPECT_EQ(sd->abMissions[0]->key, "texa/" + kG2);
  // A count of 1 shows that the repeated Require(2) did not take a second reference.
  EXPECT_EQ(sd->abMissions[0]->refCount, 1);
  ASSERT_TRUE(FramesUntil([&] { return unloads[BundleName("texa/" + kG2)] == 1; }));
  // The extra frames give a surplus load or unload time to show up before the count is checked
  // again.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(unloads[BundleName("texa/" + kG2)], 1);  // one bundle, auto-unloaded after its answer
  // count is used because operator[] on the map would insert the very entry whose absence is
  // tested.
  EXPECT_EQ(unloads.count(BundleName("texa/" + kG0)), 0u);
  engine::Texture2DArray* tex = arr->texture();
  EXPECT_EQ(tex->name(), "terrain");
  EXPECT_EQ(tex->depth(), 3);
  // Slice 2, x 3, y 1 holds the tag of kG2's bundle and its own coordinates, so the slice went to
  // the right place and was not flipped. Slice 0, not requested, is still zero.
  EXPECT_EQ(tex->GetPixel32(2, 3, 1), (engine::Color32Bytes{22, 3, 1, 255}));
  EXPECT_EQ(tex->GetPixel32(0, 3, 1), (engine::Color32Bytes{}));
  EXPECT_TRUE(engine::Log::Messages(engine::LogType::Error).empty());
}

TEST_F(TexturesFromBundles, AnArrayDestroyedBeforeItsSliceArrivesChangesNothing) {
  auto* arr = engine::Object::New<Texture2DArrayEx>();
  arr->guids = {kG0};
  arr->width = arr->high = 4;
  arr->depth = 1;
  // A handle turns false once its object is destroyed, so it can be tested after the array has
  // gone, where a raw pointer would dangle.
  engine::Handle<engine::Texture2DArray> tex(arr->texture());
  arr->Require(0);
  engine::Object::Destroy(arr);
  // The load is not cancelled with the array: its bundle still arrives and has to be unloaded
  // once, with nothing left to copy into.
  ASSERT_TRUE(FramesUntil([&] { return unloads[BundleName("texa/" + kG0)] == 1; }));
  EXPECT_FALSE(tex);  // the array went with its asset
}

TEST_F(TexturesFromBundles, ASwapShowsTheReplacementsAndOneReleaseRestoresThem) {
  std::vector<morvane::test::Answer> answers;
  ABManager::LoadSingleAsync("swap/def", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return !answers.empty(); }));
  engine::AssetBundle* def = answers[0].bundle.get();
  ASSERT_NE(def, nullptr);
  auto* a = def->LoadAsset<engine::Texture2D>("a");
  auto* b = def->LoadAsset<engine::Texture2D>("b");
  auto* c = def->LoadAsset<engine::Texture2D>("c");
  ASSERT_TRUE(a && b && c);
  // Swapping changes the native texture behind an unchanged Texture2D, so whoever holds the object
  // sees the new pixels. The pointers are noted beforehand to recognise the originals again.
  const auto ownA = a->GetNativeTexturePtr(), ownB = b->GetNativeTexturePtr(), ownC = c->GetNativeTexturePtr();
  // Loading the swap enables it, and enabling requests its bundle.
  auto* swap = def->LoadAsset<TexSwap>("swap");
  ASSERT_NE(swap, nullptr);
  EXPECT_TRUE(swap->_init);
  swap->OnEnable();  // requested once
  // oris receives its value when the replacements are in place, which makes it the sign that the
  // swap is done.
  ASSERT_TRUE(FramesUntil([&] { return swap->oris.has_value(); }));
  EXPECT_EQ(Count("swap/pack"), 1);
  EXPECT_EQ(a->GetPixel32(0, 0).r, 150);
  EXPECT_EQ(b->GetPixel32(1, 1), (engine::Color32Bytes{160, 1, 1, 255}));
  EXPECT_EQ(c->GetPixel32(0, 0).r, 3);
  EXPECT_EQ(c->GetNativeTexturePtr(), ownC);
  // One entry per source: the original pointer where a texture was swapped, and 0 for c, which
  // found no replacement, and for the empty source. The 0 entries have nothing to restore.
  EXPECT_EQ(*swap->oris, (std::vector<std::intptr_t>{ownA, ownB, 0, 0}));

  // Destroy takes effect during the next frame, hence the Frame before the checks.
  engine::Object::Destroy(swap);
  Frame();
  EXPECT_EQ(a->GetNativeTexturePtr(), ownA);
  EXPECT_EQ(a->GetPixel32(0, 0).r, 1);
  EXPECT_EQ(b->GetPixel32(0, 0).r, 2);
  EXPECT_FALSE(Stored("swap/pack"));
  EXPECT_EQ(unloads[BundleName("swap/pack")], 1);
  // The bundle is unloaded together with its objects, so the replacement textures go too; a and b
  // must have their own native textures back by then.
  EXPECT_EQ(unloadsWithObjects[BundleName("swap/pack")], 1);
}

TEST_F(TexturesFromBundles, ASwapDestroyedBeforeItsBundleArrivesReleasesItOnArrival) {
  auto* a = AppTexture("a", 1);
  const auto ownA = a->GetNativeTexturePtr();
  auto* swap = engine::Object::New<TexSwap>();
  swap->srcs = {a};
  swap->pack = "swap/pack";
  swap->names = {"a2"};
  // Called by hand once the fields are filled, because it requests the bundle that pack names.
  swap->OnEnable();
  engine::Object::DestroyImmediate(swap);
  // Destroying the swap cannot drop a bundle that is still loading. The entry stays until the load
  // is answered and is released then, without touching the texture.
  EXPECT_TRUE(Stored("swap/pack"));  // still loading
  ASSERT_TRUE(FramesUntil([&] { return !Stored("swap/pack"); }));
  EXPECT_EQ(unloads[BundleName("swap/pack")], 1);
  EXPECT_EQ(a->GetNativeTexturePtr(), ownA);
  EXPECT_EQ(a->GetPixel32(0, 0).r, 1);
}

TEST_F(TexturesFromBundles, BundleTexturesPackIntoARuntimeAtlas) {
  using morvane::Framework::ZSprite;
  using morvane::Framework::ZTexture;
  // Sprite names are registered in static tables, so they are emptied before and after the test to
  // keep entries from leaking into others.
  ZTexture::ResetRegistries();
  std::vector<morvane::test::Answer> answers;
  ABManager::LoadSingleAsync("ui/icons", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return !answers.empty(); }));
  engine::AssetBundle* bundle = answers[0].bundle.get();
  ASSERT_NE(bundle, nullptr);
  ZTexture* atlas = ZTexture::New(128, 16, engine::TextureFormat::RGBA32);
  ZSprite* small = nullptr;
  ZSprite* wide = nullptr;
  ZSprite* tooLong = nullptr;
  ASSERT_TRUE(atlas->Insert(bundle->LoadAsset<engine::Texture2D>("small"), 0, "icons/small", small));
  EXPECT_EQ(small->rect, engine::Rect(0, 0, 16, 16));
  auto* wideTex = bundle->LoadAsset<engine::Texture2D>("wide");
  ASSERT_TRUE(atlas->Insert(wideTex, 0, "icons/wide", wide));
  // Cells are 16 pixels wide: 40 pixels need three and the slot takes four, 20 need two. The slot
  // is 64 pixels wide and starts at x 64, while the sprite's rect keeps the texture's own size.
  EXPECT_EQ(wide->rect, engine::Rect(64, 0, 40, 20));  // a 4 x 2 slot
  // Reads the atlas with the slot's offset of 64 and compares all 40 x 20 pixels with the source,
  // so a shifted or flipped copy fails.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(atlas->MainTexture()->GetPixel32(64 + x, y), wideTex->GetPixel32(x, y));
  // At 200 pixels the texture is wider than the 128-pixel atlas, so Insert refuses it.
  EXPECT_FALSE(atlas->Insert(bundle->LoadAsset<engine::Texture2D>("long"), 0, "icons/long", tooLong));
  // The atlas keeps its own copy: the bundle can go with its textures.
  ABManager::UnloadS("ui/icons", true);
  engine::Player::Frame();
  // Read after the source textures are gone: the first pixel of the wide sprite still has its tag.
  EXPECT_EQ(atlas->MainTexture()->GetPixel32(64, 0).r, 70);
  ZSprite* found = nullptr;
  EXPECT_TRUE(ZTexture::QuerySprite(std::string("icons/wide"), found));
  ZTexture::ResetRegistries();
}

}  // namespace
