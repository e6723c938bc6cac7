// Render textures and the temporary pool: a released texture is handed out again for the same
// description only, and formats follow the device's support.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/SystemInfo.h"
#include "engine/graphics/RenderTexture.h"

using engine::GraphicsFormat;
using engine::RenderTexture;
using engine::RenderTextureFormat;

namespace {

class RenderTextureTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    engine::SystemInfo::Reset();
    engine::Log::Reset();
  }
};

TEST_F(RenderTextureTest, ThePoolReusesAReleasedTextureOfTheSameDescriptionOnly) {
  RenderTexture* a = RenderTexture::GetTemporary(480, 270, 16, GraphicsFormat::B10G11R11_UFloatPack32);
  RenderTexture* b = RenderTexture::GetTemporary(480, 270, 16, GraphicsFormat::B10G11R11_UFloatPack32);
  ASSERT_NE(a, b);  // both taken
  EXPECT_EQ(a->width(), 480);
  EXPECT_EQ(a->depth(), 16);
  EXPECT_EQ(a->format(), RenderTextureFormat::RGB111110Float);
  RenderTexture::ReleaseTemporary(a);
  EXPECT_FALSE(RenderTexture::IsTemporaryInUse(a));
  // Another size, depth or format makes a new one; the same description takes `a` back.
  RenderTexture* other = RenderTexture::GetTemporary(480, 270, 24, GraphicsFormat::B10G11R11_UFloatPack32);
  EXPECT_NE(other, a);
  EXPECT_NE(RenderTexture::GetTemporary(480, 270, 16, GraphicsFormat::R16G16B16A16_SFloat), a);
  EXPECT_EQ(RenderTexture::GetTemporary(480, 270, 16, GraphicsFormat::B10G11R11_UFloatPack32), a);
  EXPECT_TRUE(RenderTexture::IsTemporaryInUse(a));
  EXPECT_EQ(RenderTexture::TemporaryCount(), 4u);

  // A texture the pool did not make is refused and stays as it is.
  auto* own = engine::Object::New<RenderTexture>(8, 8, 0);
  RenderTexture::ReleaseTemporary(own);
  EXPECT_TRUE(engine::Log::Contains("is not a temporary render texture"));
  EXPECT_TRUE(own->IsAlive());
  // A destroyed temporary drops out of the pool.
  engine::Object::DestroyImmediate(b);
  EXPECT_EQ(RenderTexture::TemporaryCount(), 3u);
}

TEST_F(RenderTextureTest, FormatsMapToDeviceFormatsAndTheDeviceSaysWhichItRendersInto) {
  using engine::GraphicsFormatUtility;
  EXPECT_EQ(GraphicsFormatUtility::GetGraphicsFormat(RenderTextureFormat::RGB111110Float, true),
            GraphicsFormat::B10G11R11_UFloatPack32);  // no sRGB variant
  EXPECT_EQ(GraphicsFormatUtility::GetGraphicsFormat(RenderTextureFormat::DefaultHDR, true),
            GraphicsFormat::R16G16B16A16_SFloat);
  EXPECT_EQ(GraphicsFormatUtility::GetGraphicsFormat(RenderTextureFormat::ARGB32, true), GraphicsFormat::R8G8B8A8_SRGB);
  EXPECT_EQ(GraphicsFormatUtility::GetGraphicsFormat(RenderTextureFormat::ARGB32, false), GraphicsFormat::R8G8B8A8_UNorm);

  EXPECT_TRUE(engine::SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::RGB111110Float));
  engine::SystemInfo::State().unsupportedRenderTextureFormats = {RenderTextureFormat::RGB111110Float};
  EXPECT_FALSE(engine::SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::RGB111110Float));
  EXPECT_TRUE(engine::SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::DefaultHDR));

  auto* depth = engine::Object::New<RenderTexture>(1024, 1024, 24, RenderTextureFormat::Depth,
                                                   engine::RenderTextureReadWrite::Linear);
  EXPECT_TRUE(depth->isDepthOnly());
  EXPECT_FALSE(depth->sRGB());
  EXPECT_EQ(depth->depth(), 24);
}

}  // namespace
