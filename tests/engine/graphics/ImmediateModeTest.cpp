// Render targets over CPU pixels and immediate-mode primitives: bound targets get pixels, region
// copies move them, and each primitive is recorded with its vertices, targets, matrices and the
// material's values at SetPass.
#include <gtest/gtest.h>

#include <array>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/GL.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"

using engine::GL;
using engine::Graphics;
using engine::GraphicsFormat;
using engine::RenderBuffer;
using engine::RenderTexture;

namespace {

class ImmediateMode : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
  }
  void TearDown() override { engine::Player::Reset(); }

  static RenderTexture* Target(int size, const char* name) {
    auto* t = engine::Object::New<RenderTexture>(size, size, 0, GraphicsFormat::R8G8B8A8_UNorm);
    t->setName(name);
    return t;
  }
  static engine::Color32Bytes& Texel(RenderTexture* t, int x, int y) {
    auto& px = t->image()->Level(0, 0);
    return *reinterpret_cast<engine::Color32Bytes*>(&px[(static_cast<size_t>(y) * t->width() + x) * 4]);
  }
};

TEST_F(ImmediateMode, BindingGivesPixelsAndRegionCopiesMoveThem) {
  RenderTexture* a = Target(8, "a");
  RenderTexture* b = Target(8, "b");
  auto* half = engine::Object::New<RenderTexture>(8, 8, 0, GraphicsFormat::R16G16B16A16_SFloat);
  EXPECT_FALSE(a->hasPixels());
  // Nothing bound yet: a copy is refused rather than pretended.
  EXPECT_FALSE(Graphics::CopyTexture(*a, 0, 0, 0, 0, 2, 2, *b, 0, 0, 0, 0));

  const std::array<RenderBuffer, 2> colors{a->colorBuffer(), b->colorBuffer()};
  Graphics::SetRenderTarget(colors, a->depthBuffer());
  EXPECT_EQ(RenderTexture::active(), a);
  EXPECT_EQ(Graphics::activeColorBuffers(), (std::vector<RenderBuffer>{colors[0], colors[1]}));
  EXPECT_EQ(Graphics::activeDepthBuffer(), a->depthBuffer());
  ASSERT_TRUE(a->hasPixels() && b->hasPixels());
  EXPECT_TRUE(a->IsCreated());
  Graphics::SetRenderTarget(half);
  EXPECT_FALSE(half->hasPixels());  // only 8-bit colour targets keep pixels
  EXPECT_EQ(Graphics::activeColorBuffers(), (std::vector<RenderBuffer>{half->colorBuffer()}));

  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) Texel(a, x, y) = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255};
  // Columns 5..7 of rows 2..7 to (0, 1) of b.
  ASSERT_TRUE(Graphics::CopyTexture(*a, 0, 0, 5, 2, 3, 6, *b, 0, 0, 0, 1));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x < 3 && y >= 1 && y < 7;
      const engine::Color32Bytes want =
          inside ? engine::Color32Bytes{static_cast<uint8_t>(x + 5), static_cast<uint8_t>(y + 1), 7, 255}
                 : engine::Color32Bytes{};
      EXPECT_EQ(Texel(b, x, y), want) << x << "," << y;
    }
  // A region leaving the target is refused and nothing changes.
  EXPECT_FALSE(Graphics::CopyTexture(*a, 0, 0, 0, 0, 4, 4, *b, 0, 0, 6, 6));
  EXPECT_EQ(Texel(b, 7, 7), engine::Color32Bytes{});

  // Releasing gives the pixels back; binding again gives fresh ones.
  a->Release();
  EXPECT_FALSE(a->hasPixels());
  RenderTexture::setActive(a);
  ASSERT_TRUE(a->hasPixels());
  EXPECT_EQ(Texel(a, 3, 3), engine::Color32Bytes{});
}

TEST_F(ImmediateMode, QuadsAreRecordedWithTargetsMatricesAndTheValuesAtSetPass) {
  auto* shader = engine::Object::New<engine::Shader>("Bake");
  shader->AddPass({"Main", {}});
  auto* mat = engine::Object::New<engine::Material>(shader);
  RenderTexture* a = Target(4, "albedo");
  RenderTexture* m = Target(4, "mask");
  const std::array<RenderBuffer, 2> colors{a->colorBuffer(), m->colorBuffer()};
  Graphics::SetRenderTarget(colors, a->depthBuffer());

  mat->SetVector("_BakeST", {1, 2, 3, 4});
  GL::PushMatrix();
  GL::LoadOrtho();
  ASSERT_TRUE(mat->SetPass(0));
  mat->SetVector("_BakeST", {9, 9, 9, 9});  // after SetPass: not seen by this pass
  GL::Begin(GL::QUADS);
  const float corners[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {0.5f, 0.5f}};
  for (const auto& c : corners) {
    GL::TexCoord2(c[0], c[1]);
    GL::Vertex3(c[0], c[1], 0.1f);
  }
  GL::TexCoord2(0, 0);
  GL::Vertex3(0, 0, 0);  // an incomplete third quad
  GL::End();
  GL::PopMatrix();
  EXPECT_EQ(GL::projection(), engine::Matrix4x4::identity);

  const auto& drawn = engine::FrameRecord::Current().immediate;
  ASSERT_EQ(drawn.size(), 2u);
  for (size_t q = 0; q < 2; ++q) {
    const engine::ImmediateDrawRecord& d = drawn[q];
    EXPECT_EQ(d.mode, GL::QUADS);
    EXPECT_EQ(d.material.get(), mat);
    EXPECT_EQ(d.pass, 0);
    EXPECT_EQ(d.colorTargetNames, (std::vector<std::string>{"albedo", "mask"}));
    EXPECT_EQ(d.depthTargetName, "albedo");
    EXPECT_EQ(d.projection, engine::Matrix4x4::Ortho(0, 1, 0, 1, -1, 100));
    const auto* st = engine::FindValue(d.properties, "_BakeST");
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(std::get<engine::Vector4>(*st), (engine::Vector4{1, 2, 3, 4}));
    ASSERT_EQ(d.vertices.size(), 4u);
    for (size_t v = 0; v < 4; ++v) {
      EXPECT_EQ(d.vertices[v].position, (engine::Vector3{corners[q * 4 + v][0], corners[q * 4 + v][1], 0.1f}));
      EXPECT_EQ(d.vertices[v].uv.x, corners[q * 4 + v][0]);
      EXPECT_EQ(d.vertices[v].uv.y, corners[q * 4 + v][1]);
    }
  }
  EXPECT_TRUE(engine::Log::Contains("incomplete primitive"));
  // A draw changes no pixels: there is no rasteriser.
  EXPECT_EQ(a->image()->Level(0, 0), std::vector<uint8_t>(4 * 4 * 4, 0));

  // A pass the shader does not have is refused; later primitives carry no material.
  EXPECT_FALSE(mat->SetPass(1));
  GL::Begin(GL::TRIANGLES);
  for (int i = 0; i < 3; ++i) GL::Vertex3(0, 0, 0);
  GL::End();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[2].material.get(), nullptr);
  EXPECT_EQ(drawn[2].pass, -1);
  // An unbalanced pop is an error, not a crash.
  GL::PopMatrix();
  EXPECT_TRUE(engine::Log::Contains("GL.PopMatrix"));
}

}  // namespace
