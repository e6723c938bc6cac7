// The ring bake over real render textures: a full bake draws 18 recorded quads with their
// texture windows, moves copy real pixels between the CPU images and queue only the exposed
// strips, a long jump re-bakes the ring, and every runtime bakes into its own textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/GL.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "world/terrain/TBRuntime5.h"

using engine::Color32Bytes;
using engine::ImmediateDrawRecord;
using engine::RenderTexture;
using engine::Vector3;
using engine::Vector4;
using ZRender::MinMax;
using ZRender::TBRuntime5;

namespace {

// A piece as its unit-square rectangle: corners (u0, v0), (u1, v0), (u1, v1), (u0, v1).
struct Piece {
  // The braces in the tables fill u0, u1, v0, v1 in that order, both u values before both v
  // values. Values may pass 1: a row three pieces wide ends at u = 1.001.
  float u0, u1, v0, v1;
};

// Two kinds of evidence are used. Bakes are read back as quads in FrameRecord and leave the CPU
// pixels alone, while a shift's copies show up in the texels of the CPU images. The helpers below
// cover one kind each.
class TBRuntime5Test : public ::testing::Test {
 protected:
  // bakeMat has to exist before Make runs, since Make hands it to the runtime. Its shader has a
  // single pass, so the recorded draws are expected to name pass 0.
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    auto* shader = engine::Object::New<engine::Shader>("TerrainBake");
    shader->AddPass({"Bake", {}});
    bakeMat = engine::Object::New<engine::Material>(shader);
  }
  void TearDown() override { engine::Player::Reset(); }

  // Terrain of 1024 x 1024 at the origin, cells of 2 units, 4 texels per cell (76-texel rings).
  std::unique_ptr<TBRuntime5> Make(int cellPix = 4) {
    // Material and layer arguments are set before Initial. A ring is 19 cells wide, the centre
    // cell and nine on each side, so cellPix 4 gives 19 * 4 = 76 texels.
    auto r = std::make_unique<TBRuntime5>();
    r->bakeMat = bakeMat;
    r->layerArgs = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    r->Initial(cellPix);
    return r;
  }
  // Returns the live list of the current record, which keeps growing through a test. Tests that
  // bake more than once either remember the size beforehand or call ResetForTests to start from
  // zero.
  static const std::vector<ImmediateDrawRecord>& Drawn() { return engine::FrameRecord::Current().immediate; }
  // The window is (start x, start z, width, depth) as fractions of the terrain side. A draw
  // without the property yields -1 in all four parts, which matches no expected window, so the
  // comparison fails instead of dereferencing null.
  static Vector4 BakeST(const ImmediateDrawRecord& d) {
    const auto* v = engine::FindValue(d.properties, "_BakeST");
    return v ? std::get<Vector4>(*v) : Vector4{-1, -1, -1, -1};
  }
  static void ExpectPiece(const ImmediateDrawRecord& d, const Piece& p, const std::string& what) {
    // An ASSERT here leaves only this helper, not the calling test. It keeps the loop from
    // indexing vertices that are not there.
    ASSERT_EQ(d.vertices.size(), 4u) << what;
    const float corners[4][2] = {{p.u0, p.v0}, {p.u1, p.v0}, {p.u1, p.v1}, {p.u0, p.v1}};
    for (size_t i = 0; i < 4; ++i) {
      // The tolerance suits the six-digit fractions in the tables and is still far finer than the
      // 0.001 by which pieces are widened.
      EXPECT_NEAR(d.vertices[i].position.x, corners[i][0], 1e-5f) << what << " corner " << i;
      EXPECT_NEAR(d.vertices[i].position.y, corners[i][1], 1e-5f) << what << " corner " << i;
      EXPECT_FLOAT_EQ(d.vertices[i].position.z, 0.1f) << what;
      EXPECT_FLOAT_EQ(d.vertices[i].uv.x, d.vertices[i].position.x) << what;
      EXPECT_FLOAT_EQ(d.vertices[i].uv.y, d.vertices[i].position.y) << what;
    }
  }
  static void ExpectST(const ImmediateDrawRecord& d, Vector4 st, const std::string& what) {
    const Vector4 got = BakeST(d);
    // One world unit is 1 / 1024, about 0.00098, so a window that is off by even a small part of a
    // cell fails here.
    EXPECT_NEAR(got.x, st.x, 1e-6f) << what;
    EXPECT_NEAR(got.y, st.y, 1e-6f) << what;
    EXPECT_NEAR(got.z, st.z, 1e-6f) << what;
    EXPECT_NEAR(got.w, st.w, 1e-6f) << what;
  }
  // Views the top image level as rows of four-byte texels, with texel (x, y) at y * width + x. It
  // needs a texture that has pixels, so the oversized rings further down must not be passed in.
  static Color32Bytes* Texels(RenderTexture* t) {
    return reinterpret_cast<Color32Bytes*>(t->image()->Level(0, 0).data());
  }
  // Texel (x, y) of a ring texture holds (x, y, tag, 255); tag 0 clears it.
  static void Fill(RenderTexture* t, uint8_t tag) {
    // Each texel records where it came from, so after a copy its value names its source. The
    // coordinates are stored in bytes and stay distinct only up to 256 texels a side, which 76
    // satisfies.
    Color32Bytes* px = Texels(t);
    for (int y = 0; y < t->height(); ++y)
      for (int x = 0; x < t->width(); ++x)
        px[y * t->width() + x] =
            tag ? Color32Bytes{static_cast<uint8_t>(x), static_cast<uint8_t>(y), tag, 255} : Color32Bytes{};
  }

  engine::Material* bakeMat = nullptr;
};

TEST_F(TBRuntime5Test, AJumpAndImmediateBakeDrawBothRingsInEighteenQuads) {
  auto r = Make();
  EXPECT_EQ(r->maxSize, 76);
  r->JumpPosition({1, 0, 1});
  // The jump only queues work: nine pieces for each of the two rings. ImmediateBake then drains
  // the queue in one call.
  EXPECT_EQ(r->queue.size(), 18u);
  EXPECT_FALSE(r->Done());
  r->ImmediateBake();
  EXPECT_TRUE(r->queue.empty());
  EXPECT_TRUE(r->Done());

  const auto& drawn = Drawn();
  ASSERT_EQ(drawn.size(), 18u);
  // Three rows of three pieces per ring, each piece widened by 0.001 / 3.
  const float u[4] = {0.0f, 0.333667f, 0.667333f, 1.001f};
  const float v[4] = {0.0f, 0.333f, 0.666f, 1.0f};
  // Ring 0 starts nine cells of 2 before cell 256: 494 of 1024, 38 wide; ring 1 nine cells of 8
  // before cell 64: 440, 152 wide.
  const Vector4 st[2] = {{494 / 1024.0f, 494 / 1024.0f, 38 / 1024.0f, 38 / 1024.0f},
                         {440 / 1024.0f, 440 / 1024.0f, 152 / 1024.0f, 152 / 1024.0f}};
  const std::vector<std::string> targets[2] = {{"1", "3"}, {"2", "4"}};
  for (int i = 0; i < 18; ++i) {
    // Ring 0 comes first, then rows bottom to top and columns left to right. Quad 14, for example,
    // is ring 1, row (14 % 9) / 3 = 1, column 14 % 3 = 2.
    const int ring = i / 9, row = (i % 9) / 3, col = i % 3;
    const std::string what = "quad " + std::to_string(i);
    const ImmediateDrawRecord& d = drawn[static_cast<size_t>(i)];
    ExpectPiece(d, {u[col], u[col + 1], v[row], v[row + 1]}, what);
    ExpectST(d, st[ring], what);
    EXPECT_EQ(d.colorTargetNames, targets[ring]) << what;
    // The depth target carries the name of the ring's first colour target, the albedo.
    EXPECT_EQ(d.depthTargetName, targets[ring][0]) << what;
    EXPECT_EQ(d.material.get(), bakeMat);
    EXPECT_EQ(d.pass, 0);
    EXPECT_EQ(d.projection, engine::Matrix4x4::Ortho(0, 1, 0, 1, -1, 100));
    const auto* layers = engine::FindValue(d.properties, "_LayerArgs");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(std::get<std::vector<Vector4>>(*layers), r->layerArgs);
  }
  // These are world rectangles, with the terrain running from -512 to 512. Ring 0 starts at 494 -
  // 512 = -18 and is 38 wide, so it ends at 20; ring 1 starts at 440 - 512 = -72 and ends at 80.
  EXPECT_EQ(r->baked0, (MinMax{-18, 20, -18, 20}));
  EXPECT_EQ(r->baked1, (MinMax{-72, 80, -72, 80}));
  // After each piece the scratch albedo is left bound.
  EXPECT_EQ(RenderTexture::active(), r->tmpRT.get());
}

// Steps the queue one piece at a time. bakestate changes with the ninth piece, the last of ring 0,
// but Done must wait for the eighteenth, the last of ring 1. A call on the empty queue returns
// false.
TEST_F(TBRuntime5Test, DoneOnlyAfterBothMarkedPieces) {
  auto r = Make();
  r->JumpPosition({1, 0, 1});
  for (int i = 1; i <= 18; ++i) {
    ASSERT_TRUE(r->BakeQueue());
    EXPECT_EQ(r->bakestate, i >= 9 ? 4 : 0) << i;
    EXPECT_EQ(r->Done(), i == 18) << i;
  }
  EXPECT_FALSE(r->BakeQueue());
}

TEST_F(TBRuntime5Test, MovesCopyTheKeptPixelsAndQueueTheExposedStrips) {
  // src is the first kept texel in the old ring, dst is where it lands in the new one, and size is
  // the kept area. A move of n cells loses 4n texels on that axis, so 8 cells keep 76 - 32 = 44.
  struct Case {
    const char* name;
    int level, dx, dz;
    std::array<int, 2> src, size, dst;  // texels: C = 4, S = 76
    std::vector<Piece> strips;
  };
  // One cell is 1 / 19 = 0.052632 of the ring, and a strip reaches 0.001 further into the kept
  // area: forward 1 starts at 1 - 0.052632 - 0.001 = 0.946368. Each strip is cut into two halves.
  // On a diagonal the horizontal strip takes the full width and the vertical one only the rest, so
  // right forward 1 splits 0 to 0.947368 at 0.473684.
  const Case cases[] = {
      {"forward 1", 0, 0, 1, {0, 4}, {76, 72}, {0, 0}, {{0, 0.5005, 0.946368, 1}, {0.5005, 1.001, 0.946368, 1}}},
      {"back 1", 0, 0, -1, {0, 0}, {76, 72}, {0, 4}, {{0, 0.5005, 0, 0.0536316}, {0.5005, 1.001, 0, 0.0536316}}},
      {"right 1", 0, 1, 0, {4, 0}, {72, 76}, {0, 0}, {{0.946368, 1, 0, 0.5005}, {0.946368, 1, 0.5005, 1.001}}},
      {"left 1", 0, -1, 0, {0, 0}, {72, 76}, {4, 0}, {{0, 0.0536316, 0, 0.5005}, {0, 0.0536316, 0.5005, 1.001}}},
      {"right forward 1", 0, 1, 1, {4, 4}, {72, 72}, {0, 0}, {{0, 0.5005, 0.946368, 1}, {0.5005, 1.001, 0.946368, 1}, {0.946368, 1, 0, 0.473684}, {0.946368, 1, 0.473684, 0.947368}}},
      {"right back 1", 0, 1, -1, {4, 0}, {72, 72}, {0, 4}, {{0, 0.5005, 0, 0.0536316}, {0.5005, 1.001, 0, 0.0536316}, {0.946368, 1, 0.0536316, 0.527316}, {0.946368, 1, 0.527316, 1.001}}},
      {"left forward 1", 0, -1, 1, {0, 4}, {72, 72}, {4, 0}, {{0, 0.5005, 0.946368, 1}, {0.5005, 1.001, 0.946368, 1}, {0, 0.0536316, 0, 0.473684}, {0, 0.0536316, 0.473684, 0.947368}}},
      {"left back 1", 0, -1, -1, {0, 0}, {72, 72}, {4, 4}, {{0, 0.5005, 0, 0.0536316}, {0.5005, 1.001, 0, 0.0536316}, {0, 0.0536316, 0.0536316, 0.527316}, {0, 0.0536316, 0.527316, 1.001}}},
      {"forward 8", 0, 0, 8, {0, 32}, {76, 44}, {0, 0}, {{0, 0.5005, 0.577947, 1}, {0.5005, 1.001, 0.577947, 1}}},
      {"back 8", 0, 0, -8, {0, 0}, {76, 44}, {0, 32}, {{0, 0.5005, 0, 0.422053}, {0.5005, 1.001, 0, 0.422053}}},
      {"right 8", 0, 8, 0, {32, 0}, {44, 76}, {0, 0}, {{0.577947, 1, 0, 0.5005}, {0.577947, 1, 0.5005, 1.001}}},
      {"left 8", 0, -8, 0, {0, 0}, {44, 76}, {32, 0}, {{0, 0.422053, 0, 0.5005}, {0, 0.422053, 0.5005, 1.001}}},
      {"right forward 8", 0, 8, 8, {32, 32}, {44, 44}, {0, 0}, {{0, 0.5005, 0.577947, 1}, {0.5005, 1.001, 0.577947, 1}, {0.577947, 1, 0, 0.289474}, {0.577947, 1, 0.289474, 0.578947}}},
      {"right back 8", 0, 8, -8, {32, 0}, {44, 44}, {0, 32}, {{0, 0.5005, 0, 0.422053}, {0.5005, 1.001, 0, 0.422053}, {0.577947, 1, 0.422053, 0.711526}, {0.577947, 1, 0.711526, 1.001}}},
      {"left forward 8", 0, -8, 8, {0, 32}, {44, 44}, {32, 0}, {{0, 0.5005, 0.577947, 1}, {0.5005, 1.001, 0.577947, 1}, {0, 0.422053, 0, 0.289474}, {0, 0.422053, 0.289474, 0.578947}}},
      {"left back 8", 0, -8, -8, {0, 0}, {44, 44}, {32, 32}, {{0, 0.5005, 0, 0.422053}, {0.5005, 1.001, 0, 0.422053}, {0, 0.422053, 0.422053, 0.711526}, {0, 0.422053, 0.711526, 1.001}}},
      // Ring 1 (cells of 8) shifted through the same scratch pair.
      {"ring 1 right forward 1", 1, 1, 1, {4, 4}, {72, 72}, {0, 0}, {{0, 0.5005, 0.946368, 1}, {0.5005, 1.001, 0.946368, 1}, {0.946368, 1, 0, 0.473684}, {0.946368, 1, 0.473684, 0.947368}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::FrameRecord::ResetForTests();
    auto r = Make();
    r->JumpPosition({1, 0, 1});
    r->ImmediateBake();
    // These are references to the runtime's own members, so after the shift they show the new
    // textures. The raw pointers taken next keep the old identities for comparison.
    auto& albedo = c.level == 0 ? r->albedo0 : r->albedo1;
    auto& normal = c.level == 0 ? r->normal0 : r->normal1;
    RenderTexture* oldAlbedo = albedo.get();
    RenderTexture* oldNormal = normal.get();
    RenderTexture* scratch = r->tmpRT.get();
    RenderTexture* scratch2 = r->tmpRT2.get();
    Fill(oldAlbedo, 1);
    Fill(oldNormal, 2);
    // Clearing the scratch pair to zero, alpha included, lets an untouched texel be told from a
    // copied one, whose alpha is 255.
    Fill(scratch, 0);
    Fill(scratch2, 0);
    const size_t before = Drawn().size();

    // A position inside the target cell and outside the hold rectangle, which reaches 1 (ring 1:
    // 2) beyond the centre cell.
    const float cell = c.level == 0 ? 2.0f : 8.0f;
    const float past = c.level == 0 ? 0.5f : 2.5f;
    // Moves whole cells from the start at 1 and adds the extra only upwards. For ring 0, d = 1
    // gives 3.5, in cell (3.5 + 512) / 2 = 257, one past the centre cell 256; d = -1 gives -1, in
    // cell 255.
    auto at = [&](int d) { return 1.0f + cell * static_cast<float>(d) + (d > 0 ? past : 0.0f); };
    const Vector3 pos{at(c.dx), 0, at(c.dz)};
    ASSERT_TRUE(c.level == 0 ? r->SampleCell2(pos) : r->SampleCell3(pos));
    EXPECT_TRUE(r->Done());  // a shift keeps the ring ready
    EXPECT_EQ(Drawn().size(), before);  // nothing baked at once

    // The ring and scratch textures changed roles and names.
    const std::string ring = std::to_string(c.level);
    // The shift copies into the scratch pair and then swaps the pairs, so source and destination
    // are never the same texture. The old ring textures become the scratch pair for the next
    // shift.
    EXPECT_EQ(albedo.get(), scratch);
    EXPECT_EQ(normal.get(), scratch2);
    EXPECT_EQ(r->tmpRT.get(), oldAlbedo);
    EXPECT_EQ(r->tmpRT2.get(), oldNormal);
    EXPECT_EQ(scratch->name(), "albedo" + ring);
    EXPECT_EQ(scratch2->name(), "normal" + ring);
    EXPECT_EQ(oldAlbedo->name(), "tmpRT");
    EXPECT_EQ(oldNormal->name(), "tmpRT2");

    // Exactly the kept region arrived, from its source texels.
    for (uint8_t tag : {uint8_t{1}, uint8_t{2}}) {
      const Color32Bytes* px = Texels(tag == 1 ? scratch : scratch2);
      int moved = 0;
      for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 76; ++x) {
          const Color32Bytes got = px[y * 76 + x];
          // Maps the destination texel back into the kept area. For right forward 1, texel (0, 0)
          // must hold (4, 4) and texel (71, 71) must hold (75, 75).
          const int i = x - c.dst[0], j = y - c.dst[1];
          if (i >= 0 && j >= 0 && i < c.size[0] && j < c.size[1]) {
            ++moved;
            EXPECT_EQ(got, (Color32Bytes{static_cast<uint8_t>(c.src[0] + i), static_cast<uint8_t>(c.src[1] + j), tag,
                                         255}))
                << x << "," << y;
          } else {
            EXPECT_EQ(got, Color32Bytes{}) << x << "," << y;
          }
        }
      EXPECT_EQ(moved, c.size[0] * c.size[1]);
    }

    // The strips, baked into the shifted ring with its new window.
    ASSERT_EQ(r->queue.size(), c.strips.size());
    r->ImmediateBake();
    ASSERT_EQ(Drawn().size(), before + c.strips.size());
    const float origin = c.level == 0 ? 512.0f - 18.0f : 512.0f - 72.0f;  // ring start before the move
    const float span = c.level == 0 ? 38.0f : 152.0f;
    // The window moves with the ring while its size stays the same. Forward 8 on ring 0 starts at
    // z = 494 + 16 = 510 of 1024.
    const Vector4 st{(origin + cell * c.dx) / 1024.0f, (origin + cell * c.dz) / 1024.0f, span / 1024.0f,
                     span / 1024.0f};
    for (size_t k = 0; k < c.strips.size(); ++k) {
      const ImmediateDrawRecord& d = Drawn()[before + k];
      const std::string what = std::string(c.name) + " strip " + std::to_string(k);
      ExpectPiece(d, c.strips[k], what);
      ExpectST(d, st, what);
      EXPECT_EQ(d.colorTargetNames, (std::vector<std::string>{"albedo" + ring, "normal" + ring})) << what;
    }
    // Once the last strip is drawn, the finished rectangle has caught up with the one the ring was
    // heading for.
    EXPECT_EQ(c.level == 0 ? r->baked0 : r->baked1, c.level == 0 ? r->baking0 : r->baking1);
  }
}

TEST_F(TBRuntime5Test, AJumpOfMoreThanEightCellsRebakesTheRing) {
  struct Case {
    float x, z;
    int ix, iz;
  };
  // Both cases are nine cells from cell 256 on one axis: (19.5 + 512) / 2 gives 265 and (-17 +
  // 512) / 2 gives 247. The second also moves one cell in x, so one long axis is enough to force a
  // full bake.
  const Case cases[] = {{19.5f, 1, 265, 256}, {3.5f, -17, 257, 247}};
  for (const Case& c : cases) {
    engine::FrameRecord::ResetForTests();
    auto r = Make();
    r->JumpPosition({1, 0, 1});
    r->ImmediateBake();
    RenderTexture* albedo = r->albedo0.get();
    Fill(albedo, 1);
    ASSERT_TRUE(r->SampleCell2({c.x, 0, c.z}));
    EXPECT_EQ(r->lastX, c.ix);
    EXPECT_EQ(r->lastZ, c.iz);
    // Baked at once, whole, into the same textures: nothing copied.
    EXPECT_TRUE(r->queue.empty());
    EXPECT_TRUE(r->Done());
    const auto& drawn = Drawn();
    // The first jump gives 18 quads and the re-bake of ring 0 adds nine. Ring 1 is not touched by
    // SampleCell2.
    ASSERT_EQ(drawn.size(), 27u) << c.x;
    const Vector4 st{(2.0f * (c.ix - 9)) / 1024.0f, (2.0f * (c.iz - 9)) / 1024.0f, 38 / 1024.0f, 38 / 1024.0f};
    for (size_t k = 18; k < 27; ++k) {
      ExpectST(drawn[k], st, "piece " + std::to_string(k));
      EXPECT_EQ(drawn[k].colorTargetNames, (std::vector<std::string>{"1", "3"}));
    }
    ExpectPiece(drawn[26], {0.667333f, 1.001f, 0.666f, 1.0f}, "last piece");
    EXPECT_EQ(r->albedo0.get(), albedo);
    // The marked texel is still at its own coordinates, which a shift would have changed. The
    // names "1" and "3" above also show that no swap took place.
    EXPECT_EQ(Texels(albedo)[5 * 76 + 7], (Color32Bytes{7, 5, 1, 255}));
    EXPECT_EQ(r->baked0, r->baking0);
  }
}

TEST_F(TBRuntime5Test, RingOneHoldsWithinOneBelowAndTwoBeyondItsCentreCell) {
  struct Case {
    float x;
    bool moves;
  };
  // Ring 1's centre cell 64 spans [0, 8]; its hold rectangle is [-1, 10].
  const Case cases[] = {{10.0f, false}, {-1.0f, false}, {10.1f, true}, {-1.1f, true}};
  for (const Case& c : cases) {
    auto r = Make();
    r->JumpPosition({1, 0, 1});
    r->ImmediateBake();
    RenderTexture* albedo = r->albedo1.get();
    EXPECT_EQ(r->SampleCell3({c.x, 0, 1}), c.moves) << c.x;
    EXPECT_EQ(r->albedo1.get() != albedo, c.moves) << c.x;
    EXPECT_EQ(r->queue.size(), c.moves ? 2u : 0u) << c.x;
  }
}

TEST_F(TBRuntime5Test, PositionsOutsideTheTerrainBakeAroundCellsOneAndNMinusOne) {
  auto r = Make();
  // The centre cell is clamped, not the window, so a ring may hang over the terrain edge. Cell 1
  // starts at (1 - 9) * 2 = -16, and cell 511 at 502 * 2 = 1004, ending at 1042 of 1024.
  r->JumpPosition({-5000, 0, 5000});
  r->ImmediateBake();
  const auto& drawn = Drawn();
  ASSERT_EQ(drawn.size(), 18u);
  // Ring 0: cells 1 and 511 of 512; ring 1: cells 1 and 127 of 128.
  ExpectST(drawn[0], {-16 / 1024.0f, 1004 / 1024.0f, 38 / 1024.0f, 38 / 1024.0f}, "ring 0");
  ExpectST(drawn[9], {-64 / 1024.0f, 944 / 1024.0f, 152 / 1024.0f, 152 / 1024.0f}, "ring 1");
}

TEST_F(TBRuntime5Test, ACellSizeOfZeroKeepsTheDefault) {
  // Make is not used here because it calls Initial itself, and the cell size must be set before
  // that. The expected mapSize is 19 cells of the default 2 units, 38.
  auto r = std::make_unique<TBRuntime5>();
  r->bakeMat = bakeMat;
  r->cellSize = 0.0f;  // a terrain asset's unset cell size
  r->Initial(4);
  EXPECT_FLOAT_EQ(r->mapSize, 38.0f);
  r->JumpPosition({1, 0, 1});
  r->ImmediateBake();
  ASSERT_EQ(Drawn().size(), 18u);
  ExpectST(Drawn()[0], {494 / 1024.0f, 494 / 1024.0f, 38 / 1024.0f, 38 / 1024.0f}, "ring 0");
}

TEST_F(TBRuntime5Test, UnusableTexelCountsNeitherCrashNorPretend) {
  // Less than one texel per cell is one texel: 19-texel rings that bake and shift.
  auto small = Make(0);
  EXPECT_EQ(small->maxSize, 19);
  small->JumpPosition({1, 0, 1});
  small->ImmediateBake();
  EXPECT_TRUE(small->SampleCell2({3.5f, 0, 1}));
  // The name changes from "1" to "albedo0" only through a shift's swap, so it shows that the small
  // ring really shifted.
  EXPECT_EQ(small->albedo0->name(), "albedo0");
  // Rings too large to hold in memory get no pixels: the bake is recorded, the shift's copies are
  // refused with an error, nothing crashes.
  auto huge = Make(1 << 20);
  EXPECT_FALSE(huge->albedo0->hasPixels());
  huge->JumpPosition({1, 0, 1});
  huge->ImmediateBake();
  EXPECT_TRUE(huge->Done());
  // The log is emptied after the bake, so the error found below can only come from the shift.
  engine::Log::Reset();
  EXPECT_TRUE(huge->SampleCell2({3.5f, 0, 1}));
  EXPECT_TRUE(engine::Log::Contains("Graphics.CopyTexture"));
}

TEST_F(TBRuntime5Test, EachRuntimeBakesIntoItsOwnTexturesAndReleasedOnesAreReused) {
  // A set drops duplicates, so a size of 6 proves that no texture serves two roles within one
  // runtime.
  auto texturesOf = [](const TBRuntime5& r) {
    return std::set<RenderTexture*>{r.tmpRT.get(),  r.tmpRT2.get(), r.albedo0.get(),
                                    r.albedo1.get(), r.normal0.get(), r.normal1.get()};
  };
  auto a = Make();
  auto b = Make();
  const auto ofA = texturesOf(*a);
  const auto ofB = texturesOf(*b);
  ASSERT_EQ(ofA.size(), 6u);
  ASSERT_EQ(ofB.size(), 6u);
  for (RenderTexture* t : ofA) EXPECT_EQ(ofB.count(t), 0u);

  a->JumpPosition({1, 0, 1});
  a->ImmediateBake();
  b->JumpPosition({300, 0, 300});
  b->ImmediateBake();
  const auto& drawn = Drawn();
  ASSERT_EQ(drawn.size(), 36u);
  for (size_t k = 0; k < drawn.size(); ++k) {
    const auto& own = k < 18 ? ofA : ofB;
    for (const auto& target : drawn[k].colorTargets)
      EXPECT_EQ(own.count(static_cast<RenderTexture*>(target.get())), 1u) << k;
  }

  // A's textures go back at Dispose and the next runtime of the same size takes exactly them.
  a->Dispose();
  EXPECT_FALSE(a->Done());
  // The exact count relies on the pool holding nothing else at this point. The textures stay alive
  // in the pool, so the pointers in ofA can still be compared.
  EXPECT_EQ(TBRuntime5::PooledCount(), 6u);
  auto c = Make();
  EXPECT_EQ(texturesOf(*c), ofA);
  EXPECT_EQ(TBRuntime5::PooledCount(), 0u);
  // Initial names reused textures afresh, so the result does not depend on what they were called
  // before.
  EXPECT_EQ(c->albedo0->name(), "1");

  // Another size in the gamma colour space: new plain 8-bit textures; a destroyed runtime
  // gives its textures back too.
  b.reset();
  EXPECT_EQ(TBRuntime5::PooledCount(), 6u);
  // The colour space is read when textures are obtained, so it is set before Make. Runtime c keeps
  // its sRGB format, as the last check shows, and d cannot take b's pooled textures, which differ
  // in size and format: 19 * 5 = 95 texels against 76.
  engine::QualitySettings::activeColorSpace = engine::ColorSpace::Gamma;
  auto d = Make(5);
  for (RenderTexture* t : texturesOf(*d)) {
    EXPECT_EQ(ofB.count(t), 0u);
    EXPECT_EQ(t->width(), 95);
    EXPECT_EQ(t->graphicsFormat(), engine::GraphicsFormat::R8G8B8A8_UNorm);
    EXPECT_EQ(t->depth(), 0);
  }
  EXPECT_EQ(c->albedo0->graphicsFormat(), engine::GraphicsFormat::R8G8B8A8_SRGB);
}

}  // namespace
