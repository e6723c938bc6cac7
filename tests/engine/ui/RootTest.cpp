/*
 * Exercises the UI root, the stage camera and object lifetime through the public UI calls. Screen
 * size flows from Stage into the root, which divides it by the content scale factor, and relations
 * pass the root's size changes on to bound objects. Other tests cover point conversion, camera
 * hooks, disposal, scene loads and popups. Stage, UIRoot and StageCamera are reached through
 * static calls, so the tests share them and rely on the fixture's reset between runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiTestFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

using namespace engine;
using namespace engine::ui;

namespace {

class RootTest : public uitest::UiTest {};

TEST_F(RootTest, RootFollowsTheScreenAndBoundObjectsFollowTheRoot) {
  Stage::SetScreenSize(1920, 1080);
  auto root = UIRoot::Instance();
  // The root's size is the screen size divided by this factor: 1920 / 1.5 = 1280 and 1080 / 1.5 =
  // 720.
  root->SetContentScaleFactor(1.5f);
  EXPECT_FLOAT_EQ(root->width(), 1280);
  EXPECT_FLOAT_EQ(root->height(), 720);

  auto screen = UIObject::Create<UIComponent>();
  screen->MakeFullScreen();
  screen->AddRelation(root, RelationType::Size);
  screen->AddRelation(root, RelationType::Size);  // bound once per type
  auto wide = UIObject::Create<UIObject>();
  wide->SetSize(100, 50);
  // Only the width is bound, so the height must stay 50. This object is not added to the root: a
  // relation works without a parent link.
  wide->AddRelation(root, RelationType::Width);
  root->AddChild(screen);

  // The root grows from 1280 to 1600, and followers take the difference of 320: the full-screen
  // one goes 1280 + 320 = 1600, the other 100 + 320 = 420. If the repeated Size relation counted
  // twice, the first would reach 1920.
  Stage::SetScreenSize(2400, 1080);
  EXPECT_FLOAT_EQ(screen->width(), 1600);
  EXPECT_FLOAT_EQ(screen->height(), 720);
  EXPECT_FLOAT_EQ(wide->width(), 420);
  EXPECT_FLOAT_EQ(wide->height(), 50);

  screen->RemoveRelation(root, RelationType::Size);
  Stage::SetScreenSize(1920, 1080);
  // With the relation gone the root shrinks back to 1280 but this object keeps its last width.
  EXPECT_FLOAT_EQ(screen->width(), 1600);
  root->SetContentScaleFactor(0);  // refused
  EXPECT_FLOAT_EQ(root->contentScaleFactor(), 1.5f);
  EXPECT_TRUE(Log::Contains("scale factor"));
}

TEST_F(RootTest, ObjectsBoundToEachOtherResizeOnce) {
  auto a = UIObject::Create<UIObject>();
  auto b = UIObject::Create<UIObject>();
  a->AddRelation(b, RelationType::Size);
  b->AddRelation(a, RelationType::Size);
  int changes = 0;
  // Counts resizes of b, so a change echoed around the a-b cycle would show up as more than one.
  b->onSizeChanged.Add([&] { ++changes; });
  a->SetSize(10, 10);
  EXPECT_FLOAT_EQ(b->width(), 10);
  EXPECT_EQ(changes, 1);
  b.reset();  // a follower that is gone is skipped
  a->SetSize(20, 20);
  EXPECT_FLOAT_EQ(a->width(), 20);
}

TEST_F(RootTest, ScreenPointsConvertThroughRootOffsetAndScale) {
  auto root = UIRoot::Instance();
  root->SetContentScaleFactor(2);
  root->SetXY(0, 40);  // a notch shifts the UI down
  auto panel = UIObject::Create<UIComponent>();
  panel->SetXY(100, 50);
  root->AddChild(panel);
  // The root's offset is removed before its scale: (300 - 0) / 2 = 150 and (240 - 40) / 2 = 100.
  Vector2 local = root->GlobalToLocal({300, 240});
  EXPECT_FLOAT_EQ(local.x, 150);
  EXPECT_FLOAT_EQ(local.y, 100);
  // The panel then subtracts its own position: 150 - 100 = 50 and 100 - 50 = 50.
  Vector2 inPanel = panel->GlobalToLocal({300, 240});
  EXPECT_FLOAT_EQ(inPanel.x, 50);
  EXPECT_FLOAT_EQ(inPanel.y, 50);
  // The way back runs in reverse: (50 + 100) * 2 + 0 = 300 and (50 + 50) * 2 + 40 = 240.
  Vector2 back = panel->LocalToGlobal(inPanel);
  EXPECT_FLOAT_EQ(back.x, 300);
  EXPECT_FLOAT_EQ(back.y, 240);
}

TEST_F(RootTest, StageCameraHandsItselfToHooksWhenEnabled) {
  std::vector<StageCamera*> seen;
  std::vector<float> sizes;
  int id = StageCamera::AddEnabledHook([&](StageCamera& c) {
    seen.push_back(&c);
    // The size is recorded inside the hook because reading it later could not show whether the
    // camera was fitted before or after the call.
    sizes.push_back(c.orthographicSize());
  });
  EXPECT_TRUE(seen.empty());  // no camera yet
  Stage::SetScreenSize(1000, 500);
  UIRoot::Instance();  // makes the camera
  auto* camera = StageCamera::main();
  ASSERT_TRUE(camera);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], camera);
  EXPECT_FLOAT_EQ(sizes[0], 500 / 2 * StageCamera::UnitsPerPixel);  // fitted before the hand-over
  EXPECT_FLOAT_EQ(camera->aspect(), 2);

  // A user registering late is handed the enabled camera at once.
  StageCamera* late = nullptr;
  StageCamera::AddEnabledHook([&](StageCamera& c) { late = &c; });
  EXPECT_EQ(late, camera);

  camera->setEnabled(false);
  camera->setEnabled(true);
  // Enabling again calls the hook again, while disabling does not: one call from creation plus one
  // from here.
  EXPECT_EQ(seen.size(), 2u);
  StageCamera::RemoveEnabledHook(id);
  camera->setEnabled(false);
  camera->setEnabled(true);
  EXPECT_EQ(seen.size(), 2u);

  // The last camera enabled wins.
  auto* other = GameObject::Create("second")->AddComponent<StageCamera>();
  EXPECT_EQ(StageCamera::main(), other);
  EXPECT_EQ(late, other);
  EXPECT_EQ(StageCamera::CheckMainCamera(), other);

  // Each frame the camera refits itself when the screen changed behind its back.
  camera->setEnabled(false);
  // The first camera is disabled, so the second is the one that must notice the new size during
  // the frame.
  Stage::SetScreenSize(800, 800);
  Player::Frame();
  EXPECT_EQ(other->fittedWidth(), 800);
  EXPECT_FLOAT_EQ(other->aspect(), 1);
}

TEST_F(RootTest, DisposeTearsDownChildrenAndTheirGameObjects) {
  auto root = UIRoot::Instance();
  auto screen = UIObject::Create<UIComponent>();
  auto child = UIObject::Create<UIComponent>();
  auto leaf = UIObject::Create<TextField>();
  screen->setName("screen");
  child->AddChild(leaf);
  screen->AddChild(child);
  root->AddChild(screen);
  // The leaf is two levels below the screen, so being on stage is decided by the whole parent
  // chain.
  EXPECT_TRUE(leaf->onStage());
  EXPECT_FALSE(root->AddChild(root));         // never its own child
  EXPECT_FALSE(leaf->As<UIComponent>());
  EXPECT_FALSE(child->AddChild(screen));      // nor a parent's child
  EXPECT_EQ(child->parent(), screen);
  screen->setVisible(false);
  // Hiding an ancestor is enough; the leaf's own flag was not touched.
  EXPECT_FALSE(leaf->visibleInHierarchy());
  EXPECT_EQ(GameObject::Find("screen"), screen->displayObject()->gameObject());

  // Taken before disposal, because displayObject() is null afterwards and the game object could no
  // longer be reached.
  Handle<GameObject> leafObject(leaf->displayObject()->gameObject());
  screen->Dispose();
  EXPECT_TRUE(leaf->isDisposed());
  EXPECT_FALSE(leaf->onStage());
  EXPECT_EQ(root->numChildren(), 0);
  EXPECT_EQ(leaf->displayObject(), nullptr);
  // The game object is checked after a frame has run, whereas the UI side above is already torn
  // down when Dispose returns.
  Player::Frame();
  EXPECT_TRUE(leafObject.IsGone());
  // A disposed container refuses new children.
  EXPECT_FALSE(screen->AddChild(UIObject::Create<UIObject>()));
}

TEST_F(RootTest, UiSurvivesSceneLoads) {
  auto screen = UIObject::Create<UIComponent>();
  auto loose = UIObject::Create<UIObject>();  // made but never added
  UIRoot::Instance()->AddChild(screen);
  Handle<GameObject> a(screen->displayObject()->gameObject());
  Handle<GameObject> b(loose->displayObject()->gameObject());
  Handle<StageCamera> camera(StageCamera::main());
  SceneManager::LoadScene("next");
  Player::Frame();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_TRUE(camera);
  screen->RemoveFromParent();  // back at the top, still kept
  SceneManager::LoadScene("again");
  Player::Frame();
  EXPECT_TRUE(a);
}

TEST_F(RootTest, PopupsShowOverTheRootUntilHidden) {
  auto root = UIRoot::Instance();
  auto below = UIObject::Create<UIObject>();
  root->AddChild(below);
  auto popup = UIObject::Create<UIComponent>();
  popup->setVisible(false);
  root->ShowPopup(popup);
  EXPECT_TRUE(popup->visible());
  // The popup goes on top of the existing child, which holds index 0, and showing it also makes it
  // visible again.
  EXPECT_EQ(root->GetChildIndex(popup), 1);
  EXPECT_TRUE(root->hasAnyPopup());
  EXPECT_TRUE(root->IsPopupShowing(popup));
  auto second = UIObject::Create<UIObject>();
  root->ShowPopup(second);
  // Naming a popup hides just that one and takes it out of its parent; the later call without an
  // argument closes what is still open.
  root->HidePopup(popup);
  EXPECT_FALSE(popup->parent());
  EXPECT_TRUE(root->IsPopupShowing(second));
  root->HidePopup();
  EXPECT_FALSE(root->hasAnyPopup());
  // Only the ordinary child is left, so hiding popups does not remove other content.
  EXPECT_EQ(root->numChildren(), 1);
}

}  // namespace
