/*
 * Runs the download manager against a loopback server, from queueing a record to the callback on
 * the main thread. A queued record waits until a frame update gives it to a slot, whose worker
 * fetches it, retries failures and calls Completed on its own thread; a later frame then runs the
 * main-thread callback. The test thread plays the main thread, so nothing starts or is handed over
 * unless Frames or RunFrames steps the modules. Records end with State 2 and a code, 200 for
 * success and 3 for failure. Disposing the manager cancels its transfers and joins the workers.
 */
#include <gtest/gtest.h>

#include <future>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBytes.h"

using namespace morvane::Framework;
using namespace morvane::Framework::Http;
using morvane::test::LoopbackServer;
using morvane::test::ServeRule;
using morvane::test::TempDir;
using morvane::test::TestBytes;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// "stem<i>.bin", built by appending (GCC 12 warns falsely about prepending to a temporary).
std::string Numbered(const char* stem, int i) {
  std::string name(stem);
  name.append(std::to_string(i)).append(".bin");
  return name;
}

// Counts messages that contain the fragment, so one line counts once however often the text occurs
// in it.
int CountErrors(const std::string& fragment) {
  int n = 0;
  for (const auto& m : engine::Log::Messages(engine::LogType::Error)) n += m.find(fragment) != std::string::npos;
  return n;
}

class HttpManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZFBase::ResetForTests();
    engine::Log::Reset();
    MacroDefinition::Reset();
    TSHttp::SetClientOptions({std::chrono::milliseconds(3000), {}});
    manager = ZFBase::AddModule<HttpManager>();
    // Record URLs are relative to this address: "bad.bin" is requested as /cdn/bad.bin, which
    // Serve stores under the cdn folder.
    manager->SetBaseAddress(server.BaseUrl() + "/cdn/");
    mainThread = std::this_thread::get_id();
  }
  void TearDown() override {
    // Some tests release the module themselves, so it is looked up first instead of being released
    // twice.
    if (ZFBase::GetModule<HttpManager>()) ZFBase::ReleaseModule<HttpManager>();
    manager.reset();
    ZFBase::ResetForTests();
    TSHttp::SetClientOptions({});
    engine::Log::Reset();
    LocalSetting::Reset();
  }

  // Returns the bytes it serves, so the caller can compare them with the downloaded file.
  std::string Serve(const std::string& name, std::size_t size, uint32_t seed) {
    auto bytes = TestBytes(size, seed);
    served.Write("cdn/" + name, bytes);
    return bytes;
  }
  std::string Local(const std::string& rel) const { return (local.path() / rel).string(); }

  // Steps frames as the runtime does until `done` holds; false when it still does not after
  // the time-out. Each frame lasts about a millisecond, as frames take time on a device too.
  bool Frames(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      // At least one frame runs before the condition is tested, so a condition that already holds
      // still costs one step. Main-thread callbacks run inside these calls, which lets conditions
      // read plain counters that only those callbacks write.
      ZFBase::UpdateAll(0.016f);
      ZFBase::LateUpdateAll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Steps a fixed number of frames without a condition. Tests use it to give a wrong extra request
  // or a second callback time to show up.
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) {
      ZFBase::UpdateAll(0.016f);
      ZFBase::LateUpdateAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Sets the target path directly and so bypasses the folder and save-name check of the Download
  // overload that builds its own record.
  std::shared_ptr<HttpDownloader> Record(const std::string& url, const std::string& target) {
    auto d = std::make_shared<HttpDownloader>();
    d->SetUrl(url);
    d->filePath = target;
    return d;
  }

  TempDir served;
  TempDir local;
  // Built from the path of served, so served has to be declared before it; members are initialised
  // in the order of declaration.
  LoopbackServer server{served.path()};
  std::shared_ptr<HttpManager> manager;
  std::thread::id mainThread;
};

TEST_F(HttpManagerTest, FiftyFilesArriveWholeThroughTheModuleHost) {
  constexpr int kFiles = 50;
  std::vector<std::string> bodies;
  // Counters touched by worker threads are atomic, while mainCalls changes only on the test thread
  // and can be a plain int.
  std::atomic<int> workerCalls{0}, offMainWorker{0};
  int mainCalls = 0;
  // Sized up front, so each callback writes to its own element and the vectors never reallocate
  // while workers run.
  std::vector<int> workerFrame(kFiles, -1), mainFrame(kFiles, -1);
  for (int i = 0; i < kFiles; ++i) {
    // Length and seed differ per file, from 20000 bytes for the first to 68853 for the last, so
    // content that ends up under the wrong name is noticed.
    bodies.push_back(Serve(Numbered("f", i), 20000 + 997 * i, i));
    auto d = manager->Download(local.str() + "/set", Numbered("f", i), Numbered("f", i),
                               [&, i](IMission& m) {
                                 EXPECT_EQ(std::this_thread::get_id(), mainThread);
                                 EXPECT_EQ(static_cast<HttpDownloader&>(m).code.load(), 200);
                                 mainFrame[i] = ZFBase::MainFrame();
                                 ++mainCalls;
                               },
                               0);
    // Setting this after Download has queued the record works because no frame has run yet, and a
    // slot gets a record only during a frame.
    d->Completed = [&, i](IMission&) {
      if (std::this_thread::get_id() != mainThread) ++offMainWorker;
      workerFrame[i] = ZFBase::MainFrame();
      ++workerCalls;
    };
  }
  ASSERT_TRUE(Frames([&] { return mainCalls == kFiles; }));
  // A few more frames would reveal a callback that is delivered twice.
  RunFrames(3);
  EXPECT_EQ(mainCalls, kFiles);
  EXPECT_EQ(workerCalls.load(), kFiles);
  EXPECT_EQ(offMainWorker.load(), kFiles);
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(local.Read(Numbered("set/f", i)), bodies[i]) << i;
    // A worker that finishes after the frame counter moved but before the manager's update in
    // that frame is handed over in the same frame number; never earlier.
    EXPECT_GE(mainFrame[i], workerFrame[i]) << "the main-thread callback never precedes the worker's end";
  }
  // A finished download leaves only its final file; a remaining .tmp would mean that a temporary
  // file was not renamed or removed.
  for (const auto& entry : fs::recursive_directory_iterator(local.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  // Slots keep their connections: a connection per file would make one per file. The test server
  // drops a connection left idle for a second, so on a loaded machine (a slot waits for the main
  // thread's next frame to get work) a slot may connect again more than once.
  EXPECT_LT(server.Connections(), kFiles) << "slots keep their connections";
  EXPECT_EQ(CountErrors("WebClient"), 0) << "fast successes are not logged";
  EXPECT_EQ(manager->SlotCount(), 8);
}

// Covers both ways to hear of a failure: Completed runs on the worker for either outcome, while
// the main thread is told only through the separate failure callback. The ordinary main-thread
// callback means success and must stay silent.
TEST_F(HttpManagerTest, AFailingUrlIsTriedFourTimesAndNeverReachesTheSuccessCallback) {
  Serve("bad.bin", 1000, 1);
  ServeRule fail;
  fail.status = 500;
  server.SetRule("/cdn/bad.bin", fail);
  int successCalls = 0, failureCalls = 0;
  std::atomic<int> completed{0};
  std::atomic<int> completedCode{0};
  auto d = Record("bad.bin", Local("bad.bin"));
  d->MainThreadCallback = [&](IMission&) { ++successCalls; };
  d->Completed = [&](IMission& m) {
    completedCode = static_cast<HttpDownloader&>(m).code.load();
    ++completed;
  };
  ASSERT_TRUE(manager->Download(d, 1));
  // A second record asks to hear of failures on the main thread.
  Serve("bad2.bin", 1000, 2);
  server.SetRule("/cdn/bad2.bin", fail);
  auto d2 = Record("bad2.bin", Local("bad2.bin"));
  d2->MainThreadFailureCallback = [&](IMission& m) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    EXPECT_EQ(static_cast<HttpDownloader&>(m).code.load(), 3);
    ++failureCalls;
  };
  ASSERT_TRUE(manager->Download(d2, 1));

  ASSERT_TRUE(Frames([&] { return completed.load() == 1 && failureCalls == 1; }));
  // A worker writes its failure line just after its completion.
  ASSERT_TRUE(Frames([&] { return CountErrors("WebClient下载失败") >= 2; }));
  // Leaves time for a fifth attempt, so the exact request counts below mean that the retries
  // really stopped.
  RunFrames(5);
  EXPECT_EQ(server.RequestsFor("/cdn/bad.bin"), 4);
  EXPECT_EQ(server.RequestsFor("/cdn/bad2.bin"), 4);
  EXPECT_EQ(completedCode.load(), 3);
  EXPECT_EQ(successCalls, 0);
  EXPECT_EQ(failureCalls, 1);
  EXPECT_EQ(CountErrors("WebClient下载失败"), 2);
  // The failure line names the requested path, which allows the two failed records to be told
  // apart.
  EXPECT_EQ(CountErrors("uri : /cdn/bad.bin"), 1);
  EXPECT_FALSE(fs::exists(Local("bad.bin")));
}

TEST_F(HttpManagerTest, ARecordThatFailsThreeTimesStillArrivesOnTheFourthAttempt) {
  const auto body = Serve("flaky.bin", 40000, 3);
  ServeRule flaky;
  // Three refusals followed by the real content use up exactly the four attempts a record gets.
  flaky.failFirst = 3;
  flaky.failStatus = 503;
  server.SetRule("/cdn/flaky.bin", flaky);
  int successCalls = 0;
  auto d = Record("flaky.bin", Local("flaky.bin"));
  d->MainThreadCallback = [&](IMission&) { ++successCalls; };
  ASSERT_TRUE(manager->Download(d, 1));
  ASSERT_TRUE(Frames([&] { return successCalls == 1; }));
  EXPECT_EQ(server.RequestsFor("/cdn/flaky.bin"), 4);
  EXPECT_EQ(local.Read("flaky.bin"), body);
  // Attempts that are retried with success in the end leave no failure line in the log.
  EXPECT_EQ(CountErrors("WebClient"), 0);
}

TEST_F(HttpManagerTest, ABodyCutShortIsAFailureAndLeavesNoTarget) {
  Serve("cut.bin", 100000, 4);
  ServeRule cut;
  // The server breaks off after 30000 of 100000 bytes. The answer began as a success, so only the
  // missing bytes can reveal the failure.
  cut.cutAfter = 30000;
  server.SetRule("/cdn/cut.bin", cut);
  std::atomic<int> code{0};
  int successCalls = 0;
  auto d = Record("cut.bin", Local("cut.bin"));
  d->MainThreadCallback = [&](IMission&) { ++successCalls; };
  d->Completed = [&](IMission& m) { code = static_cast<HttpDownloader&>(m).code.load(); };
  ASSERT_TRUE(manager->Download(d, 1));
  // The code starts at 0 and is filled in by Completed, so any other value means that the record
  // has ended.
  ASSERT_TRUE(Frames([&] { return code.load() != 0; }));
  RunFrames(3);
  EXPECT_EQ(code.load(), 3);
  EXPECT_EQ(server.RequestsFor("/cdn/cut.bin"), 4);
  EXPECT_EQ(successCalls, 0);
  // The partial body must not appear under the target name, where it would pass for a finished
  // file.
  EXPECT_FALSE(fs::exists(Local("cut.bin")));
}

// FastDownload looks up a record that is already queued by its target path, lets it through the
// pause and adds a second callback to it. The other two records have to stay in the queue until
// the pause ends.
TEST_F(HttpManagerTest, PauseHoldsGeneralWorkWhileAFastDownloadCompletes) {
  for (int i = 0; i < 3; ++i) Serve(Numbered("p", i), 5000, i);
  int done[3] = {0, 0, 0};
  int fastDone = 0;
  for (int i = 0; i < 3; ++i) {
    manager->Download(local.str(), Numbered("p", i), Numbered("p", i),
                      [&, i](IMission&) { ++done[i]; }, 0);
  }
  manager->SetPause(true);
  RunFrames(20);
  EXPECT_EQ(server.Requests(), 0) << "a paused manager with only general work does nothing";

  const std::string fast = Local("p1.bin");
  ASSERT_TRUE(manager->FastDownload(fast, [&](IMission&) { ++fastDone; }));
  ASSERT_TRUE(Frames([&] { return fastDone == 1; }));
  RunFrames(20);
  EXPECT_EQ(done[1], 1) << "the record's own callback runs before the chained one";
  // Neither of the other files may slip through while the manager works on the fast one.
  EXPECT_EQ(done[0] + done[2], 0);
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_NE(manager->GetMission(Local("p0.bin")), nullptr);
  // The finished record has left the queue, while p0 is still found there.
  EXPECT_EQ(manager->GetMission(fast), nullptr);

  manager->SetPause(false);
  ASSERT_TRUE(Frames([&] { return done[0] == 1 && done[2] == 1; }));
  EXPECT_EQ(fastDone, 1);
  // There is no queued record for this path, so there is nothing to speed up and the call returns
  // false.
  EXPECT_FALSE(manager->FastDownload(Local("nowhere.bin"), [](IMission&) {}));
}

TEST_F(HttpManagerTest, SpeedCapHolds) {
  const std::size_t size = 1024 * 1024;
  const int32_t cap = 2 * 1024 * 1024;
  Serve("slow.bin", size, 9);
  // The speed budget is split evenly among the slots, so with one slot the per-slot share equals
  // the whole cap.
  manager->SetMaxTask(1);
  manager->SetMaxSpeed(cap);  // one slot: the whole budget
  ASSERT_EQ(manager->PerSpeed(), cap);
  auto d = Record("slow.bin", Local("slow.bin"));
  // Timed from before the request: late frames only lengthen what is measured, so a loaded
  // machine cannot make the cap look broken. The throttle starts at the first piece, so one
  // piece may come in ahead of the pace.
  const auto start = Clock::now();
  ASSERT_TRUE(manager->Download(d, 1));
  // A throttle that stalls is caught by the generous frame deadline (forty times the pace).
  ASSERT_TRUE(Frames([&] { return manager->GetDownloadBytes() == static_cast<int32_t>(size); },
                     std::chrono::seconds(20)));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Allows 20 percent over the pace plus 64 KiB for an early piece. At 2 MiB/s the transfer should
  // take about 0.5 s, and the check fails if 1 MiB arrives in less than roughly 0.39 s.
  const double allowed = cap * seconds * 1.2 + 64 * 1024;  // bytes the cap lets through by then
  EXPECT_LE(static_cast<double>(size), allowed) << "1 MiB in " << seconds << " s under a 2 MiB/s cap";
  // All bytes can be counted before the record is finished, so its end is awaited separately
  // before the code is read.
  ASSERT_TRUE(Frames([&] { return d->State.load() == 2; }));
  EXPECT_EQ(d->code.load(), 200);
}

TEST_F(HttpManagerTest, DisposeMidTransferStopsEveryWorkerCleanly) {
  ServeRule hold;
  // Each answer stops after 16 KiB of 100000 bytes, which keeps the transfers reliably in the
  // middle when Dispose arrives.
  hold.holdAfter = 16 * 1024;
  server.SetRule("", hold);
  std::atomic<int> completed{0};
  int mainCalls = 0;
  for (int i = 0; i < 4; ++i) {
    Serve(Numbered("h", i), 100000, i);
    auto d = Record(Numbered("h", i), Local(Numbered("h", i)));
    d->Completed = [&](IMission& m) {
      EXPECT_EQ(static_cast<HttpDownloader&>(m).code.load(), 3);
      ++completed;
    };
    d->MainThreadCallback = [&](IMission&) { ++mainCalls; };
    ASSERT_TRUE(manager->Download(d, 1));
  }
  // The fifth record for four slots. It stays queued, so it shows what happens to work that never
  // started.
  auto queued = Record("late.bin", Local("late.bin"));
  ASSERT_TRUE(manager->Download(queued, 1));
  // Set before the first frame, so the first pass already works with four slots and leaves one
  // record over.
  manager->SetMaxTask(4);
  ASSERT_TRUE(Frames([&] { return server.HeldNow() == 4 && manager->GetDownloadBytes() == 4 * 16 * 1024; }));

  // The held answers never go on by themselves: a Dispose that waited for its transfers instead
  // of cancelling them would never return. The wait below only keeps such a fault from hanging
  // the suite.
  auto released = std::async(std::launch::async, [] { ZFBase::ReleaseModule<HttpManager>(); });
  if (released.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "Dispose waited for the held transfers";
    // Lets the held transfers finish, so that get below can return and the suite goes on after the
    // reported failure.
    server.ReleaseHeld();
  }
  released.get();
  // Read without stepping another frame: the workers must have reported their end before
  // ReleaseModule returned.
  EXPECT_EQ(completed.load(), 4) << "Dispose joins the workers";
  EXPECT_EQ(HttpManager::Instance, nullptr);
  // The fixture's pointer keeps the manager object alive after the release, so its emptied queue
  // can still be asked.
  EXPECT_EQ(manager->GetMission(Local("late.bin")), nullptr);
  EXPECT_EQ(mainCalls, 0);
  // A cancelled transfer ends with the failure code but is not logged as a failed download.
  EXPECT_EQ(CountErrors("WebClient"), 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(fs::exists(Local(Numbered("h", i))));
  server.ReleaseHeld();
}

TEST_F(HttpManagerTest, RaisingMaxTaskAfterTheFirstPassGrowsTheSlots) {
  ServeRule hold;
  // Held answers keep their slots busy, so the number the server holds equals the number of slots
  // at work.
  hold.holdAfter = 1024;
  server.SetRule("", hold);
  for (int i = 0; i < 6; ++i) {
    Serve(Numbered("g", i), 5000, i);
    ASSERT_TRUE(manager->Download(Record(Numbered("g", i), Local(Numbered("g", i))), 1));
  }
  manager->SetMaxTask(2);
  ASSERT_TRUE(Frames([&] { return server.HeldNow() == 2; }));
  EXPECT_EQ(manager->SlotCount(), 2);
  manager->SetMaxTask(5);
  ASSERT_TRUE(Frames([&] { return server.HeldNow() == 5; }));
  EXPECT_EQ(manager->SlotCount(), 5);
  server.ReleaseHeld();
  // Five files are held and the sixth still waits. It can arrive only if a freed slot takes up new
  // work after the growth.
  ASSERT_TRUE(Frames([&] {
    for (int i = 0; i < 6; ++i) {
      if (!fs::exists(Local(Numbered("g", i)))) return false;
    }
    return true;
  }));
}

// The record has to leave the hand-over even when its callback throws, or the next frame would
// call it again. The exception must be caught and logged rather than escape through the frame
// update.
TEST_F(HttpManagerTest, AThrowingMainThreadCallbackIsCalledOnce) {
  Serve("t.bin", 3000, 1);
  Serve("u.bin", 3000, 2);
  int calls = 0, other = 0;
  auto d = Record("t.bin", Local("t.bin"));
  d->MainThreadCallback = [&](IMission&) {
    ++calls;
    throw std::runtime_error("callback failed");
  };
  ASSERT_TRUE(manager->Download(d, 1));
  ASSERT_TRUE(Frames([&] { return calls > 0; }));
  // The slot goes on working: a later record still arrives and is heard of.
  auto u = Record("u.bin", Local("u.bin"));
  u->MainThreadCallback = [&](IMission&) { ++other; };
  ASSERT_TRUE(manager->Download(u, 1));
  ASSERT_TRUE(Frames([&] { return other == 1; }));
  // Further frames in which a record still waiting for its hand-over would be called a second
  // time.
  RunFrames(10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CountErrors("callback failed"), 1);
}

TEST_F(HttpManagerTest, OneFileIsNeverDownloadedByTwoSlotsAtOnce) {
  ServeRule hold;
  hold.holdAfter = 1024;
  server.SetRule("/cdn/same.bin", hold);
  const auto body = Serve("same.bin", 50000, 5);
  fs::create_directories(Local("dir"));
  // The same file under two spellings, one in each queue.
  auto first = Record("same.bin", Local("dir/same.bin"));
  auto second = Record("same.bin", Local("dir/./same.bin"));
  ASSERT_TRUE(manager->Download(first, 0));
  ASSERT_TRUE(manager->Download(second, 1));
  ASSERT_TRUE(Frames([&] { return server.HeldNow() == 1; }));
  // Gives the idle slots twenty chances to take the second record while the first still holds the
  // file.
  RunFrames(20);
  EXPECT_EQ(server.RequestsFor("/cdn/same.bin"), 1);
  EXPECT_EQ(manager->GetMission(Local("dir/./same.bin")), second) << "the second waits in its queue";
  server.ReleaseHeld();
  ASSERT_TRUE(Frames([&] { return first->State.load() == 2 && second->State.load() == 2; }));
  EXPECT_EQ(first->code.load(), 200);
  EXPECT_EQ(second->code.load(), 200);
  // The second record does its own request after the first has finished; it is postponed, not
  // merged or dropped.
  EXPECT_EQ(server.RequestsFor("/cdn/same.bin"), 2);
  EXPECT_EQ(local.Read("dir/same.bin"), body);
}

// The queue key is the target path, or the URL when the path is empty. No frame runs here, so the
// records stay in their queues and the lookups see them.
TEST_F(HttpManagerTest, QueueKeysRefuseDoublesPerQueue) {
  auto a = Record("x.bin", Local("x.bin"));
  EXPECT_TRUE(manager->Download(a, 1));
  EXPECT_FALSE(manager->Download(Record("x.bin", Local("x.bin")), 1));
  EXPECT_TRUE(manager->Download(Record("x.bin", Local("x.bin")), 0)) << "the other queue may hold the key";
  EXPECT_NE(manager->GetMission(Local("x.bin")), a) << "the special queue is asked first";
  auto byUrl = Record("only/url.bin", "");
  EXPECT_TRUE(manager->Download(byUrl, 1));
  EXPECT_EQ(manager->GetMission("only/url.bin"), byUrl);

  bool ok = false;
  // DownloadVF reports through ok whether the record was queued. A first request succeeds, the
  // same one again is a duplicate, and a path that climbs out of its folder is refused.
  auto vf = manager->DownloadVF("bundles/a.ab", "a", "a.ab", nullptr, ok, 77);
  EXPECT_TRUE(ok);
  EXPECT_EQ(vf->Length, 77);
  EXPECT_TRUE(vf->VirtualFilePath);
  manager->DownloadVF("bundles/a.ab", "a", "a.ab", nullptr, ok, 77);
  EXPECT_FALSE(ok);
  manager->DownloadVF("../../etc/passwd", "a", "a.ab", nullptr, ok, 77);
  EXPECT_FALSE(ok);
}

TEST_F(HttpManagerTest, SaveNamesFromOutsideStayInTheirFolder) {
  Serve("ok.bin", 100, 1);
  for (const char* name : {"../evil.bin", "/etc/evil.bin", "a/../../evil.bin"}) {
    SCOPED_TRACE(name);
    // A refused name still gives a record instead of a null pointer. It has already ended with
    // code 3 and an empty target path, so no frame has to run before the checks.
    auto d = manager->Download(Local("save"), name, "ok.bin", nullptr, 0);
    EXPECT_EQ(d->code.load(), 3);
    EXPECT_EQ(d->State.load(), 2);
    EXPECT_TRUE(d->filePath.empty());
  }
  auto good = manager->Download(Local("save"), "sub/ok.bin", "ok.bin", nullptr, 0);
  EXPECT_EQ(good->filePath, Local("save") + "/sub/ok.bin");
  ASSERT_TRUE(Frames([&] { return good->State.load() == 2; }));
  EXPECT_EQ(good->code.load(), 200);
  EXPECT_TRUE(fs::exists(Local("save/sub/ok.bin")));
  // Both climbing names would have landed here, one level above the save folder.
  EXPECT_FALSE(fs::exists(local.path() / "evil.bin"));
}

TEST(HttpManagerSettings, ClampAndSplitAsScriptsExpect) {
  ZFBase::ResetForTests();
  engine::Log::Reset();
  // A bare manager outside the module host is enough, since only the settings and the values
  // derived from them are read.
  HttpManager m;
  struct TaskCase {
    int32_t in, out;
  };
  // The task count is held between 1 and 16, so 0 becomes 1 and 20 becomes 16. The share per slot
  // has to follow at once, and the lower bound keeps its divisor from being zero.
  for (auto [in, out] : {TaskCase{0, 1}, TaskCase{1, 1}, TaskCase{2, 2}, TaskCase{8, 8}, TaskCase{16, 16}, TaskCase{20, 16}}) {
    m.SetMaxTask(in);
    EXPECT_EQ(m.MaxTask(), out) << in;
    EXPECT_EQ(m.PerSpeed(), m.MaxSpeed() / out);
  }
  m.SetMaxTask(8);
  m.SetMaxSpeed(5000);
  // 5000 is below the smallest cap allowed and is raised to 102400, which gives 12800 for each of
  // the eight slots.
  EXPECT_EQ(m.MaxSpeed(), 102400);
  EXPECT_EQ(m.PerSpeed(), 102400 / 8);
  m.SetMaxIO(3);
  EXPECT_EQ(m.MaxIO(), 4);
  // The IO budget per slot is an integer division that can yield 0, in which case the time is 0
  // instead of a division by zero. With 400 the share is 50, and 1000 / 50 gives 20.
  EXPECT_EQ(m.PerIOTime(), 0);  // 4 / 8 == 0
  m.SetMaxIO(400);
  EXPECT_EQ(m.PerIOTime(), 1000 / 50);

  struct AddressCase {
    const char* in;
    const char* url;
    const char* path;
  };
  // The address is cut at the first slash after the host. The port stays with the URL, and an
  // address without a path yields an empty one.
  for (auto [in, url, path] : {AddressCase{"http://cdn.example.com:8080/res/v1/", "http://cdn.example.com:8080", "/res/v1/"},
                               AddressCase{"http://cdn.example.com:8080", "http://cdn.example.com:8080", ""},
                               AddressCase{"https://h/", "https://h", "/"}}) {
    m.SetBaseAddress(in);
    EXPECT_EQ(m.BaseUrl(), url);
    EXPECT_EQ(m.BasePath(), path);
  }
  EXPECT_TRUE(engine::Log::Contains("BaseAddress : http://cdn.example.com:8080/res/v1/"));
  EXPECT_EQ(m.GetDownloadBytes(), 0);
}

}  // namespace

namespace {

// Covers the gap between handing a record to a slot and its task starting to run. If Dispose falls
// into that gap, the record must still end once as a failure and not stay open for ever. Thread
// timing decides whether the gap is hit, hence the thirty rounds.
TEST_F(HttpManagerTest, EveryRecordASlotTookEndsWhenDisposeComesInTheSchedulingFrame) {
  ServeRule hold;
  hold.holdAfter = 0;
  server.SetRule("", hold);
  for (int i = 0; i < 8; ++i) Serve(Numbered("d", i), 1000, i);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    // Each round releases the module, so from the second one on it is added again and needs its
    // base address anew.
    if (!ZFBase::GetModule<HttpManager>()) {
      manager = ZFBase::AddModule<HttpManager>();
      manager->SetBaseAddress(server.BaseUrl() + "/cdn/");
    }
    std::vector<std::shared_ptr<HttpDownloader>> records;
    // The counters are shared with the callbacks, so they stay valid however late a worker calls.
    std::vector<std::shared_ptr<std::atomic<int>>> ends;
    for (int i = 0; i < 8; ++i) {
      // The round number gives each round its own target folder.
      auto d = Record(Numbered("d", i), Local(std::to_string(round) + "/" + Numbered("d", i)));
      auto ended = std::make_shared<std::atomic<int>>(0);
      d->Completed = [ended](IMission&) { ++*ended; };
      ASSERT_TRUE(manager->Download(d, 1));
      records.push_back(d);
      ends.push_back(ended);
    }
    ZFBase::UpdateAll(0.016f);  // the pass hands all eight to slots and posts their tasks
    ZFBase::ReleaseModule<HttpManager>();
    // No frame is stepped after the release, so the three checks see only what the release itself
    // brought about.
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(records[i]->State.load(), 2) << i;
      EXPECT_EQ(records[i]->code.load(), 3) << i;
      EXPECT_EQ(ends[i]->load(), 1) << i;
    }
    manager.reset();
  }
  server.ReleaseHeld();
}

// Both servers offer the same relative name with different content, so the text received tells
// which server answered. The switch must change the address and also drop the connection a slot
// keeps, or the second file would still come from the first server.
TEST_F(HttpManagerTest, TheBaseAddressFollowsTheServerSectionOnANewConnection) {
  TempDir servedB;
  LoopbackServer serverB{servedB.path()};
  served.Write("one/assetsbundle/x.bin", "from one");
  servedB.Write("two/assetsbundle/x.bin", "from two");
  LocalSetting::SetServer({.Net = "one", .AssetsUrl = server.BaseUrl() + "/one/"});
  LocalSetting::SetServer({.Net = "two", .AssetsUrl = serverB.BaseUrl() + "/two/"});
  LocalSetting::SetNetScetion("one");
  manager->SetBaseAddress(LocalSetting::bundleUrl);  // as the runtime does at start

  int done = 0;
  // The assertion inside returns only from this lambda, so a refused record shows up again as a
  // wait that times out below.
  auto fetch = [&](const std::string& target) {
    auto d = Record("x.bin", Local(target));
    d->MainThreadCallback = [&](IMission&) { ++done; };
    ASSERT_TRUE(manager->Download(d, 1));
  };
  fetch("a.bin");
  ASSERT_TRUE(Frames([&] { return done == 1; }));
  EXPECT_EQ(local.Read("a.bin"), "from one");

  // The login screen picks the other section: later downloads go to its server.
  LocalSetting::SetNetScetion("two");
  // The manager was never given this address directly; it picks it up when the section changes.
  EXPECT_EQ(manager->BaseUrl() + manager->BasePath(), serverB.BaseUrl() + "/two/assetsbundle/");
  fetch("b.bin");
  ASSERT_TRUE(Frames([&] { return done == 2; }));
  EXPECT_EQ(local.Read("b.bin"), "from two");
  // The first server saw only the first download, so nothing went to the old address after the
  // switch.
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(serverB.RequestsFor("/two/assetsbundle/x.bin"), 1);

  // A manager that is gone no longer listens.
  ZFBase::ReleaseModule<HttpManager>();
  // Changes the setting once more after the release. A listener left behind would now call into a
  // manager that has been disposed.
  LocalSetting::SetNetScetion("one");
}

TEST_F(HttpManagerTest, TheFailureLineSaysWhy) {
  ServeRule missing;
  missing.status = 404;
  server.SetRule("/cdn/gone.bin", missing);
  std::atomic<int> completed{0};
  auto d = Record("gone.bin", Local("gone.bin"));
  d->Completed = [&](IMission&) { ++completed; };
  ASSERT_TRUE(manager->Download(d, 1));
  // The worker may write its line just after the completion: wait for both.
  ASSERT_TRUE(Frames([&] { return completed.load() == 1 && CountErrors("WebClient下载失败") > 0; }));
  EXPECT_EQ(CountErrors("WebClient下载失败"), 1);
  // The status appears in one line for the whole record rather than one for each attempt.
  EXPECT_EQ(CountErrors("HTTP 404"), 1);
}

}  // namespace
