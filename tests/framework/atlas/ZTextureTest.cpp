// Atlases: packing real textures, sprite sheets written by the content tools, and the
// registries that find sprites.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/graphics/Texture.h"
#include "framework/atlas/ZTexture.h"
#include "framework/data/DataError.h"
#include "tools/content/SpriteSheetWriter.h"

using namespace morvane::Framework;
using engine::Object;
using engine::Texture2D;

namespace {

class Atlas : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    ZTexture::ResetRegistries();
  }
  void TearDown() override {
    ZTexture::ResetRegistries();
    engine::Player::Reset();
    engine::Log::Reset();
  }
  static Texture2D* Pattern(int w, int h, uint8_t tag) {
    auto* t = Object::New<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t->SetPixel32(x, y, {tag, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 255});
    return t;
  }
  static morvane::tools::SpriteSheet Sheet() {
    morvane::tools::SpriteSheet sheet;
    sheet.guid = "0123abcd";
    sheet.cellX = 16;
    sheet.cellY = 8;
    morvane::tools::SheetSprite a;
    a.name = "sword";
    a.guidLow = 0x1111;
    a.guidHigh = -2;
    a.rect[0] = 4, a.rect[1] = 8, a.rect[2] = 32, a.rect[3] = 16;
    a.border[2] = 3;
    a.pivot[0] = 0.5f;
    morvane::tools::SheetSprite b = a;
    b.name = "shield";
    b.guidLow = 0x2222;
    morvane::tools::SheetSprite dup = a;  // a repeated name and guid: the first entries stay
    dup.rect[0] = 99;
    sheet.sprites = {a, b, dup};
    return sheet;
  }
};

TEST_F(Atlas, InsertPacksTexturesIntoCellSlotsWithTheirPixels) {
  ZTexture* atlas = ZTexture::New(128, 16, engine::TextureFormat::RGBA32);
  ASSERT_EQ(atlas->space->warp, 1);
  ZSprite* first = nullptr;
  ZSprite* second = nullptr;
  ZSprite* none = nullptr;
  ASSERT_TRUE(atlas->Insert(Pattern(16, 16, 1), 0, "ui/a", first));
  EXPECT_EQ(first->rect, engine::Rect(0, 0, 16, 16));
  auto* wide = Pattern(40, 20, 2);
  ASSERT_TRUE(atlas->Insert(wide, 1, "ui/b", second));
  // 3 x 2 cells round to a 4 x 2 slot at cell (4, 0); the rectangle is trimmed by one pixel.
  EXPECT_EQ(second->rect, engine::Rect(65, 1, 38, 18));
  EXPECT_EQ(second->pivot, engine::Vector2(19, 9));
  EXPECT_EQ(second->ID, 0);
  EXPECT_EQ(atlas->space->Space(), 64 - 1 - 8);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(atlas->MainTexture()->GetPixel32(64 + x, y), wide->GetPixel32(x, y));
  EXPECT_EQ(atlas->MainTexture()->GetPixel32(104, 0), (engine::Color32Bytes{}));
  EXPECT_FALSE(atlas->Insert(Pattern(200, 8, 3), 0, "ui/c", none));
  EXPECT_EQ(none, nullptr);
  ZSprite* found = nullptr;
  EXPECT_TRUE(ZTexture::QuerySprite(std::string("ui/b"), found));
  EXPECT_EQ(found, second);
  EXPECT_TRUE(atlas->sprites->empty());  // packed sprites are found by key only
}

TEST_F(Atlas, InsertRefusesWhatCannotFitWithoutCopyingOutsideTheTexture) {
  ZSprite* hs = nullptr;
  // A 64-pixel atlas of 16-pixel cells has 4 cells a side but an 8-cell allocator.
  ZTexture* small = ZTexture::New(64, 16, engine::TextureFormat::RGBA32);
  EXPECT_TRUE(small->Insert(Pattern(64, 16, 1), 0, "k1", hs));   // 4 x 1 at (0, 0)
  EXPECT_FALSE(small->Insert(Pattern(64, 16, 1), 0, "k2", hs));  // next 4 x 1 slot lies past the edge
  EXPECT_FALSE(small->Insert(Pattern(80, 16, 1), 0, "k3", hs));  // 5 cells ask for 8 x 1
  EXPECT_FALSE(small->Insert(Pattern(16, 100, 1), 0, "k4", hs)); // 7 cells high: 1 x 8 past the edge
  EXPECT_TRUE(engine::Log::Messages(engine::LogType::Error).empty());
  ZTexture* wrapped = ZTexture::New(Pattern(8, 8, 0));
  EXPECT_FALSE(wrapped->Insert(Pattern(4, 4, 1), 0, "k5", hs));
  ZTexture* packed = ZTexture::New(128, 16, engine::TextureFormat::RGBA32);
  for (int i = 0; i < 56; ++i) ASSERT_TRUE(packed->Insert(Pattern(16, 16, 1), 0, "f" + std::to_string(i), hs));
  EXPECT_EQ(packed->space->Space(), 8);
  ASSERT_TRUE(packed->Insert(Pattern(16, 16, 1), 0, "last", hs));
  EXPECT_FALSE(packed->Insert(Pattern(16, 16, 1), 0, "over", hs));  // 7 free cells left
}

TEST_F(Atlas, ASheetAtlasRegistersItsSpritesByGuidAndKey) {
  auto* tex = Pattern(64, 64, 0);
  tex->setName("items");
  const std::vector<uint8_t> blob = morvane::tools::WriteSpriteSheet(Sheet());
  ZTexture* atlas = ZTexture::New(tex, blob);
  EXPECT_TRUE(atlas->ReadOnly);
  EXPECT_EQ(atlas->name(), "items");
  EXPECT_EQ(atlas->guid, "0123abcd");
  EXPECT_EQ(atlas->CellSize(), engine::Vector2Int(16, 8));
  ASSERT_EQ(atlas->sprites->size(), 3u);
  ZSprite* sword = atlas->GetSprite("sword");
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->rect, engine::Rect(4, 8, 32, 16));
  EXPECT_EQ(sword->border.z, 3.0f);
  EXPECT_EQ(sword->pivot, engine::Vector2(0.5f, 0));
  EXPECT_EQ(sword->MainTexture(), tex);
  EXPECT_EQ((*atlas->sprites)[2]->ID, 2);
  ZSprite* byKey = nullptr;
  ZSprite* byGuid = nullptr;
  ASSERT_TRUE(ZTexture::QuerySprite(std::string("items/sword"), byKey));
  ASSERT_TRUE(ZTexture::QuerySprite(ShortGuid(0x1111, -2), byGuid));
  EXPECT_EQ(byKey, sword);  // the repeated entry did not replace the first
  EXPECT_EQ(byGuid, sword);
  EXPECT_EQ(ZTexture::QuerySprite("items", "shield"), atlas->GetSprite("shield"));
  // Read-only: its list is never shortened.
  sword->Destory();
  EXPECT_EQ(atlas->sprites->size(), 3u);
}

TEST_F(Atlas, AShortSheetRaisesAfterTheSpritesBeforeItAndReadsNothingPastItsEnd) {
  const std::vector<uint8_t> whole = morvane::tools::WriteSpriteSheet(Sheet());
  for (size_t cut : {size_t{0}, size_t{5}, whole.size() - 1, whole.size() / 2}) {
    // An exact-size copy: a read past its end is an address error under the sanitizers.
    std::vector<uint8_t> blob(whole.begin(), whole.begin() + static_cast<long>(cut));
    auto* tex = Pattern(4, 4, 0);
    tex->setName("cut" + std::to_string(cut));
    EXPECT_THROW(ZTexture::New(tex, blob), DataError) << cut;
  }
  ZSprite* s = nullptr;
  EXPECT_TRUE(ZTexture::QuerySprite(std::string("cut" + std::to_string(whole.size() - 1) + "/shield"), s));
  EXPECT_FALSE(ZTexture::QuerySprite(std::string("cut5/sword"), s));
}

TEST_F(Atlas, RegistriesAndListsFollowDestroyedSpritesAndAtlases) {
  auto* tex = Pattern(32, 32, 0);
  ZTexture* main = ZTexture::New(tex, "bg/main");
  ZSprite* mainSprite = nullptr;
  ASSERT_TRUE(ZTexture::QuerySprite(std::string("bg/main"), mainSprite));
  EXPECT_TRUE(mainSprite->isMain);
  EXPECT_EQ(mainSprite->ID, -1);
  EXPECT_EQ(mainSprite->pivot, engine::Vector2(16, 16));
  main->setName("bg");
  EXPECT_EQ(ZTexture::QuerySprite("bg", ""), mainSprite);
  EXPECT_EQ(ZTexture::QuerySprite("nobody", ""), nullptr);

  ZTexture* packing = ZTexture::New(64, 8, engine::TextureFormat::RGBA32);
  ZSprite* a = packing->CreateSprite(engine::Rect(0, 0, 8, 8));
  ZSprite* b = packing->CreateSprite(engine::Rect(8, 0, 8, 4));
  ZSprite* c = packing->CreateSprite(engine::Rect(16, 0, 2, 2));
  EXPECT_EQ(b->pivot, engine::Vector2(12, 2));
  ZTexture::AddKey("k/a", a);
  ZTexture::AddGuid(ShortGuid(1, 2), a);
  ZTexture::AddKey("k/c", c);
  // A sprite of another atlas is not in this list: nothing happens.
  packing->DestoryZSprite(mainSprite);
  EXPECT_EQ(packing->sprites->size(), 3u);
  packing->DestoryZSprite(a);
  ASSERT_EQ(packing->sprites->size(), 2u);
  EXPECT_EQ((*packing->sprites)[0].get(), c);  // the last took its place
  ZTexture::RemoveSprite(a);
  ZSprite* s = nullptr;
  EXPECT_FALSE(ZTexture::QuerySprite(std::string("k/a"), s));
  EXPECT_FALSE(ZTexture::QuerySprite(ShortGuid(1, 2), s));

  ASSERT_EQ(ZTexture::hImages.size(), 2u);
  packing->OnDestory();
  EXPECT_EQ(ZTexture::hImages.size(), 1u);
  packing->OnDestory();  // no longer listed: nothing more
  EXPECT_EQ(ZTexture::hImages.size(), 1u);
  engine::Player::Frame();
  // The registry still holds c's entry, which now reads as null.
  EXPECT_FALSE(ZTexture::QuerySprite(std::string("k/c"), s));
  EXPECT_EQ(s, nullptr);
  Object::DestroyImmediate(main);
  EXPECT_TRUE(ZTexture::hImages.empty());
  engine::Player::Frame();  // its sprites go at the end of the frame
  EXPECT_FALSE(ZTexture::QuerySprite(std::string("bg/main"), s));
}

TEST_F(Atlas, FixSizesAreTheSizeClassAboveTheLength) {
  const std::pair<int, int> cases[] = {{0, 32},    {31, 32},   {32, 64},  {63, 64},   {64, 128},
                                       {255, 256}, {511, 512}, {512, 1024}, {1000, 1024}, {5000, 1024}};
  for (auto [len, size] : cases) EXPECT_EQ(ZTexture::GetFixSize(len), size) << len;
}

}  // namespace
