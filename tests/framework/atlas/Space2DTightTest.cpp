// The cell allocator's search order, shapes and accounting.
#include <gtest/gtest.h>

#include "framework/atlas/Space2DTight.h"

using engine::Vector2Int;
using morvane::Framework::Space2DTight;
using morvane::Framework::SpaceState;

namespace {

// Returns the granted cell; on a refusal the expectation fails and the result stays at (-1, -1),
// which is no valid cell.
Vector2Int Alloc(Space2DTight& s, int w, int h) {
  Vector2Int xy{-1, -1};
  EXPECT_TRUE(s.Alloc2(w, h, xy)) << w << "x" << h;
  return xy;
}

TEST(Space2DTight, SlotsAreGrantedInBlockAndSearchOrder) {
  Space2DTight s(16);
  // Sixteen cells a side make 2 x 2 blocks of 8 x 8 cells, and Space counts the free cells, 16 x
  // 16 = 256.
  ASSERT_EQ(s.warp, 2);
  ASSERT_EQ(s.Space(), 256);
  EXPECT_EQ(Alloc(s, 1, 1), Vector2Int(0, 0));
  EXPECT_EQ(Alloc(s, 2, 2), Vector2Int(2, 0));
  // Column 0 holds the used cell, columns 2 and 3 the 2 x 2 slot.
  EXPECT_EQ(Alloc(s, 1, 8), Vector2Int(1, 0));
  EXPECT_EQ(s.Space(), 256 - 1 - 4 - 8);

  Space2DTight t(16);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Alloc(t, 1, 1), Vector2Int(i, 0));
  EXPECT_EQ(Alloc(t, 1, 1), Vector2Int(0, 1));
  for (int i = 1; i < 8; ++i) Alloc(t, 1, 1);  // row 1 full
  // Rows 0 and 1 are full, so the first free vertical pair starts at row 2 and covers (0, 2) and
  // (0, 3).
  EXPECT_EQ(Alloc(t, 1, 2), Vector2Int(0, 2));
  EXPECT_TRUE(t.states[0].Used(0, 3));
  // Slots line up with their own size, so a 4 x 2 slot may start at column 0 or 4. The pair just
  // placed blocks column 0.
  EXPECT_EQ(Alloc(t, 4, 2), Vector2Int(4, 2));
  EXPECT_EQ(t.Space(), 256 - 16 - 2 - 8);
}

TEST(Space2DTight, AFullBlockPassesToTheNextAndAFullAllocatorRefusesWithoutChange) {
  Space2DTight s(16);
  s.states[0].state = SpaceState::kFull;
  EXPECT_EQ(Alloc(s, 1, 1), Vector2Int(8, 0));
  for (auto& st : s.states) st.state = SpaceState::kFull;
  const int before = s.Space();
  Vector2Int xy{5, 5};
  EXPECT_FALSE(s.Alloc2(1, 1, xy));
  EXPECT_EQ(s.Space(), before);
  EXPECT_EQ(xy, Vector2Int(5, 5));
}

TEST(Space2DTight, ShapesThatOneBlockCannotServeAreRefused) {
  // Refused are shapes of more than 8 cells, such as 4 x 4 and 2 x 8, and sides that are zero,
  // negative or no power of two.
  const Vector2Int refused[] = {{4, 4}, {3, 1}, {2, 8}, {4, 8}, {8, 2}, {8, 8}, {0, 1}, {16, 1}, {-1, 1}};
  for (Vector2Int shape : refused) {
    Space2DTight s(16);
    Vector2Int xy;
    EXPECT_FALSE(s.Alloc2(shape.x, shape.y, xy)) << shape.x << "x" << shape.y;
    EXPECT_EQ(s.Space(), 256);
    for (const auto& st : s.states) EXPECT_EQ(st.state, 0u);
  }
  Space2DTight tiny(7);  // no whole block
  Vector2Int xy;
  EXPECT_FALSE(tiny.Alloc2(1, 1, xy));
  // The count is 7 x 7 = 49 even though no block exists to serve a request, so free space alone
  // does not promise a slot.
  EXPECT_EQ(tiny.Space(), 49);
}

TEST(Space2DTight, EveryServedShapeFillsABlockExactly) {
  const Vector2Int shapes[] = {{1, 1}, {2, 1}, {4, 1}, {8, 1}, {1, 2}, {1, 4}, {1, 8}, {2, 2}, {4, 2}, {2, 4}};
  for (Vector2Int shape : shapes) {
    Space2DTight s(8);
    int granted = 0;
    Vector2Int xy;
    while (s.Alloc2(shape.x, shape.y, xy)) {
      EXPECT_EQ(xy.x % shape.x, 0);
      EXPECT_EQ(xy.y % shape.y, 0);
      ++granted;
    }
    // For example, 4 x 2 takes 8 of the 64 cells, so exactly 8 grants fit before the loop ends.
    EXPECT_EQ(granted, 64 / (shape.x * shape.y)) << shape.x << "x" << shape.y;
    EXPECT_TRUE(s.states[0].IsFull());
    EXPECT_EQ(s.Space(), 0);
  }
}

}  // namespace
