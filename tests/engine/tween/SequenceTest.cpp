/*
 * Steps transform sequences by hand with Tween::Update and checks where the target stands during
 * and after their parts. The cases cover chained moves, jumps of several hops, kills with and
 * without completion, and a target destroyed midway. SetUp makes a fresh transform after the
 * resets, and the tests animate that one object.
 */
#include "engine/tween/Sequence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/tween/TransformTweens.h"

using namespace engine;
using namespace engine::tween;

namespace {

class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::Reset();
    Tween::Reset();
    t = GameObject::Create("t")->transform();
  }
  void TearDown() override {
    Tween::Reset();
    Player::Reset();
  }
  Transform* t = nullptr;
};

TEST_F(SequenceTest, PartsRunOneAfterAnotherEachFromWhereThePreviousLeftOff) {
  auto seq = Sequence::Create();
  // Both moves are created before either runs, yet the second must start from x = 2 and not from
  // the x = 0 seen at creation, or x would fall back during the second part.
  seq->Append(DoLocalMove(*t, {2, 0, 0}, 1)).Append(DoLocalMove(*t, {2, 0, 4}, 1));
  EXPECT_FLOAT_EQ(seq->duration(), 2);
  Tween::Update(0.5f);
  EXPECT_GT(t->localPosition().x, 0);
  EXPECT_EQ(t->localPosition().z, 0);
  Tween::Update(0.5f);
  EXPECT_EQ(t->localPosition(), Vector3(2, 0, 0));
  Tween::Update(0.5f);
  EXPECT_FLOAT_EQ(t->localPosition().x, 2);
  EXPECT_GT(t->localPosition().z, 0);
  Tween::Update(0.6f);
  EXPECT_EQ(t->localPosition(), Vector3(2, 0, 4));
  EXPECT_FALSE(seq->active());
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(SequenceTest, JumpHopsOverALinearPathAndKillOfItsTargetStopsItWhereItIs) {
  // Two hops of height 2 share one second, so the first peaks at 0.25, where z is a quarter of 4,
  // and lands at 0.5.
  auto jump = DoLocalJump(*t, {0, 0, 4}, 2, 2, 1);
  Tween::Update(0.25f);  // the top of the first hop
  EXPECT_NEAR(t->localPosition().y, 2, 1e-4f);
  EXPECT_NEAR(t->localPosition().z, 1, 1e-4f);
  Tween::Update(0.25f);  // between the hops
  EXPECT_NEAR(t->localPosition().y, 0, 1e-4f);
  EXPECT_EQ(Tween::Kill(t), 1);
  EXPECT_FALSE(jump->active());
  const Vector3 held = t->localPosition();
  Tween::Update(1);
  EXPECT_EQ(t->localPosition(), held);
  // Killed with completion, a sequence drives every part to its end.
  auto again = DoLocalJump(*t, {0, 0, 8}, 1, 3, 1);
  Tween::Update(0.1f);
  again->Kill(true);
  EXPECT_NEAR(Vector3::Distance(t->localPosition(), {0, 0, 8}), 0, 1e-4f);
}

TEST_F(SequenceTest, ADestroyedTargetEndsTheSequenceWithoutAnotherWrite) {
  auto seq = DoLocalJump(*t, {0, 0, 4}, 1, 1, 1);
  Tween::Update(0.2f);
  Object::DestroyImmediate(t->gameObject());
  // Only 0.4 of the 1 second has passed after this step, so the sequence ends because its target
  // is gone and not because its time ran out.
  Tween::Update(0.2f);
  EXPECT_FALSE(seq->active());
}

}  // namespace
