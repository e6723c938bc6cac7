/*
 * Tests the worker thread that runs registered missions once it is woken by a main frame.
 * Player::Frame advances the main frame count, the worker makes a pass over its missions, and
 * SubFrame shows how far it has caught up. Tests wait for the two counts to match before reading
 * results. The worker's life is tied to the event runtime object, and its state is static, so the
 * fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "framework/core/ComputeThread.h"
#include "framework/core/EventRuntime.h"
#include "tests/support/WaitFor.h"

using morvane::Framework::Action;
using morvane::test::Gate;
using morvane::test::WaitFor;

namespace {

struct Counter {
  // Atomic because the worker increments it while the test thread reads it.
  std::atomic<int> runs{0};
  void Run() { runs.fetch_add(1); }
};

class ComputeWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    // Same order as in TearDown: the worker is stopped before the static state is cleared.
    engine::Player::Reset();
    ComputeThread::ResetForTests();
    engine::Log::Reset();
  }
  void TearDown() override {
    engine::Player::Reset();  // destroying the event runtime stops the worker
    ComputeThread::ResetForTests();
    engine::Log::Reset();
  }
  // One main frame, then wait until the worker has finished the pass it woke for.
  static bool FrameAndCatchUp() {
    engine::Player::Frame();
    // Gives false if the worker does not catch up in time, so callers assert on it before they
    // look at counters.
    return WaitFor([] { return ComputeThread::SubFrame() == ComputeThread::MainFrame(); });
  }
};

TEST_F(ComputeWorker, MissionsRunOncePerFrameAndDuplicatesAreDropped) {
  Counter a, b;
  ComputeThread::AddFrameMission(Action::Of<&Counter::Run>(&a));
  ComputeThread::AddFrameMission(Action::Of<&Counter::Run>(&a));
  ComputeThread::AddFrameMission(Action::Of<&Counter::Run>(&b));
  // Three adds but two missions: the same method on the same object counts as a duplicate, while
  // another object does not.
  EXPECT_EQ(ComputeThread::MissionCount(), 2);
  EXPECT_TRUE(ComputeThread::WorkerRunning());
  for (int f = 1; f <= 3; ++f) {
    ASSERT_TRUE(FrameAndCatchUp());
    EXPECT_EQ(a.runs.load(), f);
    EXPECT_EQ(b.runs.load(), f);
  }
}

TEST_F(ComputeWorker, MoreThanThirtyTwoMissionsAllRun) {
  constexpr int kMissions = 40;
  // Held by pointer so that each counter keeps its address while the vector grows; the missions
  // refer to those addresses.
  std::vector<std::unique_ptr<Counter>> counters;
  for (int i = 0; i < kMissions; ++i) {
    counters.push_back(std::make_unique<Counter>());
    ComputeThread::AddFrameMission(Action::Of<&Counter::Run>(counters.back().get()));
  }
  ASSERT_TRUE(FrameAndCatchUp());
  ASSERT_TRUE(FrameAndCatchUp());
  for (const auto& c : counters) EXPECT_EQ(c->runs.load(), 2);
}

TEST_F(ComputeWorker, AFailingMissionIsLoggedAndTheOthersRun) {
  Counter after;
  // Registered first, so the counter mission can only run if the pass goes on after the exception.
  ComputeThread::AddFrameMission(Action([] { throw std::runtime_error("cull failed"); }));
  ComputeThread::AddFrameMission(Action::Of<&Counter::Run>(&after));
  ASSERT_TRUE(FrameAndCatchUp());
  EXPECT_EQ(after.runs.load(), 1);
  EXPECT_EQ(engine::Log::Messages(engine::LogType::Error),
            std::vector<std::string>{engine::MessageAndTrace(std::runtime_error("cull failed"))});
}

TEST_F(ComputeWorker, SlowPassesCoalesceFrames) {
  Gate gate;
  std::atomic<int> passes{0};
  ComputeThread::AddFrameMission(Action([&] {
    // Only the first pass stops at the gate; later ones run straight through.
    if (passes.fetch_add(1) == 0) gate.Pass();
  }));
  engine::Player::Frame();
  ASSERT_TRUE(gate.Reached());
  // The worker is still held in its first pass, so the main count goes from 1 to 5 without a new
  // pass starting.
  engine::Player::RunFrames(4);
  gate.Open();
  // The single finished pass brings SubFrame straight to 5, so the four missed frames are not
  // replayed.
  ASSERT_TRUE(WaitFor([] { return ComputeThread::SubFrame() == 5; }));
  EXPECT_EQ(passes.load(), 1);
  ASSERT_TRUE(FrameAndCatchUp());
  EXPECT_EQ(passes.load(), 2);
}

TEST_F(ComputeWorker, DestroyingTheEventRuntimeJoinsTheWorkerAndANewMissionRestartsIt) {
  Counter a, b;
  ComputeThread::AddFrameMission(Action::Of<&Counter::Run>(&a));
  ASSERT_TRUE(FrameAndCatchUp());

  engine::Object::Destroy(EventRuntime::Instance()->gameObject());
  // The worker is checked after a frame, by which time the requested destruction has been carried
  // out.
  engine::Player::Frame();
  EXPECT_FALSE(ComputeThread::WorkerRunning());  // joined inside the destruction

  ComputeThread::AddFrameMission(Action::Of<&Counter::Run>(&a));  // already known: no restart
  EXPECT_FALSE(ComputeThread::WorkerRunning());
  ComputeThread::AddFrameMission(Action::Of<&Counter::Run>(&b));
  EXPECT_TRUE(ComputeThread::WorkerRunning());
  // The new worker first catches up on a frame the old one may have left without a pass.
  ASSERT_TRUE(WaitFor([] { return ComputeThread::SubFrame() == ComputeThread::MainFrame(); }));
  // Baselines are read only after the catch-up, because that extra pass may or may not have
  // happened and would make fixed totals unreliable.
  const int beforeA = a.runs.load();
  const int beforeB = b.runs.load();
  ASSERT_TRUE(FrameAndCatchUp());
  EXPECT_EQ(a.runs.load(), beforeA + 1);  // the new worker runs every mission registered so far
  EXPECT_EQ(b.runs.load(), beforeB + 1);
}

}  // namespace
