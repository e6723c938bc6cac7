/*
 * Runs the move, turn, follow and placement helpers from Lua and checks that scripts work on the
 * same lists the C++ side sees. SetUp builds a camera, a hero and a bar, then loads a script whose
 * named functions the tests call for actions and readings. Frames tick the lists twice, once by
 * the inherited driver and once by the script, which the expected distances take into account.
 */
#include <memory>
#include <string>
#include <tuple>

#include "engine/lua/LuaState.h"
#include "tests/toolkit/ListsFixture.h"
#include "toolkit/Toolkit_lua.h"

using engine::lua::LuaError;
using engine::lua::LuaState;
using engine::lua::Out;

namespace {

class ListsFromScripts : public toolkittest::ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    auto* cam = engine::GameObject::Create("camera");
    cam->setTag(engine::Camera::MainCameraTag);
    cam->AddComponent<engine::Camera>();
    MakeObject("hero", {0, 0, 10});
    bar = engine::ui::UIObject::Create<engine::ui::UIComponent>();
    bar->setName("bar");

    Game::OpenToolkitLists(state);
    // Each Out parameter becomes a return value in Lua, so Position gives a script three numbers.
    state.Function("Position", [](engine::Transform* t, Out<float>& x, Out<float>& y, Out<float>& z) {
      const engine::Vector3 p = t->position();
      *x = p.x, *y = p.y, *z = p.z;
    });
    state.Function("Yaw", [](engine::Transform* t) { return t->eulerAngles().y; });
    state.SetGlobal("bar", bar);
    // Runs last because it looks up the hero, the main camera and the bar while loading.
    Run(R"(
      local Move, Turn, Follow = Game.DoMoveUtils, Game.DoRotateUtils, Game.UIFollowUtils
      hero = engine.GameObject.Find("hero").transform
      Game.UIUtils.Init(engine.Camera.main)
      function Start()
        Move.AddMove(1, hero, 0, 0, 14, 10, false, false)
        Turn.AddLookAt(2, hero, 0, 0, 0)   -- face the origin at once
        Follow.AddFollow(bar, hero, 0)
      end
      function Tick() Turn.Update() Move.Update() end
      function LateTick() Follow.Update() end
      function Where() return Position(hero) end
      function Heading() return Yaw(hero) end
      function Bar() return bar.x, bar.y, bar.visible end
      function Clear() Turn.ClearAll() Move.ClearAll() Follow.ClearAll() end
    )");
  }
  void TearDown() override {
    // The fixture gives up its own reference to the bar before the base class resets the UI.
    bar.reset();
    ListsTest::TearDown();
  }
  void Run(const std::string& text) {
    try {
      state.Run(text);
    } catch (const LuaError& e) {
      ADD_FAILURE() << e.what() << "\n" << e.Trace();
    }
  }
  template <class R = void>
  R CallScript(const char* name) {
    return state.GetFunction(name).Call<R>();
  }
  // One frame with the lists ticked by the script, as the app's update component ticks them.
  void Frame() {
    engine::Player::Frame();
    CallScript("Tick");
    // Following comes after moving, so the bar is placed at the hero's new position in the same
    // frame.
    CallScript("LateTick");
  }

  LuaState state;
  std::shared_ptr<engine::ui::UIComponent> bar;
};

TEST_F(ListsFromScripts, ScriptsMoveTurnAndFollow) {
  CallScript("Start");
  // The hero stands at z = 10 and faces the origin, so it looks along -z. The turn has no time and
  // is complete as soon as the call returns.
  EXPECT_NEAR(CallScript<float>("Heading"), 180, 1e-3f);
  auto [bx, by, shown] = CallScript<std::tuple<float, float, bool>>("Bar");
  // The hero is on the camera's axis, so the bar lands in the middle of the 1280 x 720 screen.
  EXPECT_NEAR(bx, 640, 1e-2f);
  EXPECT_NEAR(by, 360, 1e-2f);
  EXPECT_TRUE(shown);

  // The fixture's own driver ticks the lists too: two ticks of 1 unit a frame.
  Frame();
  auto [x, y, z] = CallScript<std::tuple<float, float, float>>("Where");
  EXPECT_NEAR(x, 0, 1e-4f);
  EXPECT_NEAR(y, 0, 1e-4f);
  EXPECT_NEAR(z, 12, 1e-4f);
  EXPECT_TRUE(Game::DoRotateUtils::List().empty());
  // Two more steps take the hero from 12 to its goal at 14, and the finished move leaves the list
  // within this frame.
  Frame();
  EXPECT_TRUE(Game::DoMoveUtils::List().empty());

  CallScript("Clear");
  EXPECT_TRUE(Game::UIFollowUtils::List().empty());
}

TEST_F(ListsFromScripts, PlacementOverloadsAndDestroyedObjects) {
  Run("Game.UIUtils.UIFollow(bar, 0, 0, -10)");
  EXPECT_FALSE(std::get<2>(CallScript<std::tuple<float, float, bool>>("Bar")));  // behind the camera
  Run("Game.UIUtils.UIFollow(bar, 0, 0, 10, engine.Camera.main)");
  EXPECT_TRUE(bar->visible());
  Run("Game.UIUtils.UIFollow(bar, hero, 1) Game.UIUtils.DoPath(hero, {1, 2}, 3)");
  // The last argument raises the point by 1, and y runs downwards, so the bar sits above the
  // middle line at 360.
  EXPECT_LT(bar->y(), 360.0f);

  // The script's global still refers to the destroyed hero, so the call must raise an error and
  // leave no entry behind.
  engine::Object::DestroyImmediate(engine::GameObject::Find("hero"));
  try {
    state.Run("Game.DoMoveUtils.AddMove(1, hero, 1, 2, 3, 1, false, false)");
    ADD_FAILURE() << "no error";
  } catch (const LuaError&) {
  }
  EXPECT_TRUE(Game::DoMoveUtils::List().empty());
}

}  // namespace
