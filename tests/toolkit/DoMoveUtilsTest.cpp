#include <cmath>
#include <vector>

#include "tests/toolkit/ListsFixture.h"

using engine::Quaternion;
using engine::Vector3;
using Game::DoMoveUtils;

namespace {

class MoveList : public toolkittest::ListsTest {
 protected:
  static std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (const auto& vo : DoMoveUtils::List()) ids.push_back(vo->id);
    return ids;
  }
};

void ExpectNear(const Vector3& got, const Vector3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(MoveList, MovesAtItsSpeedUntilItsTimeIsUp) {
  auto* t = MakeObject("walker", {1, 0, 1});
  DoMoveUtils::AddMove(7, t, 1, 0, 4, 6, false, false);  // 3 units at 6 per second: half a second
  ExpectNear(t->position(), {1, 0, 1});                   // adding does not move
  const auto* vo = DoMoveUtils::Find(7);
  ASSERT_NE(vo, nullptr);
  EXPECT_FLOAT_EQ(vo->totalTime, 0.5f);
  ExpectNear(vo->step, {0, 0, 6});

  engine::Player::Frame();
  ExpectNear(t->position(), {1, 0, 1.6f});
  ASSERT_TRUE(engine::Player::RunUntil([] { return DoMoveUtils::List().empty(); }, 10));
  // Not clamped: the last tick may carry the object up to one step past the target.
  EXPECT_GE(t->position().z, 4.0f - 1e-4f);
  EXPECT_LE(t->position().z, 4.6f + 1e-4f);
  EXPECT_EQ(t->rotation(), Quaternion::identity);
}

TEST_F(MoveList, ANearTargetMakesNoEntryAndLeavesAnEntryAlone) {
  auto* t = MakeObject("walker");
  DoMoveUtils::AddMove(1, t, 0.05f, 0, 0.05f, 3, false, false);
  EXPECT_TRUE(DoMoveUtils::List().empty());

  DoMoveUtils::AddMove(1, t, 10, 0, 0, 2, false, false);
  engine::Player::Frame();
  DoMoveUtils::AddMove(1, t, t->position().x + 0.01f, 0, 0, 50, true, true);
  const auto* vo = DoMoveUtils::Find(1);
  ASSERT_NE(vo, nullptr);
  ExpectNear(vo->step, {2, 0, 0});  // still on its way to the earlier target
  EXPECT_FLOAT_EQ(vo->currTime, Step);
  EXPECT_FALSE(vo->isAdapterY);
}

TEST_F(MoveList, AnIdAlreadyInTheListIsRetargetedInPlace) {
  auto* a = MakeObject("a");
  auto* b = MakeObject("b");
  auto* c = MakeObject("c");
  DoMoveUtils::AddMove(1, a, 0, 0, 100, 1, false, false);
  DoMoveUtils::AddMove(2, b, 0, 0, 100, 1, false, false);
  DoMoveUtils::AddMove(3, c, 0, 0, 100, 1, false, false);
  engine::Player::RunFrames(5);

  DoMoveUtils::AddMove(2, b, 4, 0, 0.5f, 5, true, false);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3}));
  const auto* vo = DoMoveUtils::Find(2);
  EXPECT_EQ(vo->currTime, 0.0f);
  // From where b stands now, (0, 0, 0.5), to (4, 0, 0.5) at 5 per second.
  EXPECT_FLOAT_EQ(vo->totalTime, 0.8f);
  ExpectNear(vo->step, {5, 0, 0});
  EXPECT_TRUE(vo->isAdapterY);
}

TEST_F(MoveList, SpeedZeroNeverArrivesButStillFollowsTheGround) {
  engine::NavMesh::AddTriangle({-50, 2, -50}, {-50, 2, 50}, {50, 2, -50});
  engine::NavMesh::AddTriangle({50, 2, 50}, {50, 2, -50}, {-50, 2, 50});
  auto* t = MakeObject("idle");
  DoMoveUtils::AddMove(1, t, 5, 0, 0, 0, true, false);
  const auto* vo = DoMoveUtils::Find(1);
  ASSERT_NE(vo, nullptr);
  EXPECT_TRUE(std::isinf(vo->totalTime));
  ExpectNear(vo->step, Vector3::zero);
  engine::Player::RunFrames(3);
  // A fifth of the way to the ground each frame: 0.4, 0.72, 0.976.
  ExpectNear(t->position(), {0, 0.976f, 0});
  EXPECT_EQ(DoMoveUtils::List().size(), 1u);
  DoMoveUtils::RemoveMove(1);
  EXPECT_TRUE(DoMoveUtils::List().empty());
}

TEST_F(MoveList, FollowingTheGroundKeepsTheHeightWhereThereIsNone) {
  engine::NavMesh::AddTriangle({0, 5, 0}, {0, 5, 1}, {1, 5, 0});  // 20 units off the path
  auto* t = MakeObject("walker", {-30, 3, 0});
  DoMoveUtils::AddMove(1, t, -30, 13, 10, 10, true, false);
  engine::Player::Frame();
  ExpectNear(t->position(), {-30, 3, 0.70711f}, 1e-3f);  // the rise of the step is dropped
}

TEST_F(MoveList, TurningTowardsTheMotion) {
  auto* t = MakeObject("walker");
  DoMoveUtils::AddMove(1, t, 10, 0, 0, 1, false, true);
  engine::Player::Frame();
  // Half of the way from facing +z to facing +x in one frame (0.1 s at five per second).
  EXPECT_NEAR(t->eulerAngles().y, 45.0f, 0.5f);
  engine::Player::RunFrames(20);
  ExpectNear(t->forward(), {1, 0, 0}, 1e-3f);
}

TEST_F(MoveList, RemovingAndClearing) {
  auto* t = MakeObject("walker");
  DoMoveUtils::AddMove(1, t, 10, 0, 0, 1, false, false);
  DoMoveUtils::AddMove(2, t, 0, 0, 10, 1, false, false);
  DoMoveUtils::RemoveMove(9);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2}));
  DoMoveUtils::RemoveMove(1);
  EXPECT_EQ(Ids(), std::vector<int32_t>{2});
  DoMoveUtils::ClearAll();
  EXPECT_TRUE(DoMoveUtils::List().empty());
}

TEST_F(MoveList, AnEntryWhoseObjectWasDestroyedIsDropped) {
  auto* gone = MakeObject("gone");
  auto* kept = MakeObject("kept");
  DoMoveUtils::AddMove(1, gone, 10, 0, 0, 1, false, false);
  DoMoveUtils::AddMove(2, kept, 10, 0, 0, 1, false, false);
  engine::Object::Destroy(gone->gameObject());
  engine::Player::RunFrames(2);  // destroyed at the end of the first
  EXPECT_EQ(Ids(), std::vector<int32_t>{2});
  ExpectNear(kept->position(), {0.2f, 0, 0});
}

}  // namespace
