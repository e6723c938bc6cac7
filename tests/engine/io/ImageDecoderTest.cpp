#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/io/ImageDecoder.h"
#include "tools/content/MediaWriter.h"

using engine::ImageDecoder;

namespace {

TEST(ImageDecoder, DecodesPngsBottomRowFirst) {
  // 2 x 2: bottom row red, green; top row blue, white.
  const std::vector<uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  const auto png = morvane::tools::Png(2, 2, rgba);
  auto image = ImageDecoder::Decode(png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->rgba, rgba);

  auto* texture = engine::Object::New<engine::Texture2D>();
  ASSERT_TRUE(ImageDecoder::LoadImage(*texture, png));
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->GetPixel32(0, 1), (engine::Color32Bytes{0, 0, 255, 255}));
  engine::Object::DestroyImmediate(texture);
}

TEST(ImageDecoder, RefusesWhatIsNoImage) {
  const auto png = morvane::tools::Png(4, 4, std::vector<uint8_t>(64, 7));
  auto header = png;
  // A PNG that claims 100000 x 100000 pixels: refused before any pixel is decoded.
  header[16] = 0x00, header[17] = 0x01, header[18] = 0x86, header[19] = 0xA0;
  header[20] = 0x00, header[21] = 0x01, header[22] = 0x86, header[23] = 0xA0;
  // 44 bytes of an uncompressed TGA that declares 8192 x 8192 pixels: within the size limits,
  // but the decoder would spend seconds filling a quarter gigabyte from nothing.
  std::vector<uint8_t> tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0x00, 0x20, 32, 8};
  tga.resize(44, 0x41);
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
      header,
      tga,
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string error;
    EXPECT_FALSE(ImageDecoder::Decode(cases[i], &error)) << i;
    EXPECT_FALSE(error.empty()) << i;
  }
  std::string error;
  EXPECT_FALSE(ImageDecoder::Decode(tga, &error));
  EXPECT_NE(error.find("cannot come from 44 bytes"), std::string::npos) << error;
}

}  // namespace
