// Device-side texture copies and native image swaps on real textures.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Texture.h"

using namespace engine;

namespace {

// Resets the player and the log around each test, because the tests count errors in the log's
// shared message list and would otherwise count those of an earlier test.
class TextureCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::Reset();
    Log::Reset();
  }
  void TearDown() override {
    Player::Reset();
    Log::Reset();
  }
  // Each pixel tells where it came from: red is seed + x, green is y and blue is the seed. With
  // seed 10, pixel (3, 1) is {13, 1, 10, 255}.
  static Texture2D* Filled(int w, int h, uint8_t seed, TextureFormat f = TextureFormat::RGBA32, bool mips = false) {
    auto* t = Object::New<Texture2D>(w, h, f, mips);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        t->SetPixel32(x, y, {static_cast<uint8_t>(seed + x), static_cast<uint8_t>(y), seed, 255});
    return t;
  }
  static size_t Errors() { return Log::Messages(LogType::Error).size(); }
};

TEST_F(TextureCopy, AWholeTextureFillsOneSliceOfAnArrayWithEveryMip) {
  auto* array = Object::New<Texture2DArray>(4, 4, 3, TextureFormat::RGBA32, 3, false);
  auto* src = Filled(4, 4, 10, TextureFormat::RGBA32, true);
  ASSERT_EQ(src->mipmapCount(), 3);
  // Known bytes in the smallest level: finding the 4 again in the array shows that the lower mips
  // were copied too, not just the full-size one.
  src->image()->Level(0, 2) = {1, 2, 3, 4};  // the 1 x 1 level
  ASSERT_TRUE(Graphics::CopyTexture(*src, 0, *array, 2));
  EXPECT_EQ(array->GetPixel32(2, 3, 1), (Color32Bytes{13, 1, 10, 255}));
  EXPECT_EQ(array->GetSliceData(2, 2)[3], 4);
  EXPECT_EQ(array->GetPixel32(1, 3, 1), (Color32Bytes{}));  // other slices untouched
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(TextureCopy, MismatchedOrOutOfRangeCopiesAreRefusedWithAnErrorAndChangeNothing) {
  auto* array = Object::New<Texture2DArray>(4, 4, 2, TextureFormat::RGBA32, 1, false);
  auto* atlas = Filled(8, 8, 0);
  // Taken before any copy runs, so that a refused copy that still wrote some pixels shows up in
  // the comparison at the end.
  const auto arrayBefore = array->image()->levels;
  const auto atlasBefore = atlas->GetRawTextureData();
  auto* small = Filled(2, 2, 50);
  auto* rgb = Filled(4, 4, 50, TextureFormat::RGB24);
  auto* mipped = Filled(4, 4, 50, TextureFormat::RGBA32, true);
  auto* fits = Filled(4, 4, 50);
  struct Case {
    const char* what;
    bool ok;
  };
  // The copies run while this table is being built; the loop below only reads their results. In
  // the region rows, 1 + 4 passes the source width of 4, and 5 + 4 passes the atlas width of 8.
  const Case cases[] = {
      {"size", Graphics::CopyTexture(*small, 0, *array, 0)},
      {"format", Graphics::CopyTexture(*rgb, 0, *array, 0)},
      {"mips", Graphics::CopyTexture(*mipped, 0, *array, 0)},
      {"slice past the end", Graphics::CopyTexture(*fits, 0, *array, 2)},
      {"negative slice", Graphics::CopyTexture(*fits, 0, *array, -1)},
      {"region past the source", Graphics::CopyTexture(*fits, 0, 0, 1, 0, 4, 4, *atlas, 0, 0, 0, 0)},
      {"region past the target", Graphics::CopyTexture(*fits, 0, 0, 0, 0, 4, 4, *atlas, 0, 0, 5, 0)},
      {"negative position", Graphics::CopyTexture(*fits, 0, 0, 0, 0, 4, 4, *atlas, 0, 0, -1, 0)},
      {"huge size", Graphics::CopyTexture(*fits, 0, 0, 0, 0, 0x7fffffff, 1, *atlas, 0, 0, 0, 0)},
      {"region format", Graphics::CopyTexture(*rgb, 0, 0, 0, 0, 4, 4, *atlas, 0, 0, 0, 0)},
      {"mip past the end", Graphics::CopyTexture(*fits, 0, 1, 0, 0, 1, 1, *atlas, 0, 0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
  // Each refused copy logs exactly one error.
  EXPECT_EQ(Errors(), std::size(cases));
  EXPECT_EQ(array->image()->levels, arrayBefore);
  EXPECT_EQ(atlas->GetRawTextureData(), atlasBefore);
}

TEST_F(TextureCopy, ARegionLandsAtItsPositionAndNowhereElse) {
  auto* atlas = Object::New<Texture2D>(8, 8, TextureFormat::RGBA32, false);
  auto* src = Filled(3, 2, 100);
  // The region ends exactly at the far corner of the atlas, 5 + 3 and 6 + 2 both being 8, so
  // touching the edge must be allowed.
  ASSERT_TRUE(Graphics::CopyTexture(*src, 0, 0, 0, 0, 3, 2, *atlas, 0, 0, 5, 6));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      Color32Bytes want{};
      if (x >= 5 && y >= 6) want = src->GetPixel32(x - 5, y - 6);
      ASSERT_EQ(atlas->GetPixel32(x, y), want) << x << "," << y;
    }
}

TEST_F(TextureCopy, ASwappedTextureShowsTheOtherImageUntilSwappedBack) {
  auto* a = Filled(2, 2, 1);
  auto* b = Filled(2, 2, 200);
  // Kept for the swap back: the handle must still work later, although the texture shows another
  // image in the meantime.
  const auto original = a->GetNativeTexturePtr();
  ASSERT_NE(original, 0);
  ASSERT_NE(original, b->GetNativeTexturePtr());
  ASSERT_TRUE(a->UpdateExternalTexture(b->GetNativeTexturePtr()));
  EXPECT_EQ(a->GetPixel32(1, 1), b->GetPixel32(1, 1));
  EXPECT_EQ(a->GetNativeTexturePtr(), b->GetNativeTexturePtr());
  // The replacement's image outlives its texture while something shows it.
  Object::DestroyImmediate(b);
  // Red is 200 + 1, from the pixels of the destroyed texture. After the swap back it is 1 + 1,
  // from the first image.
  EXPECT_EQ(a->GetPixel32(1, 0).r, 201);
  ASSERT_TRUE(a->UpdateExternalTexture(original));
  EXPECT_EQ(a->GetPixel32(1, 0).r, 2);
  // A handle that names nothing is refused.
  auto* c = Filled(2, 2, 7);
  // The handle has to be read while the texture still exists.
  const auto gone = c->GetNativeTexturePtr();
  Object::DestroyImmediate(c);
  EXPECT_FALSE(a->UpdateExternalTexture(gone));
  EXPECT_FALSE(a->UpdateExternalTexture(0));
  // Both refusals keep the current image, and each logs an error.
  EXPECT_EQ(a->GetNativeTexturePtr(), original);
  EXPECT_EQ(Errors(), 2u);
}

}  // namespace
