#include <cmath>
#include <memory>

#include "tests/toolkit/ListsFixture.h"

using engine::Vector3;
using engine::ui::UIComponent;
using engine::ui::UIObject;
using Game::UIFollowUtils;
using Game::UIUtils;

namespace {

// A camera at the origin looking along +z over a 1280 x 720 screen: a point at depth 10 and
// height h lands h / (10 tan 30) of the half height above the middle.
class FollowList : public toolkittest::ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    auto* go = engine::GameObject::Create("camera");
    go->setTag(engine::Camera::MainCameraTag);
    camera = go->AddComponent<engine::Camera>();
    UIFollowUtils::Init(engine::Camera::main());
    UIUtils::Init(engine::Camera::main());
    comp = UIObject::Create<UIComponent>();
    comp->setName("hpBar");
  }
  // The world height at depth 10 that lands a quarter of the screen above the middle.
  static float QuarterUp() { return 0.5f * 10 * std::tan(30 * engine::Mathf::Deg2Rad); }
  void ExpectAt(float x, float y) const {
    EXPECT_NEAR(comp->x(), x, 1e-2f);
    EXPECT_NEAR(comp->y(), y, 1e-2f);
  }

  engine::Camera* camera = nullptr;
  std::shared_ptr<UIComponent> comp;
};

TEST_F(FollowList, PlacesTheComponentOverTheTargetInUiRootCoordinates) {
  auto* target = MakeObject("hero", {0, 0, 10});
  UIUtils::UIFollow(comp, target, QuarterUp());
  ExpectAt(640, 180);  // y runs down from the top edge

  engine::ui::UIRoot::Instance()->SetContentScaleFactor(2);  // root units are two pixels
  UIUtils::UIFollow(comp, target, 0);
  ExpectAt(320, 180);
}

TEST_F(FollowList, PointsBehindTheCameraHideTheComponentUntilTheyComeBack) {
  auto* target = MakeObject("hero", {0, 0, -5});
  UIFollowUtils::AddFollow(comp, target, 0);
  EXPECT_FALSE(comp->visible());
  target->setPosition({0, 0, 10});
  engine::Player::Frame();
  EXPECT_TRUE(comp->visible());
  ExpectAt(640, 360);
}

TEST_F(FollowList, ANewEntryIsPlacedAtOnceAKnownOneAtTheNextTick) {
  auto* first = MakeObject("first", {0, 0, 10});
  auto* second = MakeObject("second", {0, QuarterUp(), 10});
  UIFollowUtils::AddFollow(comp, first, 0);
  ExpectAt(640, 360);
  UIFollowUtils::AddFollow(comp, second, 0);
  EXPECT_EQ(UIFollowUtils::List().size(), 1u);
  ExpectAt(640, 360);
  engine::Player::Frame();
  ExpectAt(640, 180);
  // Follows as the target moves.
  second->setPosition({0, -QuarterUp(), 10});
  engine::Player::Frame();
  ExpectAt(640, 540);
}

TEST_F(FollowList, StaleEntriesStayAndAreSkippedUntilRemoved) {
  auto* target = MakeObject("hero", {0, 0, 10});
  auto other = UIObject::Create<UIComponent>();
  UIFollowUtils::AddFollow(comp, target, 0);
  UIFollowUtils::AddFollow(other, target, QuarterUp());
  engine::Object::Destroy(target->gameObject());
  engine::Player::Frame();  // gone at the end of the frame
  comp->SetXY(1, 2);
  engine::Player::RunFrames(2);
  ExpectAt(1, 2);
  other->Dispose();
  other.reset();  // the UI package let go of it
  engine::Player::Frame();
  EXPECT_EQ(UIFollowUtils::List().size(), 2u);

  UIFollowUtils::RemoveFollow(comp);
  ASSERT_EQ(UIFollowUtils::List().size(), 1u);
  EXPECT_TRUE(UIFollowUtils::List()[0].comp.expired());
  UIFollowUtils::ClearAll();
  EXPECT_TRUE(UIFollowUtils::List().empty());
}

TEST_F(FollowList, NothingChangesWithoutACameraTargetOrLiveComponent) {
  auto* target = MakeObject("hero", {0, 0, 10});
  comp->SetXY(5, 6);
  UIUtils::UIFollow(nullptr, target, 0);
  UIUtils::UIFollow(comp, nullptr, 0);
  auto disposed = UIObject::Create<UIComponent>();
  disposed->Dispose();
  UIUtils::UIFollow(disposed, target, 0);
  UIUtils::ResetForTests();
  UIUtils::UIFollow(comp, target, 0);
  UIUtils::UIFollow(comp, 0, 0, 10);
  ExpectAt(5, 6);
  EXPECT_TRUE(comp->visible());
  EXPECT_TRUE(engine::Log::Entries().empty());

  // The follow list projects with the placement camera, which a destroyed camera leaves unset.
  UIUtils::Init(camera);
  engine::Object::Destroy(camera->gameObject());
  engine::Player::Frame();
  UIFollowUtils::AddFollow(comp, target, 0);
  ExpectAt(5, 6);
}

TEST_F(FollowList, PointPlacementsWithTheirOwnCamera) {
  auto* go = engine::GameObject::Create("side");
  go->transform()->setPosition({100, 0, 0});
  go->transform()->setRotation(engine::Quaternion::Euler(0, 90, 0));  // looks along +x
  auto* side = go->AddComponent<engine::Camera>();
  UIUtils::UIFollow(comp, 110, QuarterUp(), 0, side);
  ExpectAt(640, 180);
  UIUtils::UIFollow(comp, 0, 0, 10);  // the placement camera
  ExpectAt(640, 360);
  UIUtils::UIFollow(comp, 90, 0, 0, side);  // behind the side camera
  EXPECT_FALSE(comp->visible());
}

}  // namespace
