/*
 * Writes and reads rectangular blocks of a 4 x 3 texture, checking that rows count from the bottom
 * and that a block which does not fit is refused whole.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/graphics/Texture.h"

namespace {

using engine::Color32Bytes;

TEST(TextureBlocks, BlocksAreRowsFromTheBottomAndMustLieInside) {
  engine::Texture2D tex(4, 3, engine::TextureFormat::RGBA32);
  std::vector<Color32Bytes> block;
  for (uint8_t i = 0; i < 4; ++i) block.push_back({i, 0, 0, 255});
  ASSERT_TRUE(tex.SetPixels(2, 1, 2, 2, block));
  EXPECT_EQ(tex.GetPixel32(2, 1), (Color32Bytes{0, 0, 0, 255}));
  EXPECT_EQ(tex.GetPixel32(3, 1), (Color32Bytes{1, 0, 0, 255}));
  EXPECT_EQ(tex.GetPixel32(2, 2), (Color32Bytes{2, 0, 0, 255}));
  EXPECT_EQ(tex.GetPixels(2, 1, 2, 2), block);

  // Outside, empty or a wrong number of pixels: nothing read, nothing written.
  EXPECT_FALSE(tex.SetPixels(3, 1, 2, 2, block));
  // A 2 x 1 block needs two pixels and gets four: the count must match, not merely suffice.
  EXPECT_FALSE(tex.SetPixels(0, 0, 2, 1, block));
  EXPECT_FALSE(tex.SetPixels(-1, 0, 2, 2, block));
  EXPECT_EQ(tex.GetPixel32(0, 0), Color32Bytes{});
  EXPECT_TRUE(tex.GetPixels(0, 2, 1, 2).empty());
  EXPECT_TRUE(tex.GetPixels(0, 0, 0, 1).empty());
  // With x at 1, adding this width overflows a 32-bit int, so a check on the plain sum could miss
  // it.
  EXPECT_TRUE(tex.GetPixels(1, 0, 2147483647, 1).empty());
  EXPECT_EQ(tex.GetPixels(0, 0, 4, 3).size(), 12u);
}

}  // namespace
