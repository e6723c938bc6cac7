#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "engine/graphics/LineRenderer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/TrailRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "tests/toolkit/behaviours/BehavioursFixture.h"
#include "toolkit/behaviours/EffectBehaviours.h"

namespace behaviourtest {
namespace {

using engine::GameObject;
using engine::ParticleSystem;

class EffectBehaviours : public BehavioursTest {
 protected:
  GameObject* Child(GameObject* parent, const char* name) {
    auto* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform());
    return go;
  }
};

TEST_F(EffectBehaviours, RecycleCountsAnEffectFinishedOnceItsNonLoopingSystemStops) {
  auto* fx = GameObject::Create("fx");
  auto* looping = Child(fx, "loop")->AddComponent<ParticleSystem>();
  looping->edit().main.loop = true;
  auto* once = Child(fx, "once")->AddComponent<ParticleSystem>();
  once->edit().main.loop = false;
  looping->Play();
  once->Play();
  state.SetGlobal("fx", fx);
  Run(R"(
    done = 0
    fx:AddComponent("ParticleRecycleBehaviour").callback = function() done = done + 1 end
  )");
  engine::Player::RunFrames(3);
  EXPECT_EQ(Global<int>("done"), 0);
  once->Stop();
  engine::Player::RunFrames(3);
  EXPECT_EQ(Global<int>("done"), 3);
  // A destroyed member counts as absent: with only the looping one left, never finished.
  engine::Object::Destroy(once->gameObject());
  engine::Player::Frame();  // destroyed at the end of this frame
  const int before = Global<int>("done");
  engine::Player::RunFrames(3);
  EXPECT_EQ(Global<int>("done"), before);
}

TEST_F(EffectBehaviours, RecycleWaitsForControlledAnimatorsAndForDelays) {
  auto* fx = GameObject::Create("fx");
  auto* animator = fx->AddComponent<engine::Animator>();
  auto* controller = engine::Object::New<engine::RuntimeAnimatorController>("c");
  controller->animationClips.emplace_back(engine::Object::New<engine::AnimationClip>("clip", 0.5f));
  animator->runtimeAnimatorController = controller;
  auto* delayed = Child(fx, "delayed");
  Child(delayed, "shown");
  auto* delay = delayed->AddComponent<Game::Delay>();
  delay->delayTime = 0.8f;
  auto* recycle = fx->AddComponent<Game::ParticleRecycleBehaviour>();
  engine::Player::Frame();
  EXPECT_FALSE(recycle->IsFinished());
  engine::Player::RunFrames(5);  // the clip is over, the delay is not
  EXPECT_GE(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
  EXPECT_FALSE(recycle->IsFinished());
  engine::Player::RunFrames(4);
  EXPECT_TRUE(delay->isPlay);
  EXPECT_TRUE(recycle->IsFinished());
}

TEST_F(EffectBehaviours, SpeedScalesTheRecordedSpeedsAndSurvivesADisable) {
  auto* fx = GameObject::Create("fx");
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->edit().main.simulationSpeed = 0.5f;
  auto* animator = Child(fx, "a")->AddComponent<engine::Animator>();
  state.SetGlobal("fx", fx);
  Run("speed = fx:AddComponent(\"ParticleSpeedBehaviour\")\n speed:SetSpeed(2)");
  EXPECT_FLOAT_EQ(ps->modules().main.simulationSpeed, 1.0f);
  EXPECT_FLOAT_EQ(animator->speed, 2.0f);
  Run("speed:SetSpeed(1)");
  EXPECT_FLOAT_EQ(ps->modules().main.simulationSpeed, 0.5f);
  Run("speed:SetSpeed(3)");
  fx->SetActive(false);
  ps->edit().main.simulationSpeed = 9;
  fx->SetActive(true);
  EXPECT_FLOAT_EQ(ps->modules().main.simulationSpeed, 1.5f);
}

TEST_F(EffectBehaviours, UnscaledTimeKeepsTrailsFromShrinkingOverCycles) {
  auto* fx = GameObject::Create("fx");
  auto* ps = fx->AddComponent<ParticleSystem>();
  auto* animator = fx->AddComponent<engine::Animator>();
  auto* trail = Child(fx, "trail")->AddComponent<engine::TrailRenderer>();
  trail->time = 1;
  engine::Time::setTimeScale(0.005f);
  state.SetGlobal("fx", fx);
  Run("fx:AddComponent(\"ParticleUnScaleTimeBehaviour\")");
  EXPECT_TRUE(ps->modules().main.useUnscaledTime);
  EXPECT_EQ(animator->updateMode, engine::AnimatorUpdateMode::UnscaledTime);
  engine::Player::Frame();
  EXPECT_FLOAT_EQ(trail->time, 0.01f);
  engine::Time::setTimeScale(0.5f);
  for (int cycle = 0; cycle < 3; ++cycle) {
    fx->SetActive(false);
    EXPECT_FALSE(ps->modules().main.useUnscaledTime);
    EXPECT_EQ(animator->updateMode, engine::AnimatorUpdateMode::Normal);
    fx->SetActive(true);
    engine::Player::Frame();
    EXPECT_FLOAT_EQ(trail->time, 0.5f);
  }
  engine::Time::setTimeScale(1);
}

TEST_F(EffectBehaviours, LineTrailHoldsPosNumPlusOnePointsAndClearsOnDisable) {
  auto* go = GameObject::Create("line");
  auto* line = go->AddComponent<engine::LineRenderer>();
  auto* b = go->AddComponent<Game::ParticleLineRenderBehaviour>();
  b->posNum = 3;
  b->drawTime = 0.05f;
  for (int i = 0; i < 8; ++i) {
    go->transform()->setPosition({static_cast<float>(i), 0, 0});
    engine::Player::Frame();
  }
  ASSERT_EQ(line->positionCount(), 4);
  EXPECT_FLOAT_EQ(line->positions().back().x, 7);
  EXPECT_FLOAT_EQ(line->positions().front().x, 4);
  b->setEnabled(false);
  EXPECT_EQ(line->positionCount(), 0);
  EXPECT_TRUE(b->pos.empty());
}

TEST_F(EffectBehaviours, MeshOrderSetsOrderAndOwnQueueAndSavesTheOrderOnDisable) {
  auto* go = GameObject::Create("mesh");
  auto* r = go->AddComponent<engine::MeshRenderer>();
  auto* shared = engine::Object::New<engine::Material>();
  r->setSharedMaterial(shared);
  auto* order = go->AddComponent<Game::ParticleMeshOrder>();
  order->setEnabled(false);
  order->OrderInLayer = 7;
  order->QueueOffset = 5;
  order->setEnabled(true);
  EXPECT_EQ(r->sortingOrder(), 7);
  EXPECT_EQ(r->sharedMaterial()->renderQueue(), 3005);
  EXPECT_NE(r->sharedMaterial(), shared);
  EXPECT_EQ(shared->rawRenderQueue(), -1);
  r->setSortingOrder(6);
  order->setEnabled(false);
  EXPECT_EQ(order->OrderInLayer, 6);
  EXPECT_EQ(r->sortingOrder(), 0);
  order->setEnabled(true);
  EXPECT_EQ(r->sortingOrder(), 6);
  // An unset renderer reference on an object without one skips the step only.
  GameObject::Create("bare")->AddComponent<Game::ParticleMeshOrder>()->setEnabled(false);
}

TEST_F(EffectBehaviours, SystemDelayAddsToStartDelaysOfActiveSystems) {
  auto* fx = GameObject::Create("fx");
  auto* a = fx->AddComponent<ParticleSystem>();
  auto* hidden = Child(fx, "hidden");
  auto* b = hidden->AddComponent<ParticleSystem>();
  hidden->SetActive(false);
  a->edit().main.startDelay = engine::MinMaxCurve::Constant(0.25f);
  fx->AddComponent<Game::ParticleSystemDelay>()->delay = 1;
  engine::Player::Frame();
  EXPECT_FLOAT_EQ(a->modules().main.startDelay.constant(), 1.25f);
  EXPECT_FLOAT_EQ(b->modules().main.startDelay.constant(), 0.0f);
}

TEST_F(EffectBehaviours, DelayRevealsAfterDelayOverSpeedAndHidesAgainOnEnable) {
  auto* fx = GameObject::Create("fx");
  fx->SetActive(false);
  auto* kid = Child(fx, "kid");
  auto* animator = fx->AddComponent<engine::Animator>();
  auto* delay = fx->AddComponent<Game::Delay>();
  delay->delayTime = 1;
  delay->speed = 2;
  fx->SetActive(true);
  const float enabledAt = engine::Time::time();
  EXPECT_FALSE(kid->activeSelf());
  EXPECT_FALSE(animator->enabled());
  while (!kid->activeSelf()) {
    engine::Player::Frame();
    ASSERT_LT(engine::Time::time(), enabledAt + 1);
  }
  EXPECT_GT(engine::Time::time(), enabledAt + 0.5f);
  EXPECT_LT(engine::Time::time(), enabledAt + 0.65f);
  EXPECT_TRUE(animator->enabled());
  fx->SetActive(false);
  fx->SetActive(true);
  EXPECT_FALSE(kid->activeSelf());
  EXPECT_TRUE(delay->isPlay);
}

TEST_F(EffectBehaviours, ShowAndHideShowsAfterOneSecondAndHidesAfterOneAndAHalfOnce) {
  auto* target = GameObject::Create("target");
  target->SetActive(false);
  auto* b = GameObject::Create("timer")->AddComponent<Game::DelayShowAndHide>();
  b->target = target;
  int shownFrames = 0;
  for (int i = 0; i < 30; ++i) {
    engine::Player::Frame();
    if (target->activeSelf()) {
      ++shownFrames;
      EXPECT_GT(b->currTime, 1.0f);
      EXPECT_LE(b->currTime, 1.5f + 1e-4f);
    }
  }
  EXPECT_GE(shownFrames, 5);
  EXPECT_LE(shownFrames, 6);
  EXPECT_FALSE(target->activeSelf());
  // Without a target the timer still runs.
  auto* bare = GameObject::Create("bare")->AddComponent<Game::DelayShowAndHide>();
  engine::Player::RunFrames(20);
  EXPECT_FALSE(bare->isPlay);
  EXPECT_FALSE(bare->wait);
}

}  // namespace
}  // namespace behaviourtest
