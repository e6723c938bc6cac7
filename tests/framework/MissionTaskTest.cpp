/*
 * Checks a fixed-size table of pending waits, each made of a predicate, an index, a callback and a
 * tag. MainUpdate polls the entries in registration order, calls back those whose predicate holds,
 * and drops a wait that is still not ready after 601 polls. The table is reached through static
 * functions and so outlives a test, which is why the fixture resets it before and after each one.
 * The tests also pin down what remains in the table when a predicate or callback throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/MissionTask.h"

using morvane::Utils::MissionTask;

namespace {

class WaitUntilTable : public ::testing::Test {
 protected:
  void SetUp() override { MissionTask::ResetForTests(); }
  // Pending waits hold references to locals of the test and to the fixture; a later poll would
  // follow them after both are gone.
  void TearDown() override { MissionTask::ResetForTests(); }

  // Callback that records (tag, index).
  MissionTask::Callback Record() {
    // WaitUntil takes the tag last, but the callback receives it first, so the pairs in calls read
    // (tag, index).
    return [this](int32_t tag, int32_t index) { calls.emplace_back(tag, index); };
  }
  std::vector<std::pair<int32_t, int32_t>> calls;
};

using Calls = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(WaitUntilTable, AReadyPredicateCallsBackOnceInTheFirstPoll) {
  MissionTask::WaitUntil([](int32_t index) { return index == 7; }, 7, Record(), 42);
  MissionTask::MainUpdate();
  EXPECT_EQ(calls, (Calls{{42, 7}}));
  EXPECT_EQ(MissionTask::Max(), 0);
  MissionTask::MainUpdate();
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(WaitUntilTable, ANeverReadyWaitIsPolled601TimesThenDroppedAndTheRestKeepOrder) {
  int polls = 0;
  bool ready = false;
  // The comma expression counts the poll and then yields false, so this wait never becomes ready.
  MissionTask::WaitUntil([&](int32_t) { return ++polls, false; }, 1, Record(), 10);
  MissionTask::WaitUntil([&](int32_t) { return ready; }, 2, Record(), 20);
  MissionTask::WaitUntil([&](int32_t) { return ready; }, 3, Record(), 30);

  for (int frame = 0; frame < 600; ++frame) MissionTask::MainUpdate();
  EXPECT_EQ(polls, 600);
  EXPECT_EQ(MissionTask::Max(), 3);
  // Poll 601 is the last one: 600 frames left all three entries in place, and this frame removes
  // them without calling back.
  MissionTask::MainUpdate();
  EXPECT_EQ(polls, 601);
  EXPECT_EQ(MissionTask::Max(), 0);  // the other two ran out of budget in the same frame
  EXPECT_TRUE(calls.empty());

  // Entries behind a dropped one move up in order and complete in registration order.
  MissionTask::WaitUntil([&](int32_t) { return ++polls > 603; }, 1, Record(), 10);
  MissionTask::WaitUntil([&](int32_t) { return ready; }, 2, Record(), 20);
  MissionTask::WaitUntil([&](int32_t) { return ready; }, 3, Record(), 30);
  MissionTask::MainUpdate();
  MissionTask::MainUpdate();
  MissionTask::MainUpdate();
  EXPECT_EQ(calls, (Calls{{10, 1}}));
  // The finished first entry has left the table, and the two behind it are still waiting with
  // their order intact.
  EXPECT_EQ(MissionTask::Max(), 2);
  ready = true;
  MissionTask::MainUpdate();
  EXPECT_EQ(calls, (Calls{{10, 1}, {20, 2}, {30, 3}}));
}

TEST_F(WaitUntilTable, AWaitRegisteredByACallbackIsFirstPolledNextFrame) {
  int innerPolls = 0;
  MissionTask::WaitUntil(
      [](int32_t) { return true; }, 1,
      [&](int32_t, int32_t) {
        // Registers from inside MainUpdate. The new entry is counted by Max at once, but the
        // running pass does not reach it.
        MissionTask::WaitUntil([&](int32_t) { return ++innerPolls > 0; }, 2, Record(), 9);
      },
      0);
  MissionTask::MainUpdate();
  EXPECT_EQ(innerPolls, 0);
  EXPECT_EQ(MissionTask::Max(), 1);
  MissionTask::MainUpdate();
  EXPECT_EQ(innerPolls, 1);
  EXPECT_EQ(calls, (Calls{{9, 2}}));
}

TEST_F(WaitUntilTable, AnEmptyCallbackCompletesSilently) {
  MissionTask::WaitUntil([](int32_t) { return true; }, 1, nullptr, 0);
  MissionTask::MainUpdate();
  EXPECT_EQ(MissionTask::Max(), 0);
}

TEST_F(WaitUntilTable, AFullTableRefusesTheNextWaitAndStaysUnchanged) {
  for (int i = 0; i < MissionTask::Capacity; ++i) MissionTask::WaitUntil([](int32_t) { return false; }, i, nullptr, 0);
  // A full table refuses even a wait whose predicate is already true, and the count stays at
  // Capacity.
  EXPECT_THROW(MissionTask::WaitUntil([](int32_t) { return true; }, 0, Record(), 0), std::out_of_range);
  EXPECT_EQ(MissionTask::Max(), MissionTask::Capacity);
  MissionTask::MainUpdate();
  EXPECT_TRUE(calls.empty());
  // With a full table the capacity error wins over the missing predicate; after the reset the same
  // call reports the invalid argument instead.
  EXPECT_THROW(MissionTask::WaitUntil(nullptr, 0, nullptr, 0), std::out_of_range);
  MissionTask::ResetForTests();
  EXPECT_THROW(MissionTask::WaitUntil(nullptr, 0, nullptr, 0), std::invalid_argument);
  EXPECT_EQ(MissionTask::Max(), 0);
}

// An exception thrown by a predicate or a callback reaches the caller, but never makes an entry
// that already completed call back again.
struct ThrowCase {
  std::string name;
  bool callbackThrows;  // otherwise the predicate throws (once)
};

// Reuses the fixture's reset and recorder, and adds the parameter that picks which of the two
// functions throws.
class WaitUntilThrows : public WaitUntilTable, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(WaitUntilThrows, CompletedEntriesAreNotCalledAgain) {
  bool thrown = false;
  // Sits before the failing entry and completes in the first frame; a second (10, 1) in the list
  // would mean that the exception kept its removal from taking effect.
  MissionTask::WaitUntil([](int32_t) { return true; }, 1, Record(), 10);
  if (GetParam().callbackThrows) {
    MissionTask::WaitUntil(
        [](int32_t) { return true; }, 2,
        [&](int32_t tag, int32_t index) {
          calls.emplace_back(tag, index);
          throw std::runtime_error("callback failed");
        },
        20);
  } else {
    MissionTask::WaitUntil(
        [&](int32_t) {
          if (!thrown) {
            thrown = true;
            throw std::runtime_error("predicate failed");
          }
          return true;
        },
        2, Record(), 20);
  }
  // Sits behind the failing entry, so the exception ends the first pass before this one is polled.
  MissionTask::WaitUntil([](int32_t) { return true; }, 3, Record(), 30);

  EXPECT_THROW(MissionTask::MainUpdate(), std::runtime_error);
  // A callback that throws has already recorded its pair and its entry counts as completed. A
  // predicate that throws leaves its entry waiting, so (20, 2) is missing until the next frame.
  const Calls afterFirst = GetParam().callbackThrows ? Calls{{10, 1}, {20, 2}} : Calls{{10, 1}};
  EXPECT_EQ(calls, afterFirst);

  MissionTask::MainUpdate();
  Calls expected = afterFirst;
  if (!GetParam().callbackThrows) expected.emplace_back(20, 2);
  expected.emplace_back(30, 3);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(MissionTask::Max(), 0);
}

// The lambda turns the case name into the suffix of the test name, which GoogleTest limits to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Failures, WaitUntilThrows,
                         ::testing::Values(ThrowCase{"Predicate", false}, ThrowCase{"Callback", true}),
                         [](const ::testing::TestParamInfo<ThrowCase>& param) { return param.param.name; });

TEST_F(WaitUntilTable, APredicateThatAlwaysThrowsIsDroppedWithItsBudget) {
  int polls = 0;
  MissionTask::WaitUntil(
      [&](int32_t) -> bool {
        ++polls;
        throw std::runtime_error("broken");
      },
      1, Record(), 10);
  // Ready from the start, yet held up for 601 frames, because each exception leaves MainUpdate
  // before this entry is reached.
  MissionTask::WaitUntil([](int32_t) { return true; }, 2, Record(), 20);
  int failures = 0;
  for (int frame = 0; frame < 601; ++frame) {
    try {
      MissionTask::MainUpdate();
    } catch (const std::runtime_error&) {
      ++failures;
    }
  }
  EXPECT_EQ(polls, 601);
  EXPECT_EQ(failures, 601);
  // Failed polls use up the budget like unready ones: the 601st still throws, but it also removes
  // the entry, leaving only the second wait.
  EXPECT_EQ(MissionTask::Max(), 1);
  MissionTask::MainUpdate();
  EXPECT_EQ(calls, (Calls{{20, 2}}));
}

}  // namespace
