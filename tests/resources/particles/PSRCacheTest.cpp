#include <gtest/gtest.h>

#include "resources/particles/PSRCache.h"

using ZFramework::Data::PSRCache;

namespace {

TEST(PSRCacheTest, SlotsComeInRingOrderSkippingPendingOnesAndAFullRingGrows) {
  PSRCache ring;
  ring.Initial(4);
  EXPECT_EQ(ring.GetFree(), 0);
  ring.state[0] = 1;
  EXPECT_EQ(ring.GetFree(), 1);
  ring.state[1] = 2;
  EXPECT_EQ(ring.GetFree(), 2);
  EXPECT_EQ(ring.GetFree(), 3);  // the search goes on from the last hit
  EXPECT_EQ(ring.pos, 0);        // wrapped after the last slot
  EXPECT_EQ(ring.GetFree(), 2);  // 0 and 1 pending
  ring.state[2] = ring.state[3] = 4;
  EXPECT_EQ(ring.GetFree(), -1);
  EXPECT_EQ(ring.pos, 3);  // unchanged by a failed search

  // Taking from a full ring doubles it; the new slot is the first new one.
  EXPECT_EQ(ring.Take(), 4);
  EXPECT_EQ(ring.max, 8);
  EXPECT_EQ(ring.state[1], 2);  // the pending slots stay where they were
  EXPECT_EQ(ring.GetFree(), 5);

  // Initial keeps the position.
  ring.Initial(16);
  EXPECT_EQ(ring.pos, 6);
  EXPECT_EQ(ring.GetFree(), 6);
}

}  // namespace
