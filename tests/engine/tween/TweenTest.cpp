/*
 * Drives tweens with chosen time steps and checks the values they write, when they end and how
 * often they report completion. Setters and callbacks capture local variables, so the tests can
 * see each write, and the steps are simple fractions whose results can be worked out by hand. One
 * test runs whole player frames instead, to cover the link between frame time and tweens. The
 * fixture clears the player, log and tweens first and puts the static time settings back
 * afterwards.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

using namespace engine;
using namespace engine::tween;

namespace {

struct V3 {
  float x, y, z;
};
struct Rgba {
  float r, g, b, a;
};

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::Reset();
    Log::Reset();
    Tween::Reset();
  }
  void TearDown() override {
    Tween::Reset();
    Player::Reset();
    // The frame step and time scale are static, so the values set by the player loop test would
    // leak into later tests if they stayed.
    Time::SetFixedFrameStep(0);
    Time::setTimeScale(1);
  }
};

TEST(TweenEase, EveryCurveStartsAtZeroAndEndsAtOne) {
  // Walks the enum by number, which relies on Linear being the first value, BounceInOut the last
  // and no gaps between them. A curve added after BounceInOut would not be covered.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::BounceInOut); ++e) {
    auto ease = static_cast<Ease>(e);
    EXPECT_FLOAT_EQ(Evaluate(ease, 0), 0) << e;
    EXPECT_FLOAT_EQ(Evaluate(ease, 1), 1) << e;
    EXPECT_FLOAT_EQ(Evaluate(ease, -3), 0) << e;  // clamped outside the time range
    EXPECT_FLOAT_EQ(Evaluate(ease, 7), 1) << e;
  }
  // The values follow from the curve formulas: QuadIn gives 0.5 * 0.5 = 0.25, QuadOut mirrors it
  // as 1 - 0.25 = 0.75, and QuadInOut at 0.25 gives 2 * 0.25 * 0.25 = 0.125.
  struct Case {
    Ease ease;
    float t, expected;
  } cases[] = {
      {Ease::Linear, 0.3f, 0.3f},   {Ease::QuadIn, 0.5f, 0.25f},    {Ease::QuadOut, 0.5f, 0.75f},
      {Ease::CubicIn, 0.5f, 0.125f}, {Ease::QuadInOut, 0.25f, 0.125f}, {Ease::SineInOut, 0.5f, 0.5f},
      {Ease::BounceOut, 0.5f, 0.765625f}, {Ease::QuintInOut, 0.5f, 0.5f},
  };
  for (auto& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease);
  EXPECT_LT(Evaluate(Ease::BackIn, 0.2f), 0);  // back curves overshoot
}

TEST_F(TweenTest, DelayThenEasedStepsThenExactEndAndOneCompletion) {
  std::vector<float> writes;
  int completions = 0;
  auto t = Tween::To(10.0f, 20.0f, 2.0f, [&](float v) { writes.push_back(v); });
  t->SetDelay(1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });

  Tween::Update(0.5f);
  EXPECT_TRUE(writes.empty());
  EXPECT_FLOAT_EQ(t->normalizedTime(), 0);
  Tween::Update(1.0f);  // half a second past the delay
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_FLOAT_EQ(writes.back(), 12.5f);
  Tween::Update(1.0f);
  EXPECT_FLOAT_EQ(writes.back(), 17.5f);
  EXPECT_TRUE(t->active());
  // The step goes far past the end, yet the last write is exactly the end value. The finished
  // tween is then no longer active, so the next update writes nothing and completes nothing.
  Tween::Update(5.0f);
  EXPECT_FLOAT_EQ(writes.back(), 20.0f);
  EXPECT_TRUE(t->completed());
  EXPECT_EQ(completions, 1);
  Tween::Update(1.0f);
  EXPECT_EQ(writes.size(), 3u);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, KillStopsWhereItIsOrCompletesOnRequest) {
  int key = 0, other = 0;
  float a = 0, b = 0, c = 0;
  int doneA = 0, doneB = 0, doneC = 0;
  Tween::To(0.0f, 1.0f, 1.0f, [&](float v) { a = v; })->SetEase(Ease::Linear).SetTarget(&key).OnComplete([&] { ++doneA; });
  Tween::To(0.0f, 1.0f, 1.0f, [&](float v) { b = v; })->SetEase(Ease::Linear).SetTarget(&key).OnComplete([&] { ++doneB; });
  Tween::To(0.0f, 1.0f, 1.0f, [&](float v) { c = v; })->SetEase(Ease::Linear).SetTarget(&other).OnComplete([&] { ++doneC; });
  Tween::Update(0.25f);
  EXPECT_TRUE(Tween::IsTweening(&key));

  EXPECT_EQ(Tween::Kill(&key), 2);
  EXPECT_FALSE(Tween::IsTweening(&key));
  Tween::Update(0.25f);
  EXPECT_FLOAT_EQ(a, 0.25f);
  EXPECT_FLOAT_EQ(b, 0.25f);
  EXPECT_EQ(doneA + doneB, 0);
  EXPECT_FLOAT_EQ(c, 0.5f);  // another target's tween goes on

  // The tween stands at 0.5 here. Killing it with completion writes the end value and runs the
  // callback once; the second call finds nothing to kill and returns 0.
  EXPECT_EQ(Tween::Kill(&other, true), 1);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_EQ(doneC, 1);
  EXPECT_EQ(Tween::Kill(&other, true), 0);
  EXPECT_EQ(doneC, 1);
}

TEST_F(TweenTest, GoneTargetDropsTheTweenWithoutAnotherWrite) {
  bool alive = true;
  int writes = 0, completions = 0;
  int key = 0;
  // The function given to SetTarget tells whether the target still exists. Once it returns false,
  // even a step long enough to finish the tween neither writes nor completes it.
  Tween::To(0.0f, 1.0f, 1.0f, [&](float) { ++writes; })
      ->SetTarget(&key, [&] { return alive; })
      .OnComplete([&] { ++completions; });
  Tween::Update(0.25f);
  alive = false;
  Tween::Update(5.0f);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, ThrowingCallbacksAreLoggedAndOtherTweensGoOn) {
  float other = 0;
  // A throwing setter gets its own tween killed. A throwing completion callback runs after the end
  // value is written, so the other tween still reaches 1.
  auto bad = Tween::To(0.0f, 1.0f, 1.0f, [](float) { throw std::runtime_error("setter broke"); });
  Tween::To(0.0f, 1.0f, 0.5f, [&](float v) { other = v; })->OnComplete([] { throw std::runtime_error("done broke"); });
  Tween::Update(0.25f);
  Tween::Update(0.25f);
  Tween::Update(0.25f);
  EXPECT_TRUE(bad->killed());
  EXPECT_FLOAT_EQ(other, 1.0f);
  EXPECT_TRUE(Log::Contains("setter broke"));
  EXPECT_TRUE(Log::Contains("done broke"));
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, GetterIsReadWhenTheDelayIsOver) {
  float value = 5;
  // Read at creation, the start would be 5 and the halfway value 10. Read after the delay, the
  // start is 10, and halfway to 15 gives 12.5.
  auto t = Tween::To([&] { return value; }, [&](float v) { value = v; }, 15.0f, 1.0f);
  t->SetDelay(0.5f).SetEase(Ease::Linear);
  value = 10;  // changed while the tween waits
  Tween::Update(0.5f);
  Tween::Update(0.5f);
  EXPECT_FLOAT_EQ(value, 12.5f);
  EXPECT_FLOAT_EQ(t->startValue()[0], 10.0f);
}

TEST_F(TweenTest, VectorAndColourTweensWriteEveryComponent) {
  V3 pos{};
  Rgba colour{};
  Tween::To(V3{0, 0, 0}, V3{2, 4, 8}, 1.0f, std::function<void(const V3&)>([&](const V3& v) { pos = v; }))
      ->SetEase(Ease::Linear);
  Tween::To(Rgba{0, 0, 0, 0}, Rgba{1, 1, 1, 1}, 1.0f, std::function<void(const Rgba&)>([&](const Rgba& c) { colour = c; }))
      ->SetEase(Ease::Linear);
  Tween::Update(0.5f);
  EXPECT_FLOAT_EQ(pos.x, 1);
  EXPECT_FLOAT_EQ(pos.y, 2);
  EXPECT_FLOAT_EQ(pos.z, 4);
  EXPECT_FLOAT_EQ(colour.a, 0.5f);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweensWhileTheyRun) {
  int key = 0;
  float chained = 0;
  TweenerPtr second;
  // A null setter is accepted: this tween serves only as a timer of 0.25 seconds for its callback,
  // which adds and kills tweens while the update is still running.
  Tween::To(0.0f, 1.0f, 0.25f, nullptr)->OnComplete([&] {
    second = Tween::To(0.0f, 1.0f, 0.5f, [&](float v) { chained = v; });
    second->SetTarget(&key).SetEase(Ease::Linear);
    Tween::Kill(&key);  // kills the one just started
    second = Tween::To(0.0f, 1.0f, 0.5f, [&](float v) { chained = v; });
    second->SetEase(Ease::Linear);
  });
  Tween::Update(0.25f);
  EXPECT_FLOAT_EQ(chained, 0);  // started during this pass: waits for the next
  Tween::Update(0.25f);
  EXPECT_FLOAT_EQ(chained, 0.5f);
  EXPECT_EQ(Tween::ActiveCount(), 1);
}

TEST_F(TweenTest, PlayerLoopDrivesTweensWithScaledOrUnscaledTime) {
  Time::SetFixedFrameStep(0.25);
  Time::setTimeScale(0);
  float scaled = 0, unscaled = 0;
  bool done = false;
  Tween::To(0.0f, 1.0f, 1.0f, [&](float v) { scaled = v; })->SetEase(Ease::Linear);
  Tween::To(0.0f, 1.0f, 1.0f, [&](float v) { unscaled = v; })
      ->SetEase(Ease::Linear)
      .SetIgnoreTimeScale(true)
      .OnComplete([&] { done = true; });
  // Three frames of 0.25 unscaled seconds give 0.75, and the fourth reaches the end. With a time
  // scale of 0 the other tween gets no time at all.
  Player::RunFrames(3);
  EXPECT_FLOAT_EQ(unscaled, 0.75f);
  EXPECT_FALSE(done);
  Player::Frame();
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(unscaled, 1.0f);
  EXPECT_FLOAT_EQ(scaled, 0.0f);  // paused game time
}

TEST_F(TweenTest, DelayedCallRunsOnceAfterItsDelay) {
  int calls = 0;
  Tween::DelayedCall(0.5f, [&] { ++calls; });
  Tween::Update(0.25f);
  EXPECT_EQ(calls, 0);
  Tween::Update(0.25f);
  Tween::Update(0.25f);
  EXPECT_EQ(calls, 1);
}

}  // namespace
