#include <cmath>

#include "engine/core/Transform.h"
#include "tests/toolkit/behaviours/BehavioursFixture.h"
#include "toolkit/behaviours/FlightBehaviours.h"

namespace behaviourtest {
namespace {

using engine::GameObject;
using engine::Vector3;

class FlightBehaviours : public BehavioursTest {};

TEST_F(FlightBehaviours, CurveFlightToAFarPointEndsAfterAboutASecondFarFromItAndCallsOnce) {
  Run(R"(
    flyer = engine.GameObject.Create("flyer")
    curve = flyer:AddComponent("CurveBehaviour")
    calls = 0
    curve.LucFunc = function() calls = calls + 1 end
    curve:SetCurvePos(100, 0, 0, 0, 0.5, 2, 10)
  )");
  auto* flyer = GameObject::Find("flyer");
  ASSERT_NE(flyer, nullptr);
  engine::Player::Frame();
  // A second set-up during the flight changes nothing.
  Run("curve:SetCurvePos(0, 0, -100, 0, 0.5, 2, 10)");
  EXPECT_FLOAT_EQ(flyer->GetComponent<Game::CurveBehaviour>()->m_TargetPos.x, 100);
  int frames = FramesUntil([&] { return Global<int>("calls") > 0; }, 20);
  ASSERT_GT(frames, 0);
  EXPECT_LE(frames + 1, 12);
  EXPECT_LE(flyer->transform()->position().magnitude(), 12.0f);
  engine::Player::RunFrames(5);
  EXPECT_EQ(Global<int>("calls"), 1);
  // Idle again: a new flight runs and calls the same function at its end.
  Run("curve:SetCurvePos(0, 0, 5, 0, 0.5, 0, 10)");
  ASSERT_GT(FramesUntil([&] { return Global<int>("calls") == 2; }, 20), 0);
}

TEST_F(FlightBehaviours, ControlPointSitsAlongTheLineAndIsPushedAlongTheTurnedUp) {
  auto* go = GameObject::Create("c");
  auto* b = go->AddComponent<Game::CurveBehaviour>();
  b->SetCurvePos({0, 0, 10}, 0, 0.5f, 2, 10);
  EXPECT_NEAR(Vector3::Distance(b->m_CtrlPos, {0, 2, 5}), 0, 1e-4f);
  // Target on the start point: the direction is zero, the point only raised.
  auto* b2 = GameObject::Create("d")->AddComponent<Game::CurveBehaviour>();
  b2->SetCurvePos({0, 0, 0}, 0, 0.5f, 3, 10);
  EXPECT_NEAR(Vector3::Distance(b2->m_CtrlPos, {0, 3, 0}), 0, 1e-4f);
  EXPECT_EQ(Game::CurveBehaviour::GetBezierPoint(0.5f, {0, 0, 0}, {0, 2, 0}, {4, 0, 0}), Vector3(1, 1, 0));
}

TEST_F(FlightBehaviours, DestroyedEndObjectFinishesTowardTheLastEndPointSeen) {
  auto* end = GameObject::Create("end");
  end->transform()->setPosition({0, 0, 3});
  auto* b = GameObject::Create("flyer")->AddComponent<Game::CurveBehaviour>();
  b->SetCurveTrans(end->transform(), 1, 0, 0.5f, 0, 100);
  EXPECT_EQ(b->m_TransformPos, Vector3(0, 1, 3));
  engine::Player::RunFrames(2);
  engine::Object::Destroy(end);
  engine::Player::RunFrames(1);
  ASSERT_GT(FramesUntil([&] { return !b->m_IsPlay; }, 30), 0);
  // Flown toward (0, 1, 3), not toward a stale point at the origin.
  EXPECT_EQ(b->m_TargetPos, Vector3(0, 1, 3));
  EXPECT_GT(b->transform()->position().z, 2.0f);
}

TEST_F(FlightBehaviours, DiffuseMoveEndsWithinOneStepOfTheTargetPointOnTheWay) {
  Run(R"(
    mover = engine.GameObject.Create("mover")
    diffuse = mover:AddComponent("DiffuseMoveBehaviour")
    ended = 0
    diffuse.LucFunc = function() ended = ended + 1 end
    diffuse:SetTargetTrans(0, 0, 3, 0, 0, 10, 10)
  )");
  auto* mover = GameObject::Find("mover");
  ASSERT_GT(FramesUntil([&] { return Global<int>("ended") == 1; }, 20), 0);
  EXPECT_NEAR(mover->transform()->position().z, 2.0f, 1e-4f);
  engine::Player::RunFrames(3);
  EXPECT_EQ(Global<int>("ended"), 1);
}

TEST_F(FlightBehaviours, LineMoveChasesTheOriginWithoutSetUpAndCallsEveryFrameOnArrival) {
  auto* go = GameObject::Create("line");
  go->transform()->setPosition({0, 0, 2});
  state.SetGlobal("line", go);
  Run(R"(
    chase = line:AddComponent("LineMoveBehaviour")
    near = 0
    chase.LucFunc = function() near = near + 1 end
  )");
  engine::Player::RunFrames(1);
  EXPECT_NEAR(go->transform()->position().z, 1.0f, 1e-4f);
  engine::Player::RunFrames(4);
  EXPECT_GE(Global<int>("near"), 2);
}

TEST_F(FlightBehaviours, LineMoveWithANullTargetReleasesItsFunctionAndKeepsChasing) {
  auto* go = GameObject::Create("line");
  state.SetGlobal("line", go);
  const int start = state.ReferenceCount();
  Run(R"(
    chase = line:AddComponent("LineMoveBehaviour")
    chase:SetTargetPos(0, 0, 5, 10)
    chase.LucFunc = function() end
  )");
  EXPECT_EQ(state.ReferenceCount(), start + 1);
  Run("chase:SetTargetTrans(nil, 0, 10)");
  EXPECT_EQ(state.ReferenceCount(), start);
  engine::Player::RunFrames(2);
  EXPECT_NEAR(go->transform()->position().z, 2.0f, 1e-4f);
}

TEST_F(FlightBehaviours, MoveFollowLandsOnTheTargetAndCallsEveryFrame) {
  Run(R"(
    target = engine.GameObject.Create("target")
    follower = engine.GameObject.Create("follower")
    follow = follower:AddComponent("MoveFollowBehaviour")
    hits = 0
    follow:SetData(target.transform, 20, 0, function() hits = hits + 1 end)
  )");
  auto* target = GameObject::Find("target");
  auto* follower = GameObject::Find("follower");
  target->transform()->setPosition({5, 0, 0});
  engine::Player::RunFrames(1);
  EXPECT_EQ(follower->transform()->position(), Vector3(5, 0, 0));
  target->transform()->setPosition({7, 0, 0});
  engine::Player::RunFrames(2);
  EXPECT_EQ(follower->transform()->position(), Vector3(7, 0, 0));
  EXPECT_EQ(Global<int>("hits"), 3);
}

TEST_F(FlightBehaviours, MoveFollowWithATargetSetDirectlyWaitsForSetData) {
  auto* target = GameObject::Create("target");
  target->transform()->setPosition({5, 0, 0});
  auto* b = GameObject::Create("f")->AddComponent<Game::MoveFollowBehaviour>();
  b->target = target->transform();
  b->speed = 20;
  engine::Player::RunFrames(2);
  EXPECT_EQ(b->transform()->position(), Vector3(0, 0, 0));
}

TEST_F(FlightBehaviours, HeldFunctionsMayDestroyTheirObjectAndEveryReferenceIsReleased) {
  const int start = state.ReferenceCount();
  Run(R"(
    local a = engine.GameObject.Create("a")
    local line = a:AddComponent("LineMoveBehaviour")
    line.LucFunc = function()
      line.LucFunc = nil
      engine.Object.Destroy(a)
    end
    local b = engine.GameObject.Create("b")
    b:AddComponent("CurveBehaviour").LucFunc = function() end
    b:AddComponent("MoveFollowBehaviour"):SetData(a.transform, 1, 0, function() end)
    b:AddComponent("DiffuseMoveBehaviour").LucFunc = function() end
  )");
  EXPECT_GT(state.ReferenceCount(), start);
  engine::Player::RunFrames(2);
  EXPECT_EQ(GameObject::Find("a"), nullptr);
  engine::Object::Destroy(GameObject::Find("b"));
  engine::Player::RunFrames(1);
  state.CollectGarbage();
  EXPECT_EQ(state.ReferenceCount(), start);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

}  // namespace
}  // namespace behaviourtest
