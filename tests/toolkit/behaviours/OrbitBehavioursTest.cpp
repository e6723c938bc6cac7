#include <cmath>

#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "tests/toolkit/behaviours/BehavioursFixture.h"
#include "toolkit/behaviours/OrbitBehaviours.h"

namespace behaviourtest {
namespace {

using engine::GameObject;
using engine::Vector3;

class OrbitBehaviours : public BehavioursTest {};

TEST_F(OrbitBehaviours, OrbitTiltIsAWholeDegreeChosenOnceAndPointsKeepDepthZeroBeforeIt) {
  auto* centre = GameObject::Create("centre");
  centre->transform()->setPosition({1, 2, 3});
  state.SetGlobal("centre", centre->transform());
  Run(R"(
    orbiter = engine.GameObject.Create("orbiter")
    orbit = orbiter:AddComponent("RotateAroundBehaviour")
    orbit:SetRotateData(centre, 5, 2)
  )");
  auto* b = GameObject::Find("orbiter")->GetComponent<Game::RotateAroundBehaviour>();
  engine::Player::Frame();
  const float tilt = b->randAng;
  EXPECT_EQ(tilt, std::floor(tilt));
  EXPECT_GE(tilt, 0);
  EXPECT_LE(tilt, 180);
  Run("orbit:SetRotateData(centre, 5, 2)");
  for (int i = 0; i < 30; ++i) {
    engine::Player::Frame();
    EXPECT_EQ(b->randAng, tilt);
    EXPECT_LT(b->progress, 2 * 3.14159266f);
    // Undo the tilt: the point lies at world depth 0 with the centre's x and y around it.
    const Vector3 rel = engine::Quaternion::AngleAxis(-tilt, Vector3::up) * (b->transform()->position() - Vector3(1, 2, 3));
    const Vector3 p = rel + Vector3(1, 2, 3);
    EXPECT_NEAR(p.z, 0, 1e-3f);
    EXPECT_NEAR(p.x, 1 + 2 * std::cos(b->progress), 1e-3f);
    EXPECT_NEAR(p.y, 2 + 2 * std::sin(b->progress), 1e-3f);
  }
}

TEST_F(OrbitBehaviours, JumpHopsTheLastChildAndKillStopsItWhereItIs) {
  Run(R"(
    jumper = engine.GameObject.Create("jumper")
    jump = jumper:AddComponent("JumpBehaviour")
    none = jump:DoLocalJump(4, 1, 2, 1)
  )");
  EXPECT_EQ(state.DoString("assert(none == nil)"), true);
  auto* jumper = GameObject::Find("jumper");
  auto* first = GameObject::Create("first");
  auto* last = GameObject::Create("last");
  first->transform()->SetParent(jumper->transform());
  last->transform()->SetParent(jumper->transform());
  Run("seq = jump:DoLocalJump(4, 1, 2, 1)\n assert(seq.active)");
  engine::Player::RunFrames(3);  // a quarter of the way: the top of the first hop
  EXPECT_NEAR(last->transform()->localPosition().y, 1.0f, 0.2f);
  EXPECT_GT(last->transform()->localPosition().z, 0.5f);
  EXPECT_EQ(first->transform()->localPosition(), Vector3());
  engine::Player::RunFrames(10);
  EXPECT_NEAR(Vector3::Distance(last->transform()->localPosition(), {0, 0, 4}), 0, 1e-4f);
  // A new jump, killed mid-way, stays where it was.
  last->transform()->setLocalPosition({});
  Run("seq = jump:DoLocalJump(4, 1, 1, 1)");
  engine::Player::RunFrames(4);
  Run("jump:KillMove()\n assert(not seq.active)");
  const Vector3 held = last->transform()->localPosition();
  engine::Player::RunFrames(5);
  EXPECT_EQ(last->transform()->localPosition(), held);
}

TEST_F(OrbitBehaviours, DropsMoveTheFirstChildAndKillWithoutAChildDoesNothing) {
  auto* dropper = GameObject::Create("dropper");
  auto* jd = dropper->AddComponent<Game::JumpDropDownBehaviour>();
  auto* dd = dropper->AddComponent<Game::DropDownBehaviour>();
  auto* jb = dropper->AddComponent<Game::JumpBehaviour>();
  dd->KillMove();
  jd->KillMove();
  jb->KillMove();
  EXPECT_EQ(dd->DoLocalDrop(2, 1), nullptr);
  auto* first = GameObject::Create("first");
  auto* second = GameObject::Create("second");
  first->transform()->SetParent(dropper->transform());
  second->transform()->SetParent(dropper->transform());
  jd->DoLocalDrop(3, 0.5f, 2, 1, 1, 0.5f);
  engine::Player::RunFrames(12);
  EXPECT_NEAR(Vector3::Distance(first->transform()->localPosition(), {0, -3, 2}), 0, 1e-4f);
  // The child taken the first time stays the one animated after a re-order.
  first->transform()->setLocalPosition({});
  second->transform()->SetParent(nullptr);
  second->transform()->SetParent(dropper->transform());
  first->transform()->SetParent(nullptr);
  first->transform()->SetParent(dropper->transform());
  jd->DoLocalDrop(1, 0.5f, 1, 1, 1, 0.5f);
  engine::Player::RunFrames(12);
  EXPECT_NEAR(Vector3::Distance(first->transform()->localPosition(), {0, -1, 1}), 0, 1e-4f);
  EXPECT_EQ(second->transform()->localPosition(), Vector3());
  auto tw = dd->DoLocalDrop(2, 1);
  ASSERT_NE(tw, nullptr);
  engine::Player::RunFrames(12);
  EXPECT_NEAR(second->transform()->localPosition().y, -2, 1e-4f);
}

}  // namespace
}  // namespace behaviourtest
