/*
 * Drives DownloadStep from queueing to its DownloadOver event, with real transfers from a loopback
 * server into a temporary asset folder. Serve puts a file on the server and returns the matching
 * list entry, DownLoadAssets queues such entries, and a download manager fetches them while
 * UpdateUntil runs frames. A step is done once its queue has been declared complete with
 * SetAddDone(true) and the queued files have arrived. Further tests cover use from Lua, files cut
 * short after their rename, failed attempts, a late manager and the remaining parts held in
 * AssetsManager::assets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/Assets_lua.h"
#include "engine/lua/LuaState.h"
#include "assets/steps/AssetsChecker2.h"
#include "assets/steps/DownloadStep.h"
#include "framework/ini/FastIni.h"
#include "framework/net/TSHttp.h"
#include "tests/assets/steps/StepsFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBytes.h"
#include "tests/support/WaitFor.h"

using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

class DownloadStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUpdateState();
    UseClientFolders(client.path(), server.BaseUrl() + "/assetsbundle/");
    // RequeueTicks is static and would carry over into other tests, so the old value is kept here
    // and put back in TearDown. Zero lets a failed file return to the queue without a wait.
    saved = DownloadStep::RequeueTicks;
    DownloadStep::RequeueTicks = 0;
  }
  void TearDown() override {
    DownloadStep::RequeueTicks = saved;
    ResetUpdateState();
  }

  // A file on the server under the bundle suffix, and its list entry.
  AssetsInfo Serve(const std::string& section, const std::string& name, std::size_t size, uint32_t seed,
                   const std::string& localSuffix = ".ab") {
    // The server's copy is named ".ab" whatever localSuffix says; localSuffix goes into the entry
    // alone and decides the name on the client. Serve("role", "hero_1", 70000, 1) writes
    // assetsbundle/role/hero_1.ab and returns block "role/" and value "hero_1,70000".
    served.Write("assetsbundle/" + section + "/" + name + ".ab", TestBytes(size, seed));
    AssetsInfo e;
    // The block carries its own slash, so block + name is already a relative path.
    e.block = section + "/";
    e.key = name;
    e.name = name;
    e.value = name + "," + std::to_string(size);
    e.suffix = localSuffix;
    e.len = static_cast<int32_t>(size);
    return e;
  }
  std::string Local(const std::string& rel) { return ReadFileBytes(fs::path(LocalSetting::AssetsPath) / rel); }

  TempDir served;
  TempDir client;
  LoopbackServer server{served.path()};
  int64_t saved = 0;
};

TEST_F(DownloadStepTest, QueuedFilesArriveWholeAndTheStepRaisesDownloadOverOnce) {
  // The manager does the fetching; without one, queued files would wait and UpdateUntil would not
  // see them arrive.
  AddDownloadManager();
  std::vector<AssetsInfo> list{Serve("role", "hero_1", 70000, 1), Serve("role", "sword_1", 10, 2),
                               Serve("video", "intro_1", 5000, 3, ".mp4")};
  auto step = AssetsAction::AddSetp<DownloadStep>();
  int over = 0;
  // The handler counts its calls, so a second raise in a later frame would show as over == 2.
  step->DownloadOver.push_back([&](DownloadStep& s) {
    ++over;
    EXPECT_EQ(&s, step.get());
  });
  step->DownLoadAssets(list, "ignored");
  EXPECT_EQ(step->maxCount(), 3);
  // 70000 + 10 + 5000, taken from the entries before anything has arrived.
  EXPECT_EQ(step->maxLength(), 75010);
  // Not done before the queue is declared complete, even once everything has arrived.
  ASSERT_TRUE(UpdateUntil([&] { return step->downloadCount() == 3; }));
  UpdateFrame();
  EXPECT_FALSE(step->Done());
  step->SetAddDone(true);
  UpdateFrame();
  EXPECT_TRUE(step->Done());
  // One more frame after Done: the event belongs to the change to done, not to each update in that
  // state.
  UpdateFrame();
  EXPECT_EQ(over, 1);
  EXPECT_EQ(step->downloadBytes(), 75010);
  EXPECT_FLOAT_EQ(step->Progress(), 1.0f);
  EXPECT_EQ(step->Tips(), "DL:3/3   0.07/0.07MB");
  EXPECT_EQ(Local("role/hero_1.ab"), TestBytes(70000, 1));
  EXPECT_EQ(Local("role/sword_1.ab"), TestBytes(10, 2));
  // A film is asked for under the bundle suffix and kept as ".mp4".
  EXPECT_EQ(Local("video/intro_1.mp4"), TestBytes(5000, 3));
  EXPECT_EQ(server.RequestsFor("/assetsbundle/video/intro_1.ab"), 1);
}

TEST_F(DownloadStepTest, ScriptsQueueIntoAFolderAndHearDownloadOver) {
  AddDownloadManager();
  auto e = Serve("role", "x_1", 300, 7);
  // Another seed gives the two x_1 files different bytes, so the content tells which one was
  // fetched. The folder "pack" takes the place of the entry's own block "role/", both in the
  // request and on the client.
  served.Write("assetsbundle/pack/x_1.ab", TestBytes(300, 8));  // what the folder form asks for
  engine::lua::LuaState lua;
  OpenAssets(lua);
  auto step = AssetsAction::AddSetp<DownloadStep>();
  lua.SetGlobal("step", step);
  lua.SetGlobal("entries", std::vector<AssetsInfo>{e});
  // Assigning a function to DownloadOver subscribes it. The fresh step is never added to
  // AssetsAction, so its Tips shows the text of a step with no files.
  ASSERT_TRUE(lua.DoString(R"(
    over = 0
    step.DownloadOver = function(s) over = over + 1; same = s == step end
    step:DownLoadAssets(entries, "pack", "ignored")  -- useBlock left out: true
    step.AddDone = true
    fresh = DownloadStep()
    freshTips = fresh.Tips
  )"));
  ASSERT_EQ(step->maxCount(), 1);
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  UpdateFrame();
  // A failed assert makes DoString return false. Reading DownloadOver gives a value that raises
  // the event when called, which takes over from 1 to 2, and assigning nil removes the
  // subscribers. The write to downloadBytes must reach the C++ step, which is compared with 5
  // afterwards.
  ASSERT_TRUE(lua.DoString(R"(
    assert(over == 1, "DownloadOver raised " .. over .. " times")
    assert(same, "the handler gets the step")
    assert(step.downloadBytes == 300 and step.Progress == 1, "counters")
    assert(step.PerDownloadBytes >= 0 and step.Tips ~= "")
    assert(freshTips == "DL:0/0   0/0MB", freshTips)
    step.downloadBytes = 5
    local raise = step.DownloadOver
    raise(step)
    assert(over == 2)
    step.DownloadOver = nil
    assert(step.DownloadOver == nil)
  )"));
  EXPECT_EQ(step->downloadBytes(), 5);
  EXPECT_TRUE(step->DownloadOver.empty());
  EXPECT_EQ(Local("pack/x_1.ab"), TestBytes(300, 8));
  EXPECT_EQ(server.RequestsFor("/assetsbundle/role/x_1.ab"), 0);
}

// A power cut after a rename the device had not yet made durable leaves the target empty or
// short: the file systems in use never make a size durable ahead of the data. The step lets the
// slots rename the files the integrity check holds to their size without a sync each; after such
// a cut the next start's check must fetch them again, and a file the check takes by its presence
// alone must have been synced before its rename.
TEST_F(DownloadStepTest, APowerCutBeforeTheDataIsDurableLeavesNoFileTheCheckTakesAsWhole) {
  AddDownloadManager();
  std::vector<AssetsInfo> list{Serve("role", "hero_1", 70000, 1), Serve("role", "sword_1", 4000, 2),
                               Serve("role", "bow_1", 900, 3), Serve("zip", "lua_1", 3000, 4)};
  // SyncedFiles is a running total for the process, so the test compares the difference and not
  // the value itself.
  const int64_t syncedBefore = morvane::Framework::Http::TSHttp::SyncedFiles();
  auto step = AssetsAction::AddSetp<DownloadStep>();
  step->DownLoadAssets(list, "");
  step->SetAddDone(true);
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(step->downloadCount(), 4);
  // Only the script archive, which the check cannot hold to a size, waited for the device.
  EXPECT_EQ(morvane::Framework::Http::TSHttp::SyncedFiles() - syncedBefore, 1);

  // The cut, as the device may keep the renamed files: nothing of one file's data, part of
  // another's; the third reached the device whole.
  const fs::path assets(LocalSetting::AssetsPath);
  // 0 of 70000 bytes and 1000 of 4000: both files still exist, so a check by presence would take
  // them. bow_1 is left at its 900 bytes and must be accepted although it was not synced.
  fs::resize_file(assets / "role/hero_1.ab", 0);
  fs::resize_file(assets / "role/sword_1.ab", 1000);

  // The next start: nothing remembered of the files, the list read again.
  const std::string root = morvane::VirtualSystem::FileEx::RootFolder;
  morvane::VirtualSystem::FileEx::Reset();
  morvane::VirtualSystem::FileEx::RootFolder = root;
  auto table = std::make_shared<morvane::Framework::FastIni>();
  table->LoadData("[role]\nhero=hero_1,70000\nsword=sword_1,4000\nbow=bow_1,900\n[zip]\nlua=lua_1,3000\n");
  auto checker = std::make_shared<AssetsChecker2>();
  // No frames are run while waiting here, so the callback may come from another thread; hence the
  // atomic flag and WaitFor in place of UpdateUntil.
  std::atomic<bool> checked{false};
  checker->CheckTable(table, nullptr, [&] { checked = true; });
  ASSERT_TRUE(WaitFor([&] { return checked.load(); }));
  // The missing files form a single part here. They are sorted below because their order in the
  // part is not relied on.
  ASSERT_EQ(checker->assets.size(), 1u);
  std::vector<std::string> missing;
  for (const auto& e : checker->assets[0]) missing.push_back(e.block + e.name);
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, (std::vector<std::string>{"role/hero_1", "role/sword_1"}));
  EXPECT_EQ(Local("role/bow_1.ab"), TestBytes(900, 3));
  // lua_1 is listed with a size but accepted by its presence, which is why it had to be synced
  // before its rename.
  EXPECT_EQ(Local("zip/lua_1.ab"), TestBytes(3000, 4));
}

TEST_F(DownloadStepTest, AnEmptyQueueIsDoneAtOnceAndResetKeepsTheSubscribers) {
  AddDownloadManager();
  auto step = AssetsAction::AddSetp<DownloadStep>();
  int over = 0;
  step->DownloadOver.push_back([&](DownloadStep&) { ++over; });
  step->SetAddDone(true);
  UpdateFrame();
  EXPECT_TRUE(step->Done());
  EXPECT_EQ(step->PerDownloadBytes(), 0);
  EXPECT_EQ(step->Tips(), "DL:0/0   0/0MB");
  // Reset starts a new run: it takes back both Done and AddDone, so the queue must be declared
  // complete again. The subscriber stays, and over reaches 2, one call for each run.
  step->Reset();
  EXPECT_FALSE(step->Done());
  EXPECT_FALSE(step->AddDone());
  step->SetAddDone(true);
  UpdateFrame();
  EXPECT_EQ(over, 2);
  EXPECT_EQ(step->DownloadOver.size(), 1u);
}

TEST_F(DownloadStepTest, AFileThatFailsEveryAttemptIsQueuedAgainAndTheStepWaitsForIt) {
  AddDownloadManager();
  auto e = Serve("scene", "a_1", 3000, 4);
  ServeRule rule;
  // Just enough failures to use up one whole round of attempts. The file then goes back into the
  // queue and its next request succeeds, which gives Attempts + 1 requests and one requeue.
  rule.failFirst = morvane::Framework::Http::HttpManager::Attempts;
  server.SetRule("/assetsbundle/scene/a_1.ab", rule);
  auto step = AssetsAction::AddSetp<DownloadStep>();
  step->DownLoadAssets({e}, "");
  step->SetAddDone(true);
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(step->Requeued(), 1);
  EXPECT_EQ(step->downloadCount(), 1);
  // Queueing a file again must not count it twice, or the step would wait for a second arrival
  // that never comes.
  EXPECT_EQ(step->maxCount(), 1);
  EXPECT_EQ(server.RequestsFor("/assetsbundle/scene/a_1.ab"), morvane::Framework::Http::HttpManager::Attempts + 1);
  EXPECT_EQ(Local("scene/a_1.ab"), TestBytes(3000, 4));
  EXPECT_FALSE(fs::exists(fs::path(LocalSetting::AssetsPath) / "scene/a_1.ab.tmp"));
}

TEST_F(DownloadStepTest, WithoutADownloadManagerTheFilesWaitAndTheStepIsNotDone) {
  auto e = Serve("role", "bow_1", 100, 5);
  auto step = AssetsAction::AddSetp<DownloadStep>();
  step->DownLoadAssets({e}, "");
  // A second call adds to the queue, so maxCount becomes 2.
  step->DownLoadAssets({Serve("role", "cap_1", 10, 6)}, "");
  step->SetAddDone(true);
  for (int i = 0; i < 5; ++i) UpdateFrame();
  EXPECT_FALSE(step->Done());
  EXPECT_EQ(step->maxCount(), 2);
  int missing = 0;
  // The comparison adds 1 for each matching message. Two calls and five frames without a manager
  // must log the error once, not once a frame.
  for (const auto& m : engine::Log::Messages(engine::LogType::Error)) missing += m.find("no download manager") != std::string::npos;
  EXPECT_EQ(missing, 1);
  // The waiting files are picked up when a manager appears; nothing has to be queued again.
  AddDownloadManager();
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(Local("role/bow_1.ab"), TestBytes(100, 5));
}

TEST_F(DownloadStepTest, TheRemainingPartsJoinTheFirstPartWhileItStillRuns) {
  AddDownloadManager();
  auto held = Serve("role", "hero_1", 50000, 1);
  ServeRule hold;
  // The server stops after 100 of the 50000 bytes, which keeps the first part running until
  // ReleaseHeld.
  hold.holdAfter = 100;
  server.SetRule("/assetsbundle/role/hero_1.ab", hold);
  AssetsManager::assets = {{held}, {Serve("scene", "a_1", 100, 2)}, {Serve("scene", "b_1", 200, 3)}};
  // The size of the parts still to come, 100 + 200, without the first part.
  AssetsManager::remainDownload = 300;
  auto step = AssetsAction::AddSetp<DownloadStep>();
  step->DownLoadAssets(AssetsManager::assets[0], "");
  step->SetAddDone(true);
  // Waiting for the held request makes sure that the first part is really under way when the
  // others join.
  ASSERT_TRUE(UpdateUntil([&] { return server.HeldNow() == 1; }));

  ASSERT_TRUE(DownloadStep::DownloadRemainAssets());
  // Still one step: parts 1 and 2 joined the running one, for 50000 + 100 + 200 = 50300 bytes.
  EXPECT_EQ(AssetsAction::Count(), 1);
  EXPECT_EQ(step->maxCount(), 3);
  EXPECT_EQ(step->maxLength(), 50300);
  ASSERT_TRUE(UpdateUntil([&] { return step->downloadCount() == 2; }));
  // AddDone has been true since before the parts joined, so the held file alone keeps the step
  // from being done here.
  UpdateFrame();
  EXPECT_FALSE(step->Done());
  server.ReleaseHeld();
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(step->downloadCount(), 3);
  EXPECT_EQ(Local("role/hero_1.ab"), TestBytes(50000, 1));
}

TEST_F(DownloadStepTest, RemainingPartsNeedTheirSizeAndTwentyMegabytesOfFreeSpace) {
  AddDownloadManager();
  EXPECT_TRUE(DownloadStep::DownloadRemainAssets());  // no check results: nothing to fetch
  EXPECT_EQ(AssetsAction::Count(), 0);
  AssetsManager::assets = {{}, {Serve("scene", "a_1", 100, 2)}};
  // 2 to the power of 60 bytes is more than the disk has free, so the call must refuse and leave
  // no step behind.
  AssetsManager::remainDownload = int64_t{1} << 60;
  EXPECT_FALSE(DownloadStep::DownloadRemainAssets());
  EXPECT_EQ(AssetsAction::Count(), 0);
  AssetsManager::remainDownload = 100;
  ASSERT_TRUE(DownloadStep::DownloadRemainAssets());
  // With no step in place the call adds one itself and also declares its queue complete, since
  // Done is reached without SetAddDone here.
  auto step = AssetsAction::GetStep<DownloadStep>();
  ASSERT_TRUE(step);
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(Local("scene/a_1.ab"), TestBytes(100, 2));
}

}  // namespace
