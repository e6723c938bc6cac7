/*
 * Checks how overlapping volumes are blended into a stack of settings kept per camera, using a
 * small component with three parameters. The fixture clears the static engine state before and
 * after the test, and its helper builds volumes that override the density and the flag but leave
 * the colour alone. The test puts cameras at different distances from a box, updates each one and
 * reads the blend back from the current stack.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/srp/Volume.h"

namespace {

class Fog : public engine::VolumeComponentOf<Fog> {
 public:
  engine::FloatParameter density{0.1f};
  engine::BoolParameter on{false};
  engine::ColorParameter tint{engine::Color{0, 0, 0, 1}};
  // The base receives pointers to the component's own members, so a parameter added to the class
  // has to be listed here too.
  Fog() { Parameters({&density, &on, &tint}); }
};

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    engine::Volume::ResetForTests();
    engine::VolumeManager::ResetForTests();
    engine::Camera::ResetForTests();
  }
  static engine::Volume* AddVolume(const char* name, float priority, float weight, float density, bool global) {
    auto* go = engine::GameObject::Create(name);
    auto* v = go->AddComponent<engine::Volume>();
    v->isGlobal = global;
    v->priority = priority;
    v->weight = weight;
    auto* profile = engine::Object::New<engine::VolumeProfile>();
    auto* fog = profile->Add<Fog>();
    fog->density.Override(density);
    fog->on.Override(true);
    v->profile = profile;
    return v;
  }
};

TEST_F(VolumeTest, EachCameraBlendsTheVolumesThatReachItInPriorityOrder) {
  // Made out of priority order: the box (priority 1) blends over the global one (priority 0).
  engine::Volume* box = AddVolume("box", 1, 0.5f, 1.0f, false);
  box->boxSize = {10, 10, 10};
  box->blendDistance = 10;
  AddVolume("global", 0, 1.0f, 0.5f, true);

  auto* inside = engine::GameObject::Create("inside")->AddComponent<engine::Camera>();
  auto* near = engine::GameObject::Create("near")->AddComponent<engine::Camera>();
  near->transform()->setPosition({10, 0, 0});  // 5 outside the box: half its blend distance
  auto* far = engine::GameObject::Create("far")->AddComponent<engine::Camera>();
  far->transform()->setPosition({100, 0, 0});

  struct Case {
    engine::Camera* camera;
    float density;
  };
  // The global volume gives 0.5 everywhere. Inside the box, weight 0.5 moves that halfway to 1.0,
  // so 0.75. Near it the weight is halved again to 0.25, so 0.5 + 0.5 * 0.25 = 0.625. Far away
  // only the 0.5 is left.
  for (const Case& c : {Case{inside, 0.75f}, Case{near, 0.625f}, Case{far, 0.5f}}) {
    SCOPED_TRACE(c.camera->gameObject()->name());
    engine::VolumeManager::UpdateFor(c.camera);
    Fog* fog = engine::VolumeManager::stack->GetComponent<Fog>();
    EXPECT_FLOAT_EQ(fog->density.value, c.density);
    EXPECT_TRUE(fog->on.value);
    EXPECT_FALSE(fog->tint.overrideState);  // no volume overrides it
  }
  // Stacks are per camera: the first keeps its own blend.
  EXPECT_FLOAT_EQ(engine::VolumeManager::StackOf(inside).GetComponent<Fog>()->density.value, 0.75f);

  // Without volumes the stack falls back to the defaults.
  engine::Volume::ResetForTests();
  // The update has to run again before the stack is read, as this camera's stack still holds the
  // 0.75 blended earlier.
  engine::VolumeManager::UpdateFor(inside);
  EXPECT_FLOAT_EQ(engine::VolumeManager::stack->GetComponent<Fog>()->density.value, 0.1f);
  EXPECT_FALSE(engine::VolumeManager::stack->GetComponent<Fog>()->on.value);
}

}  // namespace
