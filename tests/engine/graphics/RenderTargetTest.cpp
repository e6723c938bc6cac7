// Render targets owned by passes, and the projection the device takes for them.
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SystemInfo.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/math/Matrix4x4.h"
#include "engine/srp/RTHandle.h"

namespace {

// The tests switch device flags in the global SystemInfo state, so it is reset both before and
// after each one; a flag left on would change the projections of the next test.
class RenderTarget : public ::testing::Test {
 protected:
  void SetUp() override { engine::SystemInfo::Reset(); }
  void TearDown() override {
    engine::SystemInfo::Reset();
    engine::Player::Reset();
  }
  // Device depth (z / w) of a view-space point through the GPU form of the projection.
  static engine::Vector4 Clip(const engine::Matrix4x4& projection, float y, float viewZ, bool intoTexture) {
    // Multiplies by the GPU projection and then divides by w, so the results can be compared
    // directly as device coordinates. The divide changes nothing for an orthographic matrix, where
    // w is 1, but is essential for a perspective one.
    const engine::Vector4 c = engine::GetGPUProjectionMatrix(projection, intoTexture) * engine::Vector4{0, y, viewZ, 1};
    return {c.x / c.w, c.y / c.w, c.z / c.w, 1};
  }
};

TEST_F(RenderTarget, TheDeviceProjectionFollowsDepthDirectionAndTextureRows) {
  // The camera looks down negative z in view space, so near 2 and far 10 lie at view z -2 and -10.
  // The y range of -1 to 1 puts y = 1 on the top edge.
  const engine::Matrix4x4 ortho = engine::Matrix4x4::Ortho(-1, 1, -1, 1, 2, 10);
  // The null device takes the projection as it is: near at -1, far at 1.
  EXPECT_NEAR(Clip(ortho, 0, -2, true).z, -1, 1e-6f);
  EXPECT_NEAR(Clip(ortho, 0, -10, true).z, 1, 1e-6f);
  EXPECT_NEAR(Clip(ortho, 1, -2, true).y, 1, 1e-6f);

  // With reversed depth the near plane maps to 1 and the far plane to 0, instead of -1 and 1.
  engine::SystemInfo::State().usesReversedZBuffer = true;
  EXPECT_NEAR(Clip(ortho, 0, -2, false).z, 1, 1e-6f);
  EXPECT_NEAR(Clip(ortho, 0, -10, false).z, 0, 1e-6f);
  // The perspective case must land on the same two ends at its own planes, 0.5 and 100; its
  // tolerance is ten times wider.
  const engine::Matrix4x4 perspective = engine::Matrix4x4::Perspective(60, 1, 0.5f, 100);
  EXPECT_NEAR(Clip(perspective, 0, -0.5f, false).z, 1, 1e-5f);
  EXPECT_NEAR(Clip(perspective, 0, -100, false).z, 0, 1e-5f);

  // Rows from the top flip y only when rendering into a texture.
  engine::SystemInfo::State().graphicsUVStartsAtTop = true;
  // The same top-edge point gives -1 into a texture and 1 otherwise.
  EXPECT_NEAR(Clip(ortho, 1, -2, true).y, -1, 1e-6f);
  EXPECT_NEAR(Clip(ortho, 1, -2, false).y, 1, 1e-6f);
}

TEST_F(RenderTarget, AReleasedHandleNamesNoTarget) {
  engine::RenderTextureDescriptor d;
  // A zero width must not fail the allocation; it is raised to 1 below, while the height of 64 is
  // kept.
  d.width = 0;
  d.height = 64;
  d.depthBufferBits = 16;
  d.hasColor = false;
  d.shadowSamplingMode = engine::ShadowSamplingMode::CompareDepths;
  engine::RTHandle h = engine::RTHandles::Alloc(d, engine::FilterMode::Bilinear, engine::TextureWrapMode::Clamp, true,
                                                1, 0, "_Map");
  // Stops here on failure, since the checks below dereference the texture.
  ASSERT_TRUE(h);
  // This second handle watches the texture itself, so the test can tell after Release that the
  // texture is gone and not just that h was emptied.
  engine::Handle<engine::RenderTexture> seen(h.rt());
  EXPECT_EQ(h.name(), "_Map");
  EXPECT_EQ(h.rt()->name(), "_Map");
  EXPECT_EQ(h.rt()->width(), 1);  // raised to one texel
  EXPECT_EQ(h.rt()->height(), 64);
  EXPECT_TRUE(h.rt()->isShadowMap());
  EXPECT_EQ(h.rt()->descriptor().shadowSamplingMode, engine::ShadowSamplingMode::CompareDepths);
  h.Release();
  EXPECT_FALSE(h);
  EXPECT_TRUE(seen.IsGone());
  h.Release();  // twice is harmless
  EXPECT_FALSE(h);
}

TEST_F(RenderTarget, AnAllocatedTargetReportsTheFormatItsDescriptionAsksFor) {
  engine::RenderTextureDescriptor shadow;
  shadow.width = 512;
  shadow.height = 512;
  shadow.depthBufferBits = 16;
  // Without colour the target is depth only, so its graphics format below is None and the format
  // kind alone separates a shadow map from plain depth.
  shadow.hasColor = false;
  shadow.format = engine::RenderTextureFormatKind::Shadowmap;
  engine::RTHandle map = engine::RTHandles::Alloc(shadow, engine::FilterMode::Point, engine::TextureWrapMode::Clamp,
                                                  true, 1, 0, "_Shadow");
  ASSERT_TRUE(map);
  EXPECT_TRUE(map.rt()->isDepthOnly());
  EXPECT_EQ(map.rt()->format(), engine::RenderTextureFormat::Shadowmap);
  EXPECT_EQ(map.rt()->graphicsFormat(), engine::GraphicsFormat::None);
  EXPECT_EQ(map.rt()->depth(), 16);
  EXPECT_EQ(map.rt()->filterMode(), engine::FilterMode::Point);
  EXPECT_EQ(map.rt()->wrapMode(), engine::TextureWrapMode::Clamp);
  // The whole description has to come back unchanged, not just the fields checked above.
  EXPECT_TRUE(map.rt()->descriptor() == shadow);

  // Copies the shadow description and changes only the kind, so a different reported format can
  // come from nothing else.
  engine::RenderTextureDescriptor depth = shadow;
  depth.format = engine::RenderTextureFormatKind::Depth;
  engine::RTHandle plain = engine::RTHandles::Alloc(depth, engine::FilterMode::Bilinear,
                                                    engine::TextureWrapMode::Clamp, false, 1, 0, "_Depth");
  EXPECT_EQ(plain.rt()->format(), engine::RenderTextureFormat::Depth);

  engine::RenderTextureDescriptor color;
  color.width = 64;
  color.height = 32;
  // The half-float colour format must be reported both in its own enum and as the matching
  // 16-bit-per-channel graphics format.
  color.colorFormat = engine::RenderTextureFormat::ARGBHalf;
  engine::RTHandle target = engine::RTHandles::Alloc(color, engine::FilterMode::Bilinear,
                                                     engine::TextureWrapMode::Repeat, false, 1, 0, "_Color");
  EXPECT_FALSE(target.rt()->isDepthOnly());
  EXPECT_EQ(target.rt()->format(), engine::RenderTextureFormat::ARGBHalf);
  EXPECT_EQ(target.rt()->graphicsFormat(), engine::GraphicsFormat::R16G16B16A16_SFloat);
  map.Release();
  plain.Release();
  target.Release();
}

}  // namespace
