/*
 * Drives the texture pack's slot table through request, delivery, reuse, purge, failure and
 * growth. A request names a texture by guid and carries a tag; its answer lands in `answers` as a
 * pair of that tag and the slot index. The cases share static state: the slots, the guid-to-slot
 * pairs, PackManager::CacheID, which stamps slots with a generation, and MissionTask's wait table,
 * where requests sit until their slot is ready.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/TexPack.h"
#include "tests/resources/PackFixture.h"

using ZFramework::Data::PackManager;
using ZFramework::Data::TexPack;
using morvane::Utils::MissionTask;

namespace morvane::test {
namespace {

using TexPackTest = PackTest;

TEST_F(TexPackTest, OneLoadPerSlotAndADoneSlotAnswersInsideTheCall) {
  const auto a = Guid(1), b = Guid(2);
  AddTexture(a, 11);
  AddTexture(b, 22);
  Answers answers;
  TexPack::LoadTexAsyncM(a, Into(answers), 7);
  TexPack::LoadTexAsyncM(a, Into(answers), 8);
  TexPack::LoadTexAsyncM(b, Into(answers), 9);
  EXPECT_TRUE(answers.empty());
  ASSERT_TRUE(PackFramesUntil([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers, (Answers{{7, 0}, {8, 0}, {9, 1}}));
  EXPECT_EQ(unloads[BundleName("texs/" + HexOf(a))], 1);  // one load, unloaded after delivery
  ASSERT_NE(TexPack::GetTex(0), nullptr);
  EXPECT_EQ(TexPack::GetTex(0)->GetPixel32(0, 0).r, 11);
  EXPECT_EQ(TexPack::GetTex(1)->GetPixel32(0, 0).r, 22);
  EXPECT_EQ(TexPack::GetTex(-1), nullptr);

  // Moving the generation on makes the restamp visible: a request for a finished slot has to set
  // its cid to 4, or a later purge would count the texture as old though it was just used.
  PackManager::CacheID = 4;
  TexPack::LoadTexAsyncM(a, Into(answers), 10);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers.back(), (std::pair<int32_t, int32_t>{10, 0}));
  EXPECT_EQ(TexPack::caches()[0].cid, 4);  // restamped
  EXPECT_EQ(MissionTask::Max(), 0);
}

TEST_F(TexPackTest, PurgeTakesSlotsOlderThanItsGenerations) {
  // Slots stamped 0 (never requested) to 4, each with a live texture; CacheID 5 during the purge.
  struct Case {
    int32_t generations;
    std::vector<bool> kept;  // by stamp 0..4
  };
  // A slot survives when its stamp is at least CacheID minus the generations: 5 - 1 keeps only
  // stamp 4, 5 - 2 keeps 3 and 4.
  for (const Case& c : {Case{1, {false, false, false, false, true}}, Case{2, {false, false, false, true, true}}}) {
    SCOPED_TRACE(c.generations);
    TexPack::Initial(5);
    std::vector<engine::Handle<engine::Texture2D>> textures;
    for (int32_t stamp = 0; stamp < 5; ++stamp) {
      auto* tex = engine::Object::New<engine::Texture2D>(1, 1);
      textures.emplace_back(tex);
      TexPack::caches()[stamp] = TexPack::TexCache{tex, stamp, 2};
    }
    PackManager::CacheID = 5;
    PackManager::Clear(c.generations);
    engine::Object::ProcessPendingDestroys();
    for (int32_t stamp = 0; stamp < 5; ++stamp) {
      EXPECT_EQ(static_cast<bool>(textures[stamp]), c.kept[stamp]) << stamp;
      EXPECT_EQ(TexPack::caches()[stamp].state, c.kept[stamp] ? 2 : 0) << stamp;
      EXPECT_EQ(TexPack::caches()[stamp].IsDone(), c.kept[stamp]) << stamp;
    }
  }
}

TEST_F(TexPackTest, AFailedBundleAnswersTheSlotAndTheNextRequestLoadsAgain) {
  const auto g = Guid(3);  // listed nowhere
  Answers answers;
  TexPack::LoadTexAsyncM(g, Into(answers), 1);
  ASSERT_TRUE(PackFramesUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, (Answers{{1, 0}}));
  EXPECT_EQ(TexPack::caches()[0].state, 2);
  // State 2 alone does not mean done: after a failure the slot has state 2 but no texture, and the
  // next request starts a new load instead of answering at once.
  EXPECT_FALSE(TexPack::caches()[0].IsDone());
  EXPECT_EQ(TexPack::GetTex(0), nullptr);

  AddTexture(g, 33);  // now it can be had
  TexPack::LoadTexAsyncM(g, Into(answers), 2);
  EXPECT_EQ(TexPack::caches()[0].state, 1);
  ASSERT_TRUE(PackFramesUntil([&] { return answers.size() == 2; }));
  ASSERT_NE(TexPack::GetTex(0), nullptr);
  EXPECT_EQ(TexPack::GetTex(0)->GetPixel32(0, 0).r, 33);
}

TEST_F(TexPackTest, AFullSlotTableDoublesAndKeepsItsSlots) {
  TexPack::Initial(2);
  auto* kept = engine::Object::New<engine::Texture2D>(1, 1);
  Answers answers;
  for (int64_t n = 0; n < 3; ++n) TexPack::LoadTexAsyncM(Guid(100 + n), Into(answers), static_cast<int32_t>(n));
  TexPack::caches()[0].Tex = kept;
  TexPack::LoadTexAsyncM(Guid(103), Into(answers), 3);
  // Four distinct guids starting from two slots need one doubling, 2 to 4. Indices handed out
  // earlier must stay valid, because answers and pairs refer to slots by index.
  EXPECT_EQ(TexPack::top(), 4);
  EXPECT_EQ(TexPack::caches().size(), 4u);
  EXPECT_EQ(TexPack::pairs().at(Guid(102)), 2);
  EXPECT_EQ(TexPack::caches()[0].Tex.get(), kept);
  ASSERT_TRUE(PackFramesUntil([&] { return answers.size() == 4; }));  // failed loads still answer
  EXPECT_EQ(answers.back(), (std::pair<int32_t, int32_t>{3, 3}));
}

TEST_F(TexPackTest, ARequestMeetingAFullWaitTableStaysUnansweredAndIsLoggedOncePerFrame) {
  AddTexture(Guid(5), 1);
  AddTexture(Guid(6), 2);
  // Predicates that never come true occupy the whole wait table, so the requests below have
  // nowhere to wait.
  for (int32_t i = 0; i < MissionTask::Capacity; ++i) MissionTask::WaitUntil([](int32_t) { return false; }, i, nullptr, 0);
  engine::Log::Clear();
  Answers answers;
  EXPECT_NO_THROW(TexPack::LoadTexAsyncM(Guid(5), Into(answers), 1));
  EXPECT_NO_THROW(TexPack::LoadTexAsyncM(Guid(6), Into(answers), 2));
  EXPECT_EQ(TexPack::caches()[0].state, 1);  // the load started before the refusal
  // Both refusals fall in the same frame, as none is pumped between them, so they share one error.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  // Emptying the table makes room again, but the refused requests were never queued, so pumping
  // frames can't bring their answers.
  MissionTask::ResetForTests();
  for (int i = 0; i < 3; ++i) PackFrame();
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace morvane::test
