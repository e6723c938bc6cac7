/*
 * Checks two components that live on the boot object. AppUpdateControl advances the turn, move and
 * follow lists once a frame, in that order, and empties them when the scene changes.
 * AppQuitControl writes changed settings to the user file on focus loss and at quit. Both fixtures
 * add their component and run one frame so that it has started before a test acts.
 */
#include "startup/boot/AppComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/NavMesh.h"
#include "engine/ui/UI.h"
#include "tests/assets/steps/StepsFixture.h"
#include "tests/support/TempDir.h"
#include "toolkit/DoMoveUtils.h"
#include "toolkit/DoRotateUtils.h"
#include "toolkit/UIFollowUtils.h"
#include "toolkit/UIUtils.h"

namespace {

using engine::Vector3;
using Game::DoMoveUtils;
using Game::DoRotateUtils;
using Game::UIFollowUtils;
using Game::UIUtils;

class AppUpdateControlTest : public ::testing::Test {
 protected:
  // The tagged camera is created before the boot object, so it can be found when AppUpdateControl
  // starts and passes it on.
  void SetUp() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0.1);
    auto* go = engine::GameObject::Create("camera");
    go->setTag(engine::Camera::MainCameraTag);
    camera = go->AddComponent<engine::Camera>();
    auto* boot = engine::GameObject::Create("boot");
    engine::GameObject::DontDestroyOnLoad(boot);  // as the boot chain keeps it
    boot->AddComponent<AppUpdateControl>();
    engine::Player::Frame();  // its start, and a frame time of one step from now on
  }
  void TearDown() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0);
  }
  // The lists, cameras and screen are static, so entries left by one test would otherwise be
  // advanced in the next.
  static void ResetAll() {
    DoMoveUtils::ClearAll();
    DoRotateUtils::ClearAll();
    UIFollowUtils::ResetForTests();
    UIUtils::ResetForTests();
    engine::ui::ResetAll();
    engine::Player::Reset();
    engine::Camera::ResetForTests();
    engine::NavMesh::Reset();
    engine::Screen::Reset();
    engine::Log::Reset();
  }
  static engine::Transform* MakeObject(const char* name, Vector3 position = {}) {
    auto* t = engine::GameObject::Create(name)->transform();
    t->setPosition(position);
    return t;
  }

  engine::Camera* camera = nullptr;
};

TEST_F(AppUpdateControlTest, HandsTheMainCameraToTheFollowLists) {
  EXPECT_EQ(UIFollowUtils::MainCamera(), camera);
  EXPECT_EQ(UIUtils::MainCamera(), camera);
}

TEST_F(AppUpdateControlTest, TurnsRunBeforeMovesAndFollowsAfterBoth) {
  // A turn towards +x over one second (9 degrees a frame) and a move along +z that turns the
  // object half way towards its motion each frame: turn then move leaves it at 9 degrees, move
  // then turn at 13.5.
  auto* hero = MakeObject("hero", {0, 0, 10});
  DoRotateUtils::AddLookAtDirection(1, hero, 1, 0, 1.0f);  // takes its first step at once
  DoMoveUtils::AddMove(2, hero, 0, 0, 20, 1.0f, false, true);
  auto bar = engine::ui::UIObject::Create<engine::ui::UIComponent>();
  UIFollowUtils::AddFollow(bar, hero, 0);

  engine::Player::Frame();
  // The add already turned the hero to 9 degrees. Turning first gives 18, which the move halves
  // towards its own direction at 0, leaving 9. Moving first would give 4.5 and then 13.5, well
  // outside the tolerance of 1.
  EXPECT_NEAR(hero->eulerAngles().y, 9.0f, 1.0f);
  // The move's 1.0 is a speed: one unit a second for 0.1 seconds takes z from 10 to 10.1.
  EXPECT_NEAR(hero->position().z, 10.1f, 1e-4f);
  // The follow placed the bar over where the move left the hero in this frame.
  auto reference = engine::ui::UIObject::Create<engine::ui::UIComponent>();
  // Placed directly from the hero's final position. Had the follow run before the move, the bar
  // would still show the position at z = 10.
  UIUtils::UIFollow(reference, hero, 0);
  EXPECT_FLOAT_EQ(bar->x(), reference->x());
  EXPECT_FLOAT_EQ(bar->y(), reference->y());
}

TEST_F(AppUpdateControlTest, EverySceneChangeEmptiesTheListsFilledInThatFrame) {
  // The second scene shows that the clearing works on later changes too, not just the first.
  for (const char* scene : {"town", "field"}) {
    SCOPED_TRACE(scene);
    auto* hero = MakeObject("hero", {0, 0, 10});
    // The hero outlives the scene change, so the lists cannot become empty merely because their
    // target was destroyed.
    engine::GameObject::DontDestroyOnLoad(hero->gameObject());
    // Neither this five-second turn nor the 30-unit move at one unit a second can finish within
    // one 0.1 second frame, so an empty list means it was cleared.
    DoRotateUtils::AddLookAtDirection(1, hero, 1, 0, 5.0f);
    DoMoveUtils::AddMove(2, hero, 0, 0, 40, 1.0f, false, false);
    UIFollowUtils::AddFollow(engine::ui::UIObject::Create<engine::ui::UIComponent>(), hero, 0);
    engine::SceneManager::LoadScene(scene);
    engine::Player::Frame();
    EXPECT_TRUE(DoRotateUtils::List().empty());
    EXPECT_TRUE(DoMoveUtils::List().empty());
    EXPECT_TRUE(UIFollowUtils::List().empty());
  }
}

class AppQuitControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    morvane::test::ResetUpdateState();
    morvane::test::UseClientFolders(client.path(), "");
    engine::GameObject::Create("boot")->AddComponent<AppQuitControl>();
    engine::Player::Frame();
  }
  void TearDown() override { morvane::test::ResetUpdateState(); }

  // A change in memory only, as the scripts make them between saves.
  static void Change(const std::string& value) {
    LocalSetting::Setting().FindOrCreateSection("game").Add("k", value);
    // Adding to the section directly bypasses SetString, so the changed flag has to be raised by
    // hand.
    LocalSetting::Changed = true;
  }
  // Reads the file anew on each call, so it shows what was saved and not what is in memory.
  std::string UserFile() const { return client.Read("persistent/androidsetting.ini"); }

  morvane::test::TempDir client;
};

TEST_F(AppQuitControlTest, SavesOnEveryFocusLossAndAtQuitButNotOnFocusGain) {
  Change("one");
  engine::Player::SetFocus(false);
  EXPECT_NE(UserFile().find("k=one"), std::string::npos);
  EXPECT_FALSE(LocalSetting::Changed);

  Change("two");
  engine::Player::SetFocus(true);
  EXPECT_EQ(UserFile().find("k=two"), std::string::npos);
  // The flag stays up, so the change is still pending and the next focus loss writes it.
  EXPECT_TRUE(LocalSetting::Changed);
  engine::Player::SetFocus(false);
  EXPECT_NE(UserFile().find("k=two"), std::string::npos);

  Change("three");
  // Focus was already lost before this change, so the write has to come from the quit.
  engine::Player::Quit();
  EXPECT_NE(UserFile().find("k=three"), std::string::npos);
}

}  // namespace
