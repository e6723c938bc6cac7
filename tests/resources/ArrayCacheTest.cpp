/*
 * Checks a ring of slots in which a null entry means free, through a full round, a miss, growth
 * and the loss of an entry.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "resources/packs/ArrayCache.h"

using ZFramework::Data::ArrayCache;

namespace {

TEST(ArrayCacheTest, HandsOutFreeSlotsInRingOrderAndGrowsKeepingEntries) {
  engine::Player::Reset();
  auto* go = engine::GameObject::Create("parked");
  ArrayCache<engine::GameObject> ring;
  ring.Initial(256);
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t slot = ring.GetFree();
    ASSERT_EQ(slot, i);
    // GetFree does not reserve anything; the slot counts as taken once an entry is written.
    ring.cache[slot] = go;
  }
  EXPECT_EQ(ring.GetFree(), -1);
  EXPECT_EQ(ring.pos, 0);  // unchanged by the miss
  ring.cache[10] = nullptr;
  EXPECT_EQ(ring.GetFree(), 10);
  EXPECT_EQ(ring.pos, 11);
  ring.cache[10] = go;

  ring.Grow();
  EXPECT_EQ(ring.max, 512);
  EXPECT_EQ(ring.cache[255].get(), go);
  // The search resumes at 11, passes the occupied slots up to 255 and finds the first new one.
  EXPECT_EQ(ring.GetFree(), 256);

  // A parked object that is destroyed frees its slot.
  auto* gone = engine::GameObject::Create("gone");
  ArrayCache<engine::GameObject> small;
  small.Initial(1);
  small.cache[small.GetFree()] = gone;
  EXPECT_EQ(small.GetFree(), -1);
  engine::Object::DestroyImmediate(gone);
  EXPECT_EQ(small.GetFree(), 0);
  engine::Player::Reset();
}

}  // namespace
