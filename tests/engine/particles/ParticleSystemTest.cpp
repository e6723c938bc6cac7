/*
 * Checks how a particle system keeps its renderer, moves its time and shares its modules, and how
 * a stopwatch follows the installed clock. The fixture fixes the frame step at 0.1 s, so playback
 * time follows from the number of Player::Frame calls and the simulation speed, while Simulate
 * moves it with no frame at all. Module values are read through modules and changed through edit,
 * which may first give the system a copy of its own.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Stopwatch.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"

using engine::GameObject;
using engine::ParticleSystem;
using engine::ParticleSystemRenderer;

namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Time::SetFixedFrameStep(0.1);
  }
  void TearDown() override { engine::Player::Reset(); }

  // A system on "fx" and one on its child "spark".
  struct Tree {
    ParticleSystem* ps;
    ParticleSystem* sub;
  };
  // The systems are linked only through their transforms, which is how a call on the parent
  // reaches the child.
  static Tree MakeTree() {
    auto* root = GameObject::Create("fx");
    auto* kid = GameObject::Create("spark");
    kid->transform()->SetParent(root->transform());
    return {root->AddComponent<ParticleSystem>(), kid->AddComponent<ParticleSystem>()};
  }
};

TEST_F(ParticleSystemTest, AddingOneBringsItsRendererAndFreshModules) {
  auto* go = GameObject::Create("fx");
  auto* ps = go->AddComponent<ParticleSystem>();
  ASSERT_EQ(go->GetComponents<ParticleSystemRenderer>().size(), 1u);
  // A second system on the same object does not bring a second renderer.
  go->AddComponent<ParticleSystem>();
  EXPECT_EQ(go->GetComponents<ParticleSystemRenderer>().size(), 1u);

  EXPECT_EQ(ps->modules().main.scalingMode, engine::ParticleSystemScalingMode::Local);
  EXPECT_EQ(ps->modules().main.emitterVelocityMode, engine::ParticleSystemEmitterVelocityMode::Rigidbody);
  EXPECT_FLOAT_EQ(ps->modules().main.startLifetime.constant(), 5.0f);
  EXPECT_TRUE(ps->modules().emission.enabled);
  EXPECT_TRUE(ps->modules().shape.enabled);
  EXPECT_FALSE(ps->modules().noise.enabled);
  EXPECT_FALSE(ps->modules().emission.bursts);
  // Plays on awake.
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, ARendererDestroyedApartIsReplacedOnlyOnceItIsGone) {
  auto* go = GameObject::Create("fx");
  auto* ps = go->AddComponent<ParticleSystem>();
  auto* first = ps->GetRenderer();
  ASSERT_NE(first, nullptr);
  // Destroy only marks the renderer; it goes when the frame ends. Replacing it sooner would put
  // two renderers on the object.
  engine::Object::Destroy(first);
  EXPECT_EQ(ps->GetRenderer(), first) << "a pending destroy keeps it until the end of the frame";
  engine::Player::Frame();
  auto* second = ps->GetRenderer();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsAlive());
  // Comparing the whole list also shows that the old renderer has left the object.
  EXPECT_EQ(go->GetComponents<ParticleSystemRenderer>(), std::vector<ParticleSystemRenderer*>{second});
  // This one takes effect within the call, so the next GetRenderer must make a new renderer with
  // no frame in between.
  engine::Object::DestroyImmediate(second);
  auto* third = ps->GetRenderer();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(go->GetComponents<ParticleSystemRenderer>(), std::vector<ParticleSystemRenderer*>{third});
}

TEST_F(ParticleSystemTest, TimeMovesOnlyWhilePlayingAndUnpaused) {
  auto* go = GameObject::Create("fx");
  auto* ps = go->AddComponent<ParticleSystem>();
  // At speed 2 a frame of 0.1 s adds 0.2 s, so the two frames below reach 0.4.
  ps->edit().main.simulationSpeed = 2.0f;
  engine::Player::Frame();
  engine::Player::Frame();
  EXPECT_NEAR(ps->time(), 0.4f, 1e-5f);

  ps->Pause();
  engine::Player::Frame();
  EXPECT_NEAR(ps->time(), 0.4f, 1e-5f);
  EXPECT_TRUE(ps->isPaused());

  ps->Play();  // resumes where it was
  engine::Player::Frame();
  EXPECT_NEAR(ps->time(), 0.6f, 1e-5f);

  // Unlike Pause, Stop also rewinds the time to zero.
  ps->Stop();
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(ps->time(), 0.0f);
  engine::Player::Frame();
  EXPECT_EQ(ps->time(), 0.0f);

  // Looping wraps over the duration; a one-shot system stops at its end.
  ps->edit().main.duration = 0.5f;
  ps->Play();
  // Three frames add 0.6 s, and wrapping over the 0.5 s duration leaves 0.1.
  for (int i = 0; i < 3; ++i) engine::Player::Frame();
  EXPECT_NEAR(ps->time(), 0.1f, 1e-5f);
  ps->edit().main.loop = false;
  // Goes on from 0.1 through 0.3 and 0.5 and then past the end, where the time is held at the
  // duration instead of wrapping or going back to zero.
  for (int i = 0; i < 3; ++i) engine::Player::Frame();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->time(), 0.5f);
}

TEST_F(ParticleSystemTest, SimulateAdvancesAtOnceAndLeavesTheTreePaused) {
  const auto [ps, sub] = MakeTree();

  // By default Simulate takes the children along and starts again from zero.
  ps->Simulate(1.0f);
  EXPECT_FLOAT_EQ(ps->time(), 1.0f);
  EXPECT_FLOAT_EQ(sub->time(), 1.0f);
  EXPECT_TRUE(ps->isPaused());
  EXPECT_TRUE(sub->isPaused());

  // Continuing without restart, the system alone.
  ps->Simulate(0.25f, false, false);
  EXPECT_FLOAT_EQ(ps->time(), 1.25f);
  EXPECT_FLOAT_EQ(sub->time(), 1.0f);
  engine::Player::Frame();
  EXPECT_FLOAT_EQ(ps->time(), 1.25f);  // paused systems hold

  // Gives 0.5 and not 1.75, because the default restart drops the time reached so far.
  ps->Simulate(0.5f);  // restart
  EXPECT_FLOAT_EQ(ps->time(), 0.5f);
  // With false only this system stops; the child stays paused as Simulate left it.
  ps->Stop(false);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_TRUE(sub->isPaused());
}

TEST_F(ParticleSystemTest, RestartPlaysTheTreeFromTheStart) {
  const auto [ps, sub] = MakeTree();
  ps->Simulate(1.0f);  // both paused at 1 s
  // Again the system alone: it leaves the paused state and plays from zero while the child stays
  // paused.
  ps->Restart(false);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->time(), 0.0f);
  EXPECT_TRUE(sub->isPaused());
  ps->Restart();
  EXPECT_TRUE(sub->isPlaying());
  EXPECT_FLOAT_EQ(sub->time(), 0.0f);
}

TEST_F(ParticleSystemTest, SharedModulesAreCopiedOnTheFirstChange) {
  auto* a = GameObject::Create("a")->AddComponent<ParticleSystem>();
  auto* b = GameObject::Create("b")->AddComponent<ParticleSystem>();
  // Fresh systems share the default set; a change gives the changed one a set of its own.
  EXPECT_EQ(a->sharedModules(), b->sharedModules());
  a->edit().main.duration = 2.0f;
  EXPECT_NE(a->sharedModules(), b->sharedModules());
  EXPECT_FLOAT_EQ(b->modules().main.duration, 5.0f);
  EXPECT_FLOAT_EQ(engine::DefaultParticleModules()->main.duration, 5.0f);
  // Its own set, held by nobody else, changes in place.
  const auto* own = a->sharedModules().get();
  a->edit().main.loop = false;
  EXPECT_EQ(a->sharedModules().get(), own);
  // Handed to another system, it is shared again: the next change copies.
  b->setModules(a->sharedModules());
  // The copy starts from the set taken over from the first system, so it keeps loop false and only
  // the duration differs: 3 here, still 2 there.
  b->edit().main.duration = 3.0f;
  EXPECT_FLOAT_EQ(a->modules().main.duration, 2.0f);
  EXPECT_FLOAT_EQ(b->modules().main.duration, 3.0f);
  EXPECT_FALSE(b->modules().main.loop);
  // A set made const elsewhere is never changed in place.
  auto fixed = std::make_shared<const engine::ParticleModules>();
  a->setModules(fixed);
  // Gives up the test's own share. A count of holders alone could now allow a change in place, but
  // writing to an object created const is undefined behaviour, so edit must copy even then.
  fixed.reset();
  a->edit().main.duration = 4.0f;
  EXPECT_FLOAT_EQ(a->modules().main.duration, 4.0f);
  a->setModules(nullptr);  // ignored
  EXPECT_FLOAT_EQ(a->modules().main.duration, 4.0f);
}

// Time stands still until a test writes now, which makes elapsed times exact.
class SteppedClock final : public engine::Clock {
 public:
  double now = 0.0;
  double NowSeconds() const override { return now; }
  int64_t UtcTicks() const override { return 0; }
};

TEST_F(ParticleSystemTest, StopwatchReadsTheInstalledClock) {
  auto clock = std::make_shared<SteppedClock>();
  engine::Time::SetClock(clock);
  auto watch = engine::Stopwatch::StartNew();
  // 0.003 s after the start at 0, so 3 ms.
  clock->now = 0.003;
  EXPECT_NEAR(watch.ElapsedMilliseconds(), 3.0, 1e-9);
  watch.Stop();
  // The clock moves on after Stop, but the reading must stay at 3 ms.
  clock->now = 1.0;
  EXPECT_NEAR(watch.ElapsedMilliseconds(), 3.0, 1e-9);
  // Clears the elapsed time and counts from the present 1.0, so an immediate reading is exactly
  // zero.
  watch.Restart();
  EXPECT_EQ(watch.ElapsedMilliseconds(), 0.0);
}

}  // namespace
