/*
 * Checks how a shared manager spreads a per-frame time budget over particle effects, how effects
 * are ranked for it, and how renderers follow the device quality level. A controller sits beside a
 * particle system and holds its preset, time scale and time of last advance; the manager keeps the
 * list of enabled controllers and advances them as the player runs frames. Tests fix the frame
 * step at 0.1 s where they compare simulated times, and replace the clock where cost matters. The
 * player, camera, manager and quality level are global state, so the fixture resets them around
 * each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/lua/LuaState.h"
#include "framework/device/DevicePerformanceUtil.h"
#include "resources/Resources_lua.h"
#include "resources/particles/ParticleQuality.h"
#include "resources/particles/ParticleSimulationBudgetManager.h"
#include "resources/particles/ParticleSystemController.h"

using engine::GameObject;
using engine::ParticleSystem;

namespace {

// Reads as 3 ms per advance of the watched system while `cost` is on, and stands still otherwise.
class CostClock final : public engine::Clock {
 public:
  // A null handle makes the clock stand at zero, so the clock can be installed before the watched
  // system exists.
  engine::Handle<ParticleSystem> watched;
  bool cost = true;
  double NowSeconds() const override {
    // The simulated time is turned into a whole number of 0.1 s steps before scaling, so float
    // error in time() does not leak into the cost. At time 0.3 this gives 3 steps, or 0.009 s; one
    // more advance gives 0.012 s, a difference of 3 ms.
    auto* ps = watched.get();
    return cost && ps ? std::round(ps->time() / 0.1) * 0.003 : 0.0;
  }
  int64_t UtcTicks() const override { return 0; }
};

class ParticleBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  // Runs before as well as after each test, so state left by an earlier test cannot change the
  // ranking, the managed list or the quality level seen here.
  static void ResetAll() {
    engine::Player::Reset();
    engine::Camera::ResetForTests();
    ParticleSimulationBudgetManager::ResetForTests();
    DevicePerformanceUtil::Reset();
  }
  static engine::Camera* MainCamera(const engine::Vector3& at = {0, 0, 0}) {
    auto* go = GameObject::Create("cam");
    go->setTag(engine::Camera::MainCameraTag);
    go->transform()->setPosition(at);
    return go->AddComponent<engine::Camera>();
  }
  // The preset is assigned after AddComponent, so whatever the controller does while being added
  // still sees its default preset.
  static ParticleSystemController* Effect(const char* name, ParticlePriorityPreset preset) {
    auto* go = GameObject::Create(name);
    go->AddComponent<ParticleSystem>();
    auto* c = go->AddComponent<ParticleSystemController>();
    c->_priorityPreset = preset;
    return c;
  }
  static ParticleSystem* SystemOf(ParticleSystemController* c) { return c->GetComponent<ParticleSystem>(); }
};

TEST_F(ParticleBudgetTest, PriorityFavoursWaitingNearAndVisibleEffects) {
  auto* cam = MainCamera();
  auto* c = Effect("fx", ParticlePriorityPreset::Normal);
  struct Row {
    ParticlePriorityPreset preset;
    float waited;
    float distance;
    bool visible;
    float want;
  };
  // A wait of e - 1 seconds makes ln(1 + wait) exactly 1, which gives the High row a round
  // expected value.
  const float e1 = std::exp(1.0f) - 1.0f;
  // The Normal rows expect 1 + ln(1 + wait) / (1 + distance), with the whole sum multiplied by 0.3
  // when invisible. For a wait of 1 s, that is about 1.693 at the camera, 0.508 there when
  // invisible, and 1.063 at distance 10. ForceUpdate ignores distance and visibility and gets the
  // largest float.
  const Row rows[] = {
      {ParticlePriorityPreset::Normal, 1.0f, 0.0f, true, 1.0f + std::log(2.0f)},
      {ParticlePriorityPreset::Normal, 1.0f, 0.0f, false, 0.3f * (1.0f + std::log(2.0f))},
      {ParticlePriorityPreset::Normal, 1.0f, 10.0f, true, 1.0f + std::log(2.0f) / 11.0f},
      {ParticlePriorityPreset::High, e1, 0.0f, true, 3.0f},
      {ParticlePriorityPreset::ForceUpdate, 1.0f, 50.0f, false, std::numeric_limits<float>::max()},
  };
  for (const Row& r : rows) {
    c->_priorityPreset = r.preset;
    // Moving the last advance back in time imitates a wait without running any frames.
    c->_lastSimulatedTime = engine::Time::time() - r.waited;
    c->_isVisible = r.visible;
    c->transform()->setPosition(cam->transform()->position() + engine::Vector3(r.distance, 0, 0));
    c->CalculatePriority();
    // The tolerance is relative because the expected values run from about 0.5 up to the largest
    // float.
    EXPECT_NEAR(c->CalculatedPriority, r.want, r.want * 1e-4f) << static_cast<int>(r.preset) << " " << r.distance;
  }
  // Without its own renderer the effect counts as invisible every frame.
  c->_priorityPreset = ParticlePriorityPreset::Normal;
  c->_isVisible = true;
  c->UpdateVisibility();
  c->_lastSimulatedTime = engine::Time::time() - 1.0f;
  c->transform()->setPosition({0, 0, 0});
  c->_isVisible = false;
  c->CalculatePriority();
  EXPECT_NEAR(c->CalculatedPriority, 0.3f * (1.0f + std::log(2.0f)), 1e-4f);

  // A number that names no preset is ignored and the earlier preset stays; 1 selects High and 0
  // selects ForceUpdate.
  c->SetPriority(7);
  EXPECT_EQ(c->PriorityPreset(), ParticlePriorityPreset::Normal);
  c->SetPriority(1);
  EXPECT_EQ(c->CurrentPreset(), ParticlePriorityPreset::High);
  c->SetPriority(0);
  EXPECT_EQ(c->PriorityPreset(), ParticlePriorityPreset::ForceUpdate);
}

TEST_F(ParticleBudgetTest, ForcedCostUsesTheBudgetAndSkippedEffectsCatchUpLater) {
  engine::Time::SetFixedFrameStep(0.1);
  auto clock = std::make_shared<CostClock>();
  engine::Time::SetClock(clock);
  MainCamera();
  GameObject::Create("budget")->AddComponent<ParticleSimulationBudgetManager>();
  auto* forced = Effect("forced", ParticlePriorityPreset::ForceUpdate);
  auto* normal = Effect("normal", ParticlePriorityPreset::Normal);
  normal->TimeScale = 2.0f;
  clock->watched = SystemOf(forced);
  auto* manager = ParticleSimulationBudgetManager::Instance();
  ASSERT_NE(manager, nullptr);
  // An arbitrary marker: it is still 42 after the loop, which shows that frames whose budget went
  // to the forced effect do not write this count.
  manager->UpdatedNormalParticles = 42;

  // Each frame advances the forced effect by 0.1 s and so costs 3 ms on the clock. That leaves
  // nothing for the normal effect, which stays paused at time 0.
  for (int i = 0; i < 3; ++i) engine::Player::Frame();
  EXPECT_NEAR(SystemOf(forced)->time(), 0.3f, 1e-4f);
  EXPECT_TRUE(SystemOf(normal)->isPaused());
  EXPECT_EQ(SystemOf(normal)->time(), 0.0f);
  EXPECT_EQ(manager->UpdatedNormalParticles, 42);

  // Without the cost the normal effect is advanced by everything it missed, times its scale.
  clock->cost = false;
  // Taken before the frame runs, so the 0.1 s that the frame itself will add is included. With a
  // TimeScale of 2, a gap of 0.4 s would move the system by 0.8 s.
  const float since = engine::Time::time() + 0.1f - normal->_lastSimulatedTime;
  engine::Player::Frame();
  EXPECT_EQ(manager->UpdatedNormalParticles, 1);
  EXPECT_NEAR(SystemOf(normal)->time(), 2.0f * since, 1e-4f);
  // The system stays paused even after an advance, because its time moves through the controller's
  // simulation and not by normal playback.
  EXPECT_TRUE(SystemOf(normal)->isPaused());
  EXPECT_NEAR(normal->RequiredSimulationTime(), 0.0f, 1e-6f);

  // A zero advance changes nothing, not even the time of the last advance.
  const float last = normal->_lastSimulatedTime;
  engine::Player::Frame();
  normal->Simulate(0.0f);
  EXPECT_GT(normal->_lastSimulatedTime, last);
  const float now = normal->_lastSimulatedTime;
  normal->Simulate(0.0f);
  EXPECT_EQ(normal->_lastSimulatedTime, now);
}

TEST_F(ParticleBudgetTest, AManagerIsMadeWhenMissingAndTakesALateCamera) {
  engine::Time::SetFixedFrameStep(0.1);
  auto* c = Effect("fx", ParticlePriorityPreset::Normal);
  // Asking for the instance creates the manager, on an object of its own, when the scene has none.
  auto* manager = ParticleSimulationBudgetManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->gameObject()->name(), "ParticleSimulationBudgetManager");
  EXPECT_EQ(manager->MainCamera(), nullptr);
  engine::Player::Frame();
  EXPECT_EQ(SystemOf(c)->time(), 0.0f);  // no camera: nothing moves

  auto* cam = MainCamera();
  engine::Player::Frame();
  EXPECT_EQ(manager->MainCamera(), cam);
  EXPECT_GT(SystemOf(c)->time(), 0.0f);

  // A second manager removes itself; the first stays the instance.
  auto* second = GameObject::Create("again");
  second->AddComponent<ParticleSimulationBudgetManager>();
  engine::Player::Frame();
  EXPECT_EQ(ParticleSimulationBudgetManager::Instance(), manager);
  EXPECT_EQ(GameObject::Find("again"), nullptr);

  // Disabled or destroyed controllers leave the list.
  c->setEnabled(false);
  EXPECT_TRUE(manager->_managedSystems.empty());
  c->setEnabled(true);
  // Enabling again must register the controller exactly once; a duplicate entry would make the
  // size 2.
  EXPECT_EQ(manager->_managedSystems.size(), 1u);
  c->OnDestroy();
  EXPECT_TRUE(manager->_managedSystems.empty());
}

TEST_F(ParticleBudgetTest, ScriptsReachTheController) {
  engine::Time::SetFixedFrameStep(0.1);
  MainCamera();
  auto* c = Effect("fx", ParticlePriorityPreset::Normal);
  engine::Player::Frame();
  const float before = SystemOf(c)->time();
  engine::lua::LuaState lua;
  morvane::Resources::OpenResources(lua);
  lua.SetGlobal("c", c);
  // Simulate applies TimeScale itself, so 0.5 s at scale 3 adds 1.5 s to the time sampled before
  // the script. No frame passes inside the script, so the required time is exactly zero
  // afterwards.
  lua.Run(
      "c:SetPriority(1)\n"
      "assert(c.PriorityPreset == ParticlePriorityPreset.High and c.CurrentPreset == 1)\n"
      "c.TimeScale = 3\n"
      "c:Simulate(0.5)\n"
      "assert(c.RequiredSimulationTime == 0)\n"
      "assert(c.CalculatedPriority > 0)\n"
      "c:OnDestroy()\n");
  EXPECT_EQ(c->_priorityPreset, ParticlePriorityPreset::High);
  EXPECT_FLOAT_EQ(c->TimeScale, 3.0f);
  EXPECT_NEAR(SystemOf(c)->time(), before + 1.5f, 1e-4f);
  EXPECT_TRUE(ParticleSimulationBudgetManager::Instance()->_managedSystems.empty());
}

TEST_F(ParticleBudgetTest, AuthoredFieldsGoThroughTheTypeRegistry) {
  ParticleSystemController::RegisterType();
  auto* c = Effect("fx", ParticlePriorityPreset::Normal);
  std::string error;
  EXPECT_TRUE(engine::TypeRegistry::Set(c, "ParticleSystemController", "_priorityPreset", 0, &error)) << error;
  EXPECT_TRUE(engine::TypeRegistry::Set(c, "ParticleSystemController", "TimeScale", 0.5, &error)) << error;
  // An enum number out of range is refused and leaves the field alone, so the 0 written earlier is
  // still there as ForceUpdate.
  EXPECT_FALSE(engine::TypeRegistry::Set(c, "ParticleSystemController", "_priorityPreset", 9, &error));
  EXPECT_EQ(c->_priorityPreset, ParticlePriorityPreset::ForceUpdate);
  EXPECT_FLOAT_EQ(c->TimeScale, 0.5f);
}

TEST_F(ParticleBudgetTest, QualityLevelSwitchesLevelledRenderers) {
  auto* root = GameObject::Create("fx");
  auto child = [&](const char* name, engine::Transform* parent, bool withRenderer) {
    auto* go = GameObject::Create(name);
    go->transform()->SetParent(parent);
    return withRenderer ? go->AddComponent<engine::MeshRenderer>() : nullptr;
  };
  auto* spark = child("Spark_lv2", root->transform(), true);
  auto* glow = child("fx_lv2_glow", root->transform(), true);
  auto* holder = GameObject::Create("holder_lv1");
  holder->transform()->SetParent(root->transform());
  auto* deep = child("deep_lv1", holder->transform(), true);
  // The root is inactive while the component is added, so the level is first read at
  // SetActive(true), after the test has chosen it.
  root->SetActive(false);
  auto* q = root->AddComponent<ParticleQuality>();

  DevicePerformanceUtil::qualityLevel = QualityLevel::Low;
  root->SetActive(true);
  // The level is kept as a character and compared with the last character of each object's name.
  // At '1', "Spark_lv2" is switched off and "deep_lv1" stays on, although it sits two levels below
  // the root.
  EXPECT_EQ(q->lv, '1');
  EXPECT_FALSE(spark->enabled());
  EXPECT_FALSE(glow->enabled());
  EXPECT_TRUE(deep->enabled());

  // The level is picked up on enable, so the root is switched off and on again for the new value
  // to take effect.
  root->SetActive(false);
  DevicePerformanceUtil::qualityLevel = QualityLevel::Mid;
  root->SetActive(true);
  EXPECT_TRUE(spark->enabled());
  EXPECT_FALSE(glow->enabled());  // compared on its last character, 'w'
  // An object with a level in its name but no renderer is passed over and does not gain one.
  EXPECT_EQ(holder->GetComponent<engine::Renderer>(), nullptr);
}

TEST_F(ParticleBudgetTest, TheFirstEnableAtHighQualityChangesNothing) {
  auto* root = GameObject::Create("fx");
  // The '9' does not fit level '3', so this renderer would be switched off if names were compared
  // here as they are at the lower levels.
  auto* go = GameObject::Create("glow_lv9");
  go->transform()->SetParent(root->transform());
  auto* r = go->AddComponent<engine::MeshRenderer>();
  auto* q = root->AddComponent<ParticleQuality>();
  EXPECT_EQ(q->lv, '3');
  EXPECT_TRUE(r->enabled());
}

}  // namespace
