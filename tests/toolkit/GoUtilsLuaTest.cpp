/*
 * Drives the Game.GoUtils functions from Lua and checks what they do to objects, tweens and nav
 * mesh agents. Scripts reach the scene through globals set before they run, and numbers come back
 * through other globals that the C++ side reads. A script failure arrives as LuaError and is
 * turned into text, so a test can either demand a clean run or look into the message. Objects,
 * tweens, mesh and log outlive a single test, so they are reset before and after each, and time
 * moves only when a test runs frames of 0.1 s. The hierarchy switches are called directly from
 * C++.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/lua/LuaState.h"
#include "engine/physics/NavMesh.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/NavMeshAgent.h"
#include "engine/tween/Tween.h"
#include "toolkit/GameUtils.h"
#include "toolkit/Toolkit_lua.h"

using engine::GameObject;
using engine::Vector3;
using engine::lua::LuaError;

namespace {

class GoUtilsFromScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0.1);
    Game::OpenToolkitHelpers(state);
    root = GameObject::Create("Root");
    child = GameObject::Create("Child");
    child->transform()->SetParent(root->transform());
    // root goes in as a game object and child as a transform, so the scripts exercise both kinds
    // of argument the functions accept.
    state.SetGlobal("root", root);
    state.SetGlobal("child", child->transform());
  }
  void TearDown() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0);
  }
  static void ResetAll() {
    engine::tween::Tween::Reset();
    engine::Player::Reset();
    engine::NavMesh::Reset();
    engine::Log::Reset();
  }
  // Gives an empty string when the script ran through. Only LuaError is caught; another exception
  // would end the test.
  std::string RunError(const std::string& text) {
    try {
      state.Run(text);
    } catch (const LuaError& e) {
      return e.what();
    }
    return {};
  }
  void Run(const std::string& text) { EXPECT_EQ(RunError(text), "") << text; }
  // Run hands nothing back, so the results travel through the globals r1 to r3. Each call
  // overwrites them, which is harmless because the values are copied into the tuple before
  // returning.
  std::tuple<float, float, float> Three(const std::string& expr) {
    Run("local a, b, c = " + expr + "\n r1, r2, r3 = a, b, c");
    auto g = state.Globals();
    return {g.Get<float>(std::string("r1")), g.Get<float>(std::string("r2")), g.Get<float>(std::string("r3"))};
  }
  static void ExpectNear(std::tuple<float, float, float> got, Vector3 want) {
    EXPECT_NEAR(std::get<0>(got), want.x, 1e-5f);
    EXPECT_NEAR(std::get<1>(got), want.y, 1e-5f);
    EXPECT_NEAR(std::get<2>(got), want.z, 1e-5f);
  }

  engine::lua::LuaState state;
  GameObject* root = nullptr;
  GameObject* child = nullptr;
};

TEST_F(GoUtilsFromScripts, PoseOperationsTakeObjectsOrComponentsAndGiveNumbers) {
  Run("Game.GoUtils.SetRotation(root, 0, 90, 0)");
  // A yaw of 90 degrees carries the default forward +z onto +x.
  ExpectNear(Three("Game.GoUtils.GetForward(root.transform)"), {1, 0, 0});
  Run("Game.GoUtils.SetRotation(root.transform, 0, 0, 0)");
  ExpectNear(Three("Game.GoUtils.GetAroundPosition(root.transform, 2, 0)"), {-2, 0, 0});
  // Forward is (1, 0, 0) and the start (5, 1, 0); the last two numbers go 2 to the left and 3
  // ahead. That gives x = 5 + 3 = 8, y = 1 and z = 0 + 2 = 2. The call above has the same form, 2
  // to the left and 0 ahead of an object facing +z.
  ExpectNear(Three("Game.GoUtils.GetAroundPositionByForward(1, 0, 0, 5, 1, 0, 2, 3)"), {8, 1, 2});
  // A zero direction has no heading, so the rotation must stay as it was.
  Run("Game.GoUtils.LookDirection(child, 0, 0, 0)");
  EXPECT_EQ(child->transform()->rotation(), engine::Quaternion::identity);
  Run("Game.GoUtils.SetPositionAndLookAt(child, 0, 0, 5)");
  ExpectNear(Three("Game.GoUtils.GetPosition(child)"), {0, 0, 5});
  ExpectNear(Three("Game.GoUtils.GetForward(child)"), {0, 0, 1});

  Run("path = Game.GoUtils.GetFullPath(child)  rootPath = Game.GoUtils.GetFullPath(root.transform)");
  EXPECT_EQ(state.Globals().Get<std::string>(std::string("path")), "Root.Child");
  EXPECT_EQ(state.Globals().Get<std::string>(std::string("rootPath")), "Root");

  // A null parent re-parents to the root of the scene and resets the pose.
  Run("Game.GoUtils.SetParentAndReset(child, nil)");
  EXPECT_EQ(child->transform()->parent(), nullptr);
  EXPECT_EQ(child->transform()->localPosition(), Vector3(0, 0, 0));

  // Missing or destroyed objects are script errors naming the argument.
  EXPECT_NE(RunError("Game.GoUtils.SetPosition(nil, 1, 2, 3)").find("game object or component expected"),
            std::string::npos);
  EXPECT_NE(RunError("Game.GoUtils.GetPosition(nil)"), "");
  engine::Object::DestroyImmediate(root);
  EXPECT_NE(RunError("Game.GoUtils.SetRotation(root, 0, 1, 0)"), "");
}

TEST_F(GoUtilsFromScripts, LayersChangeOnlyOnActiveRenderers) {
  root->AddComponent<engine::MeshRenderer>();
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->transform()->SetParent(root->transform());
  hidden->AddComponent<engine::MeshRenderer>();
  // This object does have a renderer; being inactive is the only reason its layer stays 0.
  hidden->SetActive(false);
  Run("Game.GoUtils.SetLayerRecursively(root, 5)");
  EXPECT_EQ(root->layer(), 5);
  EXPECT_EQ(child->layer(), 0);  // no renderer
  EXPECT_EQ(hidden->layer(), 0);
}

TEST_F(GoUtilsFromScripts, LookAtTweenReturnsAtOnceAndFacesThePointAfterItsTime) {
  Run("Game.GoUtils.DoLookAt(root, 10, 0, 0, 1)");
  // Starting the tween turns nothing yet: the root still faces +z until frames run.
  ExpectNear(Three("Game.GoUtils.GetForward(root.transform)"), {0, 0, 1});
  engine::Player::RunFrames(5);
  auto [x, y, z] = Three("Game.GoUtils.GetForward(root.transform)");
  // Half the time has gone, so the turn must be under way but not done. The wide bounds avoid
  // tying the test to one easing curve.
  EXPECT_GT(x, 0.1f);
  EXPECT_LT(x, 0.99f);
  std::ignore = y;
  std::ignore = z;
  engine::Player::RunFrames(5);  // ten frames of 0.1 s in all
  ExpectNear(Three("Game.GoUtils.GetForward(root.transform)"), {1, 0, 0});

  // A destroyed transform ends its tween without another write.
  Run("Game.GoUtils.DoLookAt(child, 0, 0, -10, 1)");
  engine::Player::RunFrames(2);
  engine::Object::DestroyImmediate(child);
  engine::Player::RunFrames(3);
  // Zero also shows that the root's finished tween has left the active set, not just the one whose
  // transform was destroyed.
  EXPECT_EQ(engine::tween::Tween::ActiveCount(), 0);
}

TEST_F(GoUtilsFromScripts, NavigationWarpsOntoTheMeshAndSamplesBelowThePoint) {
  // A flat floor at height 3. The walker starts 6 units above it, so its agent is not on the mesh
  // at first.
  engine::NavMesh::AddTriangle({-10, 3, -10}, {-10, 3, 10}, {10, 3, 0});
  GameObject* walker = GameObject::Create("walker");
  walker->transform()->setPosition({5, 9, 0});
  auto* agent = walker->AddComponent<engine::NavMeshAgent>();
  state.SetGlobal("agent", agent);
  Run("Game.GoUtils.SetNavmeshDestination(agent, 1, 3, 1, false)");
  EXPECT_FALSE(agent->hasPath());  // not on the mesh yet: nothing
  // The stray 0.0005 and -0.0002 must not survive: the agent is expected at x = 0 and z = 0, not
  // merely near them.
  Run("Game.GoUtils.NavmeshWarp(agent, 0.0005, 3, -0.0002)");
  EXPECT_EQ(walker->transform()->position(), Vector3(0, 3, 0));
  Run("Game.GoUtils.SetNavmeshDestination(agent, 1, 3, 1, false)");
  EXPECT_TRUE(agent->hasPath());
  // The false passed as the last argument ends up here: the agent does not turn the object itself.
  EXPECT_FALSE(agent->updateRotation());
  EXPECT_EQ(agent->destination(), Vector3(1, 3, 1));
  Run("Game.GoUtils.StopNavmeshMove(agent, root.transform)");
  EXPECT_TRUE(agent->isStopped());
  // A warp far from the mesh does not move the agent.
  Run("Game.GoUtils.NavmeshWarp(agent, 0, 40, 0)");
  EXPECT_EQ(walker->transform()->position(), Vector3(0, 3, 0));

  // The floor is 15 units below the point, far beyond the 0.5 passed as the last argument, so the
  // search has to reach downwards. From height 40 nothing is found even with 5, and the point
  // comes back as given.
  ExpectNear(Three("Game.GoUtils.GetNavmeshPosition(2, 18, 1, 0.5)"), {2, 3, 1});
  ExpectNear(Three("Game.GoUtils.GetNavmeshPosition(2, 40, 1, 5)"), {2, 40, 1});
  EXPECT_NE(RunError("Game.GoUtils.NavmeshWarp(nil, 0, 0, 0)"), "");
}

TEST_F(GoUtilsFromScripts, HierarchySwitchesReachInactiveParts) {
  GameObject* effect = GameObject::Create("Effect");
  effect->transform()->SetParent(child->transform());
  effect->AddComponent<engine::ParticleSystem>();
  auto* body = effect->AddComponent<engine::MeshRenderer>();
  auto* top = root->AddComponent<engine::MeshRenderer>();
  child->SetActive(false);
  effect->SetActive(false);
  Game::GameUtils::SetChildParticle(*root, true);
  EXPECT_TRUE(effect->activeSelf());
  // Only the particle object's own active flag is switched on; its parent keeps its state, so the
  // effect is still not active in the scene.
  EXPECT_FALSE(child->activeSelf());
  Game::GameUtils::SetChildMeshRender(*root, false);
  // The renderer is reached although its parent is inactive, and the one on the starting object
  // itself is switched as well.
  EXPECT_FALSE(body->enabled());
  EXPECT_FALSE(top->enabled());
}

}  // namespace
