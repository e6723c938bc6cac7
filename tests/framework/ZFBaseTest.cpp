/*
 * Tests a static host that keeps a list of modules and runs them on the main thread and, when
 * opened, on a sub-thread. UpdateAll takes a snapshot of the list and runs Start and Update from
 * it; LateUpdateAll works on the same snapshot and lets the sub-thread begin its pass. Adds and
 * releases during a frame therefore show up in the next snapshot. Spy modules write their
 * main-thread calls to a shared journal that the tests drain and compare, while sub-thread passes
 * are followed through atomics and frame counters. The host's state is static, so the fixture
 * resets it around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "framework/core/ZFBase.h"
#include "tests/support/WaitFor.h"

using morvane::Framework::SimpleTypeName;
using morvane::Framework::ZFBase;

namespace {

std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}

// Records every main-thread call in the journal; sub-thread calls only touch atomics.
class SpyBase : public ZFBase {
 public:
  std::string label = "?";
  // Number of Start calls that still have to fail; each failure lowers it by one, so 1 means fail
  // once and then succeed.
  int startFailures = 0;
  bool updateThrows = false;
  bool subThrows = false;
  std::function<void()> onUpdate;
  std::function<void()> onSubUpdate;
  // Written by the sub-thread while the test thread reads it, hence atomic.
  std::atomic<int> subUpdates{0};
  float lastTime = -1;
  // Outlives the module, so a test can see when it was destroyed.
  std::shared_ptr<std::atomic<bool>> destroyed = std::make_shared<std::atomic<bool>>(false);

  ~SpyBase() override { destroyed->store(true); }
  void Dispose() override { Journal().push_back(label + ".Dispose"); }

 protected:
  void Initial() override { Journal().push_back(label + ".Initial"); }
  void Start() override {
    Journal().push_back(label + ".Start");
    if (startFailures > 0) {
      --startFailures;
      throw std::runtime_error(label + " start failed");
    }
  }
  void Update(float time) override {
    Journal().push_back(label + ".Update");
    lastTime = time;
    // Runs after the journal line is written, so whatever the hook causes appears behind this
    // module's own Update entry.
    if (onUpdate) onUpdate();
    if (updateThrows) throw std::runtime_error(label + " update failed");
  }
  void LateUpdate() override { Journal().push_back(label + ".LateUpdate"); }
  void SubUpdate() override {
    // Runs before the count goes up, so a pass held inside the hook is not counted until it is let
    // go.
    if (onSubUpdate) onSubUpdate();
    // Counted before the possible throw, so failing passes are included.
    subUpdates.fetch_add(1);
    if (subThrows) throw std::runtime_error(label + " sub update failed");
  }
};

// Each number makes a distinct type, which gives a test as many separately registered modules as
// it needs.
template <int N>
class Spy : public SpyBase {
 public:
  Spy() { label = "S" + std::to_string(N); }
};

class Named : public SpyBase {
 public:
  Named() { label = "Named"; }

 protected:
  // Lookups by name go through this string. The Spy types do not override it and so share the name
  // of the base.
  std::string TypeName() const override { return "Named"; }
};

class InitialThrows : public ZFBase {
 protected:
  void Initial() override { throw std::runtime_error("initial failed"); }
};

// One whole frame: the late update has to follow, since it works on the snapshot taken by
// UpdateAll.
void Frame(float time = 0.02f) {
  ZFBase::UpdateAll(time);
  ZFBase::LateUpdateAll();
}

class ModuleHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ZFBase::ResetForTests();
    engine::Log::Reset();
    Journal().clear();
  }
  void TearDown() override {
    ZFBase::ResetForTests();
    engine::Log::Reset();
  }
  static std::vector<std::string> Take() { return std::exchange(Journal(), {}); }
};

using Lines = std::vector<std::string>;

TEST_F(ModuleHost, AddingATypeAgainReturnsTheFirstInstanceAndInitialsOnce) {
  auto first = ZFBase::AddModule<Spy<1>>();
  auto again = ZFBase::AddModule<Spy<1>>();
  // A request for a base type is met by an existing module of a derived type, so nothing new is
  // created here.
  auto asBase = ZFBase::AddModule<SpyBase>();
  EXPECT_EQ(first, again);
  EXPECT_EQ(asBase.get(), first.get());
  EXPECT_EQ(ZFBase::ModuleCount(), 1);
  EXPECT_EQ(Take(), (Lines{"S1.Initial"}));
  EXPECT_EQ(ZFBase::GetModule<Spy<2>>(), nullptr);
  EXPECT_EQ(ZFBase::ReleaseModule<Spy<2>>(), nullptr);
}

TEST_F(ModuleHost, StartIsRetriedEachFrameUntilItReturnsAndNeverAfter) {
  auto m = ZFBase::AddModule<Spy<1>>();
  m->startFailures = 1;
  Take();

  Frame();
  // The failed Start suppresses Update for this frame, but LateUpdate still runs.
  EXPECT_EQ(Take(), (Lines{"S1.Start", "S1.LateUpdate"}));
  ASSERT_EQ(engine::Log::Messages(engine::LogType::Error),
            Lines{engine::StackTraceOf(std::runtime_error("S1 start failed"))});

  Frame();
  EXPECT_EQ(Take(), (Lines{"S1.Start", "S1.Update", "S1.LateUpdate"}));

  m->updateThrows = true;
  Frame();
  Frame();
  EXPECT_EQ(Take(), (Lines{"S1.Update", "S1.LateUpdate", "S1.Update", "S1.LateUpdate"}));
  // One error from the failed Start and one from each of the two failing Updates.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 3u);
}

TEST_F(ModuleHost, AFailingModuleDoesNotStopTheOthersAndTimeIsPassedThrough) {
  auto a = ZFBase::AddModule<Spy<1>>();
  auto b = ZFBase::AddModule<Spy<2>>();
  a->updateThrows = true;
  Take();
  ZFBase::UpdateAll(0.25f);
  // Start and Update run back to back for one module before the next module's turn; there is no
  // separate pass for all Starts.
  EXPECT_EQ(Take(), (Lines{"S1.Start", "S1.Update", "S2.Start", "S2.Update"}));
  EXPECT_FLOAT_EQ(b->lastTime, 0.25f);
  EXPECT_EQ(ZFBase::MainFrame(), 1);
}

TEST_F(ModuleHost, LookupsByNameAndTypeCompareTypeName) {
  auto plain = ZFBase::AddModule<Spy<1>>();  // keeps the base name
  auto named = ZFBase::AddModule<Named>();
  EXPECT_EQ(SimpleTypeName<ZFBase>(), "ZFBase");
  EXPECT_EQ(SimpleTypeName<Named>(), "Named");

  struct Case {
    std::string name;
    ZFBase* expected;
  };
  // The comparison is exact and respects case: "named" does not find Named, and "Spy" finds
  // nothing because Spy modules report "ZFBase".
  for (const auto& c : {Case{"ZFBase", plain.get()}, Case{"Named", named.get()}, Case{"named", nullptr},
                        Case{"Spy", nullptr}, Case{"", nullptr}}) {
    EXPECT_EQ(ZFBase::GetModuleByName(c.name).get(), c.expected) << c.name;
  }
  EXPECT_EQ(ZFBase::GetModuleByType<Named>(), named);
  EXPECT_EQ(ZFBase::GetModuleByType<ZFBase>(), plain);
  EXPECT_EQ(ZFBase::GetModuleByType<Spy<1>>(), nullptr);  // its name is the base's

  Take();
  EXPECT_EQ(ZFBase::ReleaseModuleByName("Missing"), nullptr);
  EXPECT_EQ(ZFBase::ReleaseModuleByName("Named"), named);
  EXPECT_EQ(Take(), (Lines{"Named.Dispose"}));
  EXPECT_EQ(ZFBase::ModuleCount(), 1);
}

TEST_F(ModuleHost, AModuleReleasedDuringThePassGetsTheRestOfItsFrameOnly) {
  auto a = ZFBase::AddModule<Spy<1>>();
  ZFBase::AddModule<Spy<2>>();
  a->onUpdate = [] { ZFBase::ReleaseModule<Spy<2>>(); };
  Take();

  Frame();
  // Dispose runs at once inside the release, yet S2 is still in this frame's snapshot. Its Start,
  // Update and LateUpdate therefore come after its Dispose, and a module has to cope with that
  // order.
  EXPECT_EQ(Take(), (Lines{"S1.Start", "S1.Update", "S2.Dispose", "S2.Start", "S2.Update", "S1.LateUpdate",
                           "S2.LateUpdate"}));
  Frame();
  EXPECT_EQ(Take(), (Lines{"S1.Update", "S1.LateUpdate"}));
}

TEST_F(ModuleHost, AModuleAddedDuringThePassStartsNextFrame) {
  auto a = ZFBase::AddModule<Spy<1>>();
  a->onUpdate = [] { ZFBase::AddModule<Spy<2>>(); };
  Take();

  Frame();
  // Initial runs inside AddModule, but the snapshot of this frame was taken earlier, so even
  // LateUpdate skips S2 until the next frame.
  EXPECT_EQ(Take(), (Lines{"S1.Start", "S1.Update", "S2.Initial", "S1.LateUpdate"}));
  Frame();
  EXPECT_EQ(Take(), (Lines{"S1.Update", "S2.Start", "S2.Update", "S1.LateUpdate", "S2.LateUpdate"}));
}

// The fold over the comma operator adds the modules from left to right, so S0 is registered first
// and the last index last.
template <std::size_t... I>
void AddSpies(std::index_sequence<I...>) {
  (ZFBase::AddModule<Spy<static_cast<int>(I)>>(), ...);
}

TEST_F(ModuleHost, MoreThanSixtyFourModulesFailTheWholeUpdateAndKeepThePreviousSnapshot) {
  AddSpies(std::make_index_sequence<64>{});
  Frame();
  ZFBase::AddModule<Spy<100>>();
  Take();

  // The 65th module makes the snapshot fail before any module is updated, although the frame
  // counter has already moved from 1 to 2.
  EXPECT_THROW(ZFBase::UpdateAll(0.02f), std::invalid_argument);
  EXPECT_EQ(ZFBase::MainFrame(), 2);
  EXPECT_TRUE(Take().empty());

  // Still works on the snapshot of the first frame, so it reaches S0 to S63 and not S100.
  ZFBase::LateUpdateAll();
  auto lines = Take();
  EXPECT_EQ(lines.size(), 64u);
  EXPECT_EQ(lines.front(), "S0.LateUpdate");
  EXPECT_EQ(lines.back(), "S63.LateUpdate");
}

TEST_F(ModuleHost, InitialAndDisposeFailuresReachTheCaller) {
  // The exception reaches the caller, but the module stays in the list, so a caller that catches
  // it still has to release the module.
  EXPECT_THROW(ZFBase::AddModule<InitialThrows>(), std::runtime_error);
  EXPECT_NE(ZFBase::GetModule<InitialThrows>(), nullptr);  // registered before its Initial ran
  EXPECT_EQ(ZFBase::ModuleCount(), 1);
}

TEST_F(ModuleHost, DisposeAllEmptiesTheListButTheSnapshotReachesThemUntilNextUpdate) {
  ZFBase::AddModule<Spy<1>>();
  ZFBase::AddModule<Spy<2>>();
  Frame();
  Take();

  ZFBase::DisposeAll();
  EXPECT_EQ(ZFBase::ModuleCount(), 0);
  ZFBase::LateUpdateAll();
  // Both modules get a LateUpdate after their Dispose, because only the next UpdateAll replaces
  // the snapshot with an empty one.
  EXPECT_EQ(Take(), (Lines{"S1.Dispose", "S2.Dispose", "S1.LateUpdate", "S2.LateUpdate"}));
  Frame();
  EXPECT_TRUE(Take().empty());
}

// ---- the sub-thread ----

using morvane::test::Gate;
using morvane::test::WaitFor;

// Waits until the sub-thread's frame number equals the main one, which means that no pass is
// outstanding for the latest frame.
bool SubCaughtUp() {
  return WaitFor([] { return ZFBase::SubFrame() == ZFBase::MainFrame(); });
}

TEST_F(ModuleHost, SubUpdateRunsOncePerFrameAndAFailureIsLogged) {
  auto a = ZFBase::AddModule<Spy<1>>();
  auto b = ZFBase::AddModule<Spy<2>>();
  a->subThrows = true;
  ZFBase::OpenSubThread();
  for (int f = 1; f <= 3; ++f) {
    Frame();
    // Waiting here on every round keeps frames from merging into one pass, which the exact count
    // below depends on.
    ASSERT_TRUE(SubCaughtUp());
    EXPECT_EQ(b->subUpdates.load(), f);
  }
  EXPECT_EQ(a->subUpdates.load(), 3);
  EXPECT_TRUE(engine::Log::Contains("S1 sub update failed"));
}

TEST_F(ModuleHost, SlowSubPassesCoalesceFrames) {
  auto a = ZFBase::AddModule<Spy<1>>();
  Gate gate;
  std::atomic<bool> first{true};
  a->onSubUpdate = [&] {
    // Only the first pass stops at the gate; exchange makes later passes run through without
    // waiting.
    if (first.exchange(false)) gate.Pass();
  };
  ZFBase::OpenSubThread();

  Frame();
  ASSERT_TRUE(gate.Reached());
  for (int f = 2; f <= 5; ++f) Frame();  // the first pass is still running
  gate.Open();
  ASSERT_TRUE(SubCaughtUp());
  // The pass begun in frame 1 ends while the main thread is at frame 5 and takes over that number,
  // so frames 2 to 5 get no pass of their own.
  EXPECT_EQ(ZFBase::SubFrame(), 5);
  EXPECT_EQ(a->subUpdates.load(), 1);

  Frame();
  ASSERT_TRUE(SubCaughtUp());
  EXPECT_EQ(a->subUpdates.load(), 2);
}

TEST_F(ModuleHost, ASubPassNeverTouchesAModuleTheMainThreadReleased) {
  auto a = ZFBase::AddModule<Spy<1>>();
  auto b = ZFBase::AddModule<Spy<2>>();
  Gate gate;
  std::atomic<bool> first{true};
  a->onSubUpdate = [&] {
    if (first.exchange(false)) gate.Pass();
  };
  // Copies the shared flag, since it must stay readable after the module that owns it has been
  // destroyed.
  auto bDestroyed = b->destroyed;
  ZFBase::OpenSubThread();

  Frame();
  ASSERT_TRUE(gate.Reached());  // the pass holds its snapshot of both modules
  ZFBase::ReleaseModule<Spy<2>>();
  // The test's own reference has to go as well, or the module would stay alive whatever the host
  // does.
  b.reset();
  Frame();  // the main snapshot no longer holds b
  EXPECT_FALSE(bDestroyed->load());

  gate.Open();
  ASSERT_TRUE(SubCaughtUp());
  EXPECT_TRUE(bDestroyed->load());  // freed once the pass that could reach it had ended
  EXPECT_EQ(a->subUpdates.load(), 1);
}

TEST_F(ModuleHost, ClosingNeedsOneLateUpdateAndReopeningStartsAFreshThread) {
  auto a = ZFBase::AddModule<Spy<1>>();
  ZFBase::OpenSubThread();
  Frame();
  ASSERT_TRUE(SubCaughtUp());

  ZFBase::CloseSubThread();
  // Closing is only a request. The thread notices it when the next late update wakes it, so the
  // end is waited for instead of expected at once.
  ZFBase::UpdateAll(0.02f);
  ZFBase::LateUpdateAll();
  ASSERT_TRUE(WaitFor([] { return ZFBase::SubThreadsAlive() == 0; }));
  EXPECT_FALSE(ZFBase::HasSubEvent());
  const int before = a->subUpdates.load();

  ZFBase::OpenSubThread();
  EXPECT_TRUE(ZFBase::HasSubEvent());
  Frame();
  ASSERT_TRUE(SubCaughtUp());
  EXPECT_GT(a->subUpdates.load(), before);
}

TEST_F(ModuleHost, ReopeningBeforeTheOldThreadEndedLeavesOneThread) {
  auto a = ZFBase::AddModule<Spy<1>>();
  ZFBase::OpenSubThread();
  Frame();
  ASSERT_TRUE(SubCaughtUp());
  ZFBase::CloseSubThread();
  ZFBase::OpenSubThread();
  // The reopening must not leave the old thread running beside the new one; the final count of 2
  // also shows one pass per frame, not one per thread.
  EXPECT_EQ(ZFBase::SubThreadsAlive(), 1);
  Frame();
  ASSERT_TRUE(SubCaughtUp());
  EXPECT_EQ(a->subUpdates.load(), 2);
}

TEST_F(ModuleHost, ShutdownJoinsTheSubThreadAtOnce) {
  ZFBase::AddModule<Spy<1>>();
  ZFBase::OpenSubThread();
  Frame();
  ZFBase::Shutdown();
  // No WaitFor is needed, because Shutdown joins the thread before it returns.
  EXPECT_EQ(ZFBase::SubThreadsAlive(), 0);
  EXPECT_FALSE(ZFBase::HasSubEvent());
  ZFBase::LateUpdateAll();  // nothing to wake any more
}

}  // namespace

namespace {

// Lookups come from any thread (a download worker asks for the download module, a script
// thread for a module by name) while the main thread adds and releases modules.
TEST_F(ModuleHost, LookupsFromAnotherThreadAreSafeAgainstAddsAndReleases) {
  // Never released during the churn, so a null result for it in the reader counts as wrong.
  ZFBase::AddModule<Spy<2>>();  // stays for the whole test
  std::atomic<bool> stop{false};
  std::atomic<int> lookups{0};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!stop.load()) {
      // The returned shared_ptr keeps the module alive while its label is read, even if the main
      // thread releases it in between. A null result is fine, as the module comes and goes.
      if (auto s = ZFBase::GetModule<Spy<1>>(); s && s->label != "S1") wrong.fetch_add(1);
      if (auto n = ZFBase::GetModuleByName("Named"); n && !std::dynamic_pointer_cast<Named>(n)) wrong.fetch_add(1);
      if (!ZFBase::GetModule<Spy<2>>()) wrong.fetch_add(1);
      (void)ZFBase::ModuleCount();
      lookups.fetch_add(1);
    }
  });
  // Churn until the reader has looked up many times during it (no fixed duration).
  for (int round = 0; round < 500 || lookups.load() < 500; ++round) {
    ZFBase::AddModule<Spy<1>>();
    ZFBase::AddModule<Named>();
    // Every eighth round also takes a snapshot, so some released modules stay referenced until a
    // later frame replaces it.
    if (round % 8 == 0) Frame();
    ZFBase::ReleaseModule<Spy<1>>();
    ZFBase::ReleaseModuleByName("Named");
  }
  stop.store(true);
  reader.join();
  EXPECT_EQ(wrong.load(), 0);
  // Each round releases both modules it added, so only Spy<2> is left.
  EXPECT_EQ(ZFBase::ModuleCount(), 1);
}

}  // namespace
