/*
 * Checks the timed turns kept by DoRotateUtils, in a world whose frames last 0.1 s. The tests add
 * turns through static calls, let the fixture's driver tick the list while Player advances frames,
 * then read the object's heading, an entry's fields or the list itself. The list is shared static
 * state, so the same ids recur from test to test, and the fixture has to clear it around each one.
 */
#include <cmath>
#include <vector>

#include "tests/toolkit/ListsFixture.h"

using engine::Quaternion;
using engine::Vector3;
using Game::DoRotateUtils;

namespace {

class TurnList : public toolkittest::ListsTest {
 protected:
  static float Yaw(const engine::Transform* t) { return t->eulerAngles().y; }
};

// Adds a turn from its own Update, which runs before the list's tick of the same frame.
class EarlyTurner : public engine::Behaviour {
 public:
  engine::Transform* target = nullptr;
  int ExecutionOrder() const override { return -100; }
  void Update() override {
    if (target) DoRotateUtils::AddLookAt(5, target, 10, 0, 1);
    // Cleared after use, so the turn is requested in one frame only and later frames leave its
    // time alone.
    target = nullptr;
  }
};

TEST_F(TurnList, TurnsOverItsTimeAndLandsOnTheHeading) {
  auto* t = MakeObject("turner", {0, 0, 0});
  DoRotateUtils::AddLookAt(1, t, 10, 0, 1);  // from facing +z to facing +x: 90 degrees in 1 s
  const auto* vo = DoRotateUtils::Find(1);
  ASSERT_NE(vo, nullptr);
  EXPECT_FLOAT_EQ(vo->speed, 90);
  EXPECT_FLOAT_EQ(vo->currTime, Step);  // the first tick ran inside the call
  EXPECT_NEAR(Yaw(t), 9, 1e-3f);
  // Four more ticks make five in all: 5 x 0.1 s x 90 degrees a second = 45.
  engine::Player::RunFrames(4);
  EXPECT_NEAR(Yaw(t), 45, 1e-3f);
  ASSERT_TRUE(engine::Player::RunUntil([] { return DoRotateUtils::List().empty(); }, 10));
  EXPECT_EQ(t->rotation(), Quaternion::LookRotation({1, 0, 0}));
}

TEST_F(TurnList, TurnsTheShorterWayRound) {
  auto* t = MakeObject("turner");
  t->setRotation(Quaternion::Euler(0, 350, 0));
  // The direction has heading 10. From 350 that is 20 degrees through north or 340 the other way,
  // so a speed of 20 over 1 s proves the shorter way was taken.
  DoRotateUtils::AddLookAtDirection(1, t, std::sin(10 * engine::Mathf::Deg2Rad), std::cos(10 * engine::Mathf::Deg2Rad), 1);
  EXPECT_NEAR(DoRotateUtils::Find(1)->speed, 20, 1e-3f);
  engine::Player::RunFrames(4);  // half way: through north
  EXPECT_NEAR(std::fmod(Yaw(t) + 360, 360), 0, 1e-2f);
}

TEST_F(TurnList, ANearGroundPointIsIgnoredHoweverHighTheObject) {
  auto* t = MakeObject("high", {0, 50, 0});
  // The point is about 0.07 away on the ground but some 50 away in space, so this passes only if
  // height is left out of the distance.
  DoRotateUtils::AddLookAt(1, t, 0.05f, 0.05f, 1);
  EXPECT_TRUE(DoRotateUtils::List().empty());
  // The direction form has no such test.
  DoRotateUtils::AddLookAtDirection(1, t, 0.05f, 0, 1);
  EXPECT_EQ(DoRotateUtils::List().size(), 1u);
}

TEST_F(TurnList, NoTimeSnapsInsideTheCallAndEndsAtTheNextTick) {
  for (float scale : {1.0f, 0.0f}) {  // also with a frame time of 0
    SCOPED_TRACE(scale);
    engine::Time::setTimeScale(scale);
    // A frame has to pass before the frame time reflects the new scale.
    engine::Player::Frame();
    auto* t = MakeObject("snap");
    DoRotateUtils::AddLookAt(1, t, -10, 0, 0);
    EXPECT_EQ(t->rotation(), Quaternion::LookRotation({-1, 0, 0}));
    // With both the turn's time and the frame time at 0, a plain elapsed / total would be 0/0 and
    // put NaN into the rotation.
    EXPECT_FALSE(std::isnan(t->rotation().w));
    engine::Player::Frame();
    EXPECT_TRUE(DoRotateUtils::List().empty());
    EXPECT_EQ(t->rotation(), Quaternion::LookRotation({-1, 0, 0}));
  }
}

TEST_F(TurnList, AnEntryAddedBeforeTheTickIsTickedTwiceThatFrame) {
  auto* t = MakeObject("turner");
  engine::GameObject::Create("early")->AddComponent<EarlyTurner>()->target = t;
  engine::Player::Frame();
  ASSERT_NE(DoRotateUtils::Find(5), nullptr);
  // One tick ran inside the call and one came from the driver later in the frame: 0.2 s, and so 18
  // degrees at 90 a second.
  EXPECT_FLOAT_EQ(DoRotateUtils::Find(5)->currTime, 2 * Step);
  EXPECT_NEAR(Yaw(t), 18, 1e-3f);
}

TEST_F(TurnList, ReuseRemoveAndDestroyedObjects) {
  auto* a = MakeObject("a");
  auto* gone = MakeObject("gone");
  DoRotateUtils::AddLookAt(1, a, 10, 0, 10);
  DoRotateUtils::AddLookAt(2, gone, 10, 0, 10);
  DoRotateUtils::AddLookAt(1, a, 0, -10, 2);  // same id: the entry is reused in place
  ASSERT_EQ(DoRotateUtils::List().size(), 2u);
  EXPECT_EQ(DoRotateUtils::List()[0]->id, 1);
  EXPECT_FLOAT_EQ(DoRotateUtils::List()[0]->totalTime, 2);

  engine::Object::Destroy(gone->gameObject());
  // Destroy takes effect at the end of the first frame, so it is the second frame's tick that
  // finds the object gone and drops entry 2.
  engine::Player::RunFrames(2);
  ASSERT_EQ(DoRotateUtils::List().size(), 1u);
  EXPECT_EQ(DoRotateUtils::List()[0]->id, 1);
  DoRotateUtils::RemoveLookAt(7);
  EXPECT_EQ(DoRotateUtils::List().size(), 1u);
  DoRotateUtils::RemoveLookAt(1);
  EXPECT_TRUE(DoRotateUtils::List().empty());
}

}  // namespace
