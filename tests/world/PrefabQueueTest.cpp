// A world's object templates loaded on demand from "sfab/" + guid bundles in the download folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "world/bigworld/PrefabQueue.h"

using morvane::tools::BundleWriter;
using ZRender::PrefabQueue;

namespace {

// Loader state is shared between tests, so it is cleared after the base set-up and again before
// the base tear-down.
class PrefabQueueTest : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    PrefabLoader::Reset();
    SceneAssets::Reset();
  }
  void TearDown() override {
    PrefabLoader::Reset();
    SceneAssets::Reset();
    BundleTest::TearDown();
  }
  // A template bundle "sfab/<guid>" holding one object named after the guid.
  void Template(const std::string& guid) {
    BundleWriter w;
    const std::size_t go = w.AddGameObject("T-" + guid);
    w.AddAsset("assets/" + guid + ".prefab", go);
    content.AddBundle("sfab/" + guid, w);
    // Tests call Publish once all their templates have been added.
    PutLocal("sfab/" + guid);
  }
  // The guids must be set before Initial; afterwards states and keys are indexed by guid position.
  std::shared_ptr<PrefabQueue> Queue(std::vector<std::string> guids) {
    auto q = PrefabQueue::Create();
    q->guids = std::move(guids);
    q->Initial();
    return q;
  }
};

// State 0 means not requested, 1 loading and 2 finished. Indices 1 and 2 share a guid, so the
// single load started for index 1 completes both, while index 0 stays at 0.
TEST_F(PrefabQueueTest, OneLoadPerTemplateAndEveryIndexOfItsGuidCompletes) {
  Template("b");
  Template("ab");
  Publish();
  // "sfab/ab" ends with "b" too: only the exact guid may take it.
  auto q = Queue({"b", "ab", "ab"});
  EXPECT_EQ(q->GetPrefab(1), nullptr);
  EXPECT_EQ(q->GetPrefab(1), nullptr);  // loading: no second load
  EXPECT_EQ(q->states[1].state, 1);
  EXPECT_EQ(q->loading, 1);
  ASSERT_TRUE(FramesUntil([&] { return q->states[1].state == 2; }));
  EXPECT_EQ(q->loading, 0);
  ASSERT_NE(q->GetPrefab(1), nullptr);
  EXPECT_EQ(q->GetPrefab(1)->name(), "T-ab");
  EXPECT_EQ(q->states[2].state, 2);
  EXPECT_EQ(q->GetPrefab(2), q->GetPrefab(1));
  EXPECT_EQ(q->keys[2], "sfab/ab");
  EXPECT_EQ(q->states[0].state, 0);
  EXPECT_FALSE(engine::Log::Contains("未能匹配guid"));
}

// A failed load also ends in state 2, with no prefab. Asking again therefore returns null without
// starting another load, and loading stays at 0.
TEST_F(PrefabQueueTest, MissingTemplateStaysLoadedAsNoneAndTheCountStaysSound) {
  Publish();
  auto q = Queue({"gone"});
  EXPECT_EQ(q->GetPrefab(0), nullptr);
  ASSERT_TRUE(FramesUntil([&] { return q->states[0].state == 2; }));
  EXPECT_EQ(q->loading, 0);
  EXPECT_EQ(q->GetPrefab(0), nullptr);
  EXPECT_EQ(q->loading, 0);
  EXPECT_EQ(q->GetPrefab(5), nullptr);  // outside the guids
  EXPECT_EQ(q->GetPrefab(-1), nullptr);
}

TEST_F(PrefabQueueTest, FullQueueRefusesWithoutRecording) {
  Template("a");
  Template("c");
  Publish();
  auto q = Queue({"a", "c"});
  // With one slot, the second request is turned away and its state stays 0, so the same call can
  // succeed once the first load has finished.
  q->max = 1;
  q->GetPrefab(0);
  EXPECT_EQ(q->GetPrefab(1), nullptr);
  EXPECT_EQ(q->states[1].state, 0);
  ASSERT_TRUE(FramesUntil([&] { return q->states[0].state == 2; }));
  q->GetPrefab(1);
  ASSERT_TRUE(FramesUntil([&] { return q->states[1].state == 2; }));
  EXPECT_NE(q->GetPrefab(1), nullptr);
}

TEST_F(PrefabQueueTest, CompletionsAfterDisposeOrAfterTheQueueWentDoNothing) {
  Template("a");
  Publish();
  auto disposed = Queue({"a"});
  auto dropped = Queue({"a"});
  disposed->GetPrefab(0);
  dropped->GetPrefab(0);
  disposed->Dispose();
  dropped.reset();
  // This queue requests the same template last, and its completion is the signal that the wait is
  // over.
  auto live = Queue({"a"});
  live->GetPrefab(0);
  ASSERT_TRUE(FramesUntil([&] { return live->states[0].state == 2; }));
  // Dispose during a load leaves the entry at 1, and the late completion changes neither the state
  // nor the count.
  EXPECT_EQ(disposed->states[0].state, 1);
  EXPECT_EQ(disposed->loading, 1);
}

// Unlike an entry still loading, a finished one goes back to state 0 and loses its key.
TEST_F(PrefabQueueTest, DisposeForgetsCompletedLoads) {
  Template("a");
  Publish();
  auto q = Queue({"a"});
  q->GetPrefab(0);
  ASSERT_TRUE(FramesUntil([&] { return q->states[0].state == 2; }));
  q->Dispose();
  EXPECT_EQ(q->states[0].state, 0);
  EXPECT_TRUE(q->keys[0].empty());
  EXPECT_TRUE(q->_dispose);
}

TEST_F(PrefabQueueTest, UnmatchedKeyIsLoggedAndOnlyUncounted) {
  MacroDefinition::IsDebug = true;  // the framework's error log is switched on
  auto q = Queue({"a"});
  // Set by hand to stand for one load in flight, so the decrement can be seen.
  q->loading = 1;
  // "sfab/xa" ends with the guid "a" but is not its exact key, so no entry is completed.
  q->PrefabLoadCompelete(nullptr, "sfab/xa");
  EXPECT_EQ(q->loading, 0);
  EXPECT_EQ(q->states[0].state, 0);
  EXPECT_TRUE(engine::Log::Contains("未能匹配guid:sfab/xa"));
}

}  // namespace
