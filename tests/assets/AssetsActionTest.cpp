/*
 * Tests the static step list of AssetsAction: adding, replacing, finding, ticking and removing
 * steps. The test steps write each Update and Dispose call to a shared journal, so a test can
 * check which calls happened and in what order. The list, the journal and the log outlive a single
 * test, which is why the fixture resets them. Labels tell steps of one type apart, while lookups
 * by name go through TypeName.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/steps/AssetsAction.h"
#include "engine/core/Log.h"

namespace {

std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}

// A step that records its calls under its label. It does not override TypeName, so the derived
// classes supply the names that the lookups match.
class JournalStep : public AssetsAction {
 public:
  std::string label;
  std::function<void()> onUpdate;

  // _done is set through this method because the tests cannot reach it from outside the class.
  void Finish() { _done = true; }
  void Update() override {
    // Recorded before onUpdate runs, so whatever the hook causes appears after this line in the
    // journal.
    Journal().push_back(label + ".Update");
    if (onUpdate) onUpdate();
  }
  void Dispose() override { Journal().push_back(label + ".Dispose"); }
};

class CheckStep : public JournalStep {
 public:
  CheckStep() { label = "Check"; }

 protected:
  std::string TypeName() const override { return "CheckStep"; }
};

// Derives from CheckStep: GetStep<CheckStep> finds it too.
class DeepCheckStep : public CheckStep {
 public:
  DeepCheckStep() { label = "DeepCheck"; }

 protected:
  std::string TypeName() const override { return "DeepCheckStep"; }
};

class LoadStep : public JournalStep {
 public:
  LoadStep() { label = "Load"; }

 protected:
  std::string TypeName() const override { return "LoadStep"; }
};

class StepList : public ::testing::Test {
 protected:
  // Reset before as well as after each test, so steps or errors left over from elsewhere cannot
  // change the counts.
  void SetUp() override {
    AssetsAction::ResetForTests();
    Journal().clear();
    engine::Log::Reset();
  }
  void TearDown() override {
    AssetsAction::ResetForTests();
    engine::Log::Reset();
  }
  // Empties the journal as it returns it, so each expectation covers only the calls since the last
  // Take.
  static std::vector<std::string> Take() { return std::exchange(Journal(), {}); }
  template <class T>
  static std::shared_ptr<T> Make(std::string label) {
    auto step = std::make_shared<T>();
    step->label = std::move(label);
    return step;
  }
};

using Lines = std::vector<std::string>;

TEST_F(StepList, AnEmptyListHasNoCurrentStepAndNothingToFind) {
  EXPECT_EQ(AssetsAction::GetCurrentStep(), nullptr);
  EXPECT_EQ(AssetsAction::GetStep<CheckStep>(), nullptr);
  EXPECT_EQ(AssetsAction::GetStepByName("CheckStep"), nullptr);
  EXPECT_EQ(AssetsAction::GetStepByType<CheckStep>(), nullptr);
  // On an empty list these calls must simply do nothing; the count at the end shows that they add
  // nothing either.
  AssetsAction::UpdateState();
  AssetsAction::RemovAll();
  AssetsAction::RemoveByName("CheckStep");
  EXPECT_EQ(AssetsAction::Count(), 0);
}

TEST_F(StepList, AddSetpReturnsTheFirstStepOfTheTypeOrAppendsANewOne) {
  auto check = AssetsAction::AddSetp<CheckStep>();
  EXPECT_EQ(AssetsAction::AddSetp<CheckStep>(), check);
  auto load = AssetsAction::AddSetp<LoadStep>();
  EXPECT_EQ(AssetsAction::Count(), 2);
  EXPECT_EQ(AssetsAction::AddSetp<AssetsAction>(), check);  // any step is an AssetsAction

  AssetsAction::ResetForTests();
  auto deep = AssetsAction::AddSetp<DeepCheckStep>();
  // The DeepCheckStep already satisfies a request for its base type, so it is returned and no
  // second step is added.
  EXPECT_EQ(AssetsAction::AddSetp<CheckStep>(), deep);
  EXPECT_EQ(AssetsAction::Count(), 1);
}

TEST_F(StepList, AddSetpWithAStepReplacesOnlyTheFirstOfItsType) {
  auto first = Make<CheckStep>("C1");
  AssetsAction::AddSetp(first);  // none there: only appended
  AssetsAction::AddSetp<LoadStep>();
  auto second = Make<CheckStep>("C2");
  auto third = Make<CheckStep>("C3");
  // C1 is the first JournalStep, so it is disposed and removed. C2 goes to the end rather than
  // into C1's place, which puts the LoadStep first.
  AssetsAction::AddSetp<JournalStep>(second);  // replaces the first JournalStep of any kind
  EXPECT_EQ(Take(), Lines{"C1.Dispose"});
  // Renamed so that the journal lines below stay short.
  AssetsAction::GetStep<LoadStep>()->label = "L";

  // Now [L, C2].
  AssetsAction::AddSetp<CheckStep>(third);                  // [L, C3]
  AssetsAction::AddSetp<CheckStep>(Make<CheckStep>("C4"));  // [L, C4]
  EXPECT_EQ(Take(), (Lines{"C2.Dispose", "C3.Dispose"}));
  AssetsAction::UpdateState();
  EXPECT_EQ(Take(), (Lines{"L.Update", "C4.Update"}));

  // Every step matches the base type, so the head is what goes: L, although the new step is a
  // CheckStep.
  AssetsAction::AddSetp<AssetsAction>(Make<CheckStep>("C5"));  // script form, replaces the head: [C4, C5]
  AssetsAction::AddSetp(Make<CheckStep>("C6"));                // [C5, C6]
  // Two of a type: the first goes, the second stays.
  AssetsAction::AddSetp(Make<CheckStep>("C7"));  // [C6, C7]
  EXPECT_EQ(Take(), (Lines{"L.Dispose", "C4.Dispose", "C5.Dispose"}));
  AssetsAction::UpdateState();
  // Shows both the final order and that the replaced steps are no longer ticked.
  EXPECT_EQ(Take(), (Lines{"C6.Update", "C7.Update"}));
}

TEST_F(StepList, AddSetpWithNoStepChangesNothing) {
  AssetsAction::AddSetp<CheckStep>();
  // A null step is refused before anything is replaced: the existing CheckStep is neither disposed
  // nor removed, and one error is logged.
  AssetsAction::AddSetp<CheckStep>(nullptr);
  EXPECT_EQ(AssetsAction::Count(), 1);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
}

TEST_F(StepList, TheCurrentStepIsTheFirstNotDone) {
  auto check = AssetsAction::AddSetp<CheckStep>();
  auto load = AssetsAction::AddSetp<LoadStep>();
  EXPECT_EQ(AssetsAction::GetCurrentStep(), check);
  check->Finish();
  EXPECT_EQ(AssetsAction::GetCurrentStep(), load);
  load->Finish();
  EXPECT_EQ(AssetsAction::GetCurrentStep(), nullptr);  // every step done, list not empty
  // Resetting an earlier step makes it current again, even though the step after it is still done.
  check->Reset();
  EXPECT_EQ(AssetsAction::GetCurrentStep(), check);
}

TEST_F(StepList, NamesAreMatchedExactlyAgainstTypeName) {
  auto bare = AssetsAction::AddSetp<AssetsAction>();  // a plain step, as scripts make them
  auto check = AssetsAction::AddSetp<CheckStep>();
  auto load = AssetsAction::AddSetp<LoadStep>();

  EXPECT_EQ(AssetsAction::GetStepByName("AssetsAction"), bare);
  EXPECT_EQ(AssetsAction::GetStepByName("LoadStep"), load);
  EXPECT_EQ(AssetsAction::GetStepByType<CheckStep>(), check);
  // No step of this type was added, and the plain CheckStep must not pass for its derived type.
  EXPECT_EQ(AssetsAction::GetStepByType<DeepCheckStep>(), nullptr);
  // Differs from "CheckStep" only in case and must remove nothing, so the count stays at 3.
  AssetsAction::RemoveByName("checkstep");
  AssetsAction::RemoveByName("Missing");
  EXPECT_EQ(AssetsAction::Count(), 3);
  AssetsAction::RemoveByType<CheckStep>();
  EXPECT_EQ(Take(), Lines{"Check.Dispose"});
  EXPECT_EQ(AssetsAction::Count(), 2);
  EXPECT_EQ(AssetsAction::GetStep<AssetsAction>(), bare);
}

TEST_F(StepList, UpdateStateTicksInOrderIncludingStepsAppendedDuringThePass) {
  auto check = AssetsAction::AddSetp<CheckStep>();
  check->onUpdate = [] {
    // The guard keeps the second pass from adding another LoadStep, so both passes give the same
    // journal.
    if (!AssetsAction::GetStep<LoadStep>()) AssetsAction::AddSetp<LoadStep>();
  };
  AssetsAction::UpdateState();
  // The pass has to look at the list's size as it goes; a size taken at the start would miss the
  // appended step.
  EXPECT_EQ(Take(), (Lines{"Check.Update", "Load.Update"}));
  check->Finish();
  AssetsAction::UpdateState();  // a done step keeps being ticked
  EXPECT_EQ(Take(), (Lines{"Check.Update", "Load.Update"}));
}

TEST_F(StepList, AStepThatRemovesItselfDuringThePassFinishesItsUpdate) {
  auto check = AssetsAction::AddSetp<CheckStep>();
  AssetsAction::AddSetp<LoadStep>();
  check->onUpdate = [] { AssetsAction::RemoveByName("CheckStep"); };
  // Gives up the test's own reference. The step then has to be kept alive by the pass itself while
  // its hook removes it from the list.
  check.reset();
  AssetsAction::UpdateState();
  // Load moved into the removed step's index, so it waits for the next pass.
  EXPECT_EQ(Take(), (Lines{"Check.Update", "Check.Dispose"}));
  AssetsAction::UpdateState();
  // The removed step is no longer ticked, and the one that was skipped gets its turn.
  EXPECT_EQ(Take(), Lines{"Load.Update"});
}

TEST_F(StepList, RemovAllDisposesEveryStepInOrderThenEmptiesTheList) {
  AssetsAction::AddSetp<CheckStep>();
  AssetsAction::AddSetp<LoadStep>();
  AssetsAction::RemovAll();
  // Disposal follows the order in which the steps were added, not the reverse.
  EXPECT_EQ(Take(), (Lines{"Check.Dispose", "Load.Dispose"}));
  EXPECT_EQ(AssetsAction::Count(), 0);
  EXPECT_EQ(AssetsAction::GetCurrentStep(), nullptr);
}

}  // namespace
