#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "world/terrain/MinMax.h"
#include "world/terrain/TBRuntime.h"

using engine::Vector3;
using ZRender::MinMax;
using ZRender::TBRuntime;

namespace {

// Records what the base asks of a bake and answers Move as told.
class RecordingBake : public TBRuntime {
 public:
  struct MoveCall {
    int32_t level, ix, iz, lx, lz;
  };
  bool moveAnswer = true;
  std::vector<MoveCall> moves;
  int bakeAll = 0;
  int immediate = 0;

  void BakeAll() override { ++bakeAll; }
  void ImmediateBake() override { ++immediate; }
  bool Move(int32_t level, int32_t ix, int32_t iz, int32_t lx, int32_t lz) override {
    moves.push_back({level, ix, iz, lx, lz});
    return moveAnswer;
  }
};

class TBRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    bake.Initial(128);
  }
  RecordingBake bake;  // centre and size default: origin, 1024 x 1024, cells of 2
};

TEST(MinMaxTest, CutRectIntersectsAndCollapsesDisjointAxes) {
  struct Case {
    MinMax a, b, expected;
  };
  const Case cases[] = {
      {{0, 10, 0, 10}, {5, 20, -5, 5}, {5, 10, 0, 5}},
      {{0, 10, 0, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
      {{0, 10, 0, 10}, {20, 30, 2, 8}, {0, 0, 2, 8}},   // apart on x only
      {{0, 10, 0, 10}, {2, 8, -9, -1}, {2, 8, 0, 0}},   // apart on z only
      {{0, 10, 0, 10}, {10, 12, 10, 12}, {10, 10, 10, 10}},  // touching corners stay
  };
  for (const Case& c : cases) {
    MinMax r = c.a;
    r.CutRect(c.b);
    EXPECT_EQ(r, c.expected) << c.b.MinX << " " << c.b.MinZ;
  }
}

TEST_F(TBRuntimeTest, JumpPlacesBothRingsAroundTheCentreCell) {
  bake.JumpPosition({1, 0, 1});
  EXPECT_EQ(bake.bakeAll, 1);
  EXPECT_TRUE(engine::Log::Contains("QTreeTerrainControl JumpPosition "));
  EXPECT_FLOAT_EQ(bake.mapSize, 38.0f);
  EXPECT_FLOAT_EQ(bake.mapSize2, 152.0f);
  // Ring 0: cell 256 of 512 spans [0, 2]; the ring starts nine cells before it.
  EXPECT_EQ(bake.lastX, 256);
  EXPECT_EQ(bake.lastZ, 256);
  EXPECT_EQ(bake.lastIndex, 256 + 512 * 256);
  EXPECT_EQ(bake.baking0, (MinMax{-18, 20, -18, 20}));
  EXPECT_FLOAT_EQ(bake.bakeRect.x, 494.0f / 1024.0f);
  EXPECT_FLOAT_EQ(bake.bakeRect.w, 38.0f / 1024.0f);
  EXPECT_EQ(bake.box, (std::array<float, 4>{-0.5f, 3.0f, -0.5f, 3.0f}));
  EXPECT_EQ(bake.border0().x, -18.0f);
  // Ring 1: cells of 8, cell 64 of 128 spans [0, 8].
  EXPECT_EQ(bake.lastX2, 64);
  EXPECT_EQ(bake.baking1, (MinMax{-72, 80, -72, 80}));
  EXPECT_FLOAT_EQ(bake.bakeRect2.z, 152.0f / 1024.0f);
  EXPECT_EQ(bake.box2, (std::array<float, 4>{-1.0f, 10.0f, -1.0f, 10.0f}));
}

TEST_F(TBRuntimeTest, PositionsOutsideTheTerrainClampToTheInnerCells) {
  struct Case {
    Vector3 pos;
    int32_t x, z;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{-5000, 0, 99999}, 1, 511},
      {{-512, 0, -511.5f}, 1, 1},  // cell 0 is never the centre
      {{512, 0, 511.9f}, 511, 511},
      {{inf, 0, -inf}, 511, 1},
      {{std::nanf(""), 0, 3e38f}, 1, 511},
  };
  for (const Case& c : cases) {
    bake.JumpPosition(c.pos);
    EXPECT_EQ(bake.lastX, c.x) << c.pos.x;
    EXPECT_EQ(bake.lastZ, c.z) << c.pos.z;
  }
}

TEST_F(TBRuntimeTest, HoldRectangleKeepsTheRingUntilThePositionLeavesIt) {
  bake.JumpPosition({1, 0, 1});
  bake.baked0 = bake.baking0;  // as if ring 0 were baked
  // A new cell (257) but still within 1 unit beyond the centre cell: no move.
  EXPECT_FALSE(bake.SampleCell2({2.9f, 0, 1}));
  EXPECT_FALSE(bake.SampleCell2({-0.4f, 0, 1}));
  EXPECT_TRUE(bake.moves.empty());

  ASSERT_TRUE(bake.SampleCell2({3.5f, 0, 1}));
  ASSERT_EQ(bake.moves.size(), 1u);
  EXPECT_EQ(bake.moves[0].level, 0);
  EXPECT_EQ(bake.moves[0].ix, 257);
  EXPECT_EQ(bake.moves[0].lx, 256);
  EXPECT_EQ(bake.lastX, 257);
  EXPECT_EQ(bake.immediate, 0);  // shifted, nothing baked at once
  // The valid part is the old one cut to the new window.
  EXPECT_EQ(bake.baking0, (MinMax{-16, 22, -18, 20}));
  EXPECT_EQ(bake.baked0, (MinMax{-16, 20, -18, 20}));
  EXPECT_EQ(bake.box, (std::array<float, 4>{1.5f, 5.0f, -0.5f, 3.0f}));
  // The same cell again does nothing.
  EXPECT_FALSE(bake.SampleCell2({3.9f, 0, 1}));
  EXPECT_EQ(bake.moves.size(), 1u);
}

TEST_F(TBRuntimeTest, ARingThatCannotShiftIsBakedAtOnce) {
  bake.JumpPosition({1, 0, 1});
  bake.moveAnswer = false;
  ASSERT_TRUE(bake.SampleCell3({100, 0, 1}));
  ASSERT_EQ(bake.moves.size(), 1u);
  EXPECT_EQ(bake.moves[0].level, 1);
  EXPECT_EQ(bake.moves[0].ix, 76);
  EXPECT_EQ(bake.moves[0].lx, 64);
  EXPECT_EQ(bake.MoveLevel, 1);
  EXPECT_EQ(bake.lastX2, 76);
  EXPECT_EQ(bake.immediate, 1);
  EXPECT_EQ(bake.lastX, 256);  // ring 0 untouched
}

TEST(TBRuntimeSizes, UnusableCellAndTerrainSizesKeepTheDefaults) {
  const float nan = std::nanf("");
  const float cells[] = {0.0f, -3.0f, nan};
  for (float cell : cells) {
    RecordingBake bake;
    bake.cellSize = cell;
    bake.worldSize = {0.0f, 256.0f, nan};
    bake.Initial(128);
    EXPECT_FLOAT_EQ(bake.cellSize, 2.0f);
    EXPECT_FLOAT_EQ(bake.mapSize, 38.0f);
    bake.JumpPosition({1, 0, 1});
    EXPECT_EQ(bake.baking0, (MinMax{-18, 20, -18, 20})) << cell;
    EXPECT_TRUE(std::isfinite(bake.bakeRect.x) && std::isfinite(bake.bakeRect.y));
  }
}

}  // namespace
