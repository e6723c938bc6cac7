/*
 * Exercises the HTTP requester against a real server on loopback, and the frame-rate manager on
 * its own. SetUp builds small media in memory, registers the routes and starts the server thread;
 * a test then issues requests whose callbacks fill its locals, and steps frames until they have.
 * Answers arrive during frames and in no fixed order, so results are sorted, counted or searched
 * rather than read by position. The callbacks capture locals by reference, so a test has to see
 * its requests end before it returns.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/net/WebRequest.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/content/BundleWriter.h"
#include "tools/content/MediaWriter.h"
#include "toolkit/behaviours/WXManager.h"
#include "toolkit/behaviours/WebRequester.h"

using engine::WebRequest;
using engine::WebRequestResult;
using Game::WebRequester;

namespace {

// Steps frames until the predicate holds or the deadline passes (the transfers run on threads
// of their own, so frames alone do not bound them).
bool FramesUntil(const std::function<bool()>& done, double seconds = 10) {
  // The steady clock keeps the deadline unaffected by changes to the system time.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // The frame comes before the check, because a callback can only have changed the predicate's
    // data once a frame has delivered it.
    engine::Player::Frame();
    if (done()) return true;
    std::this_thread::yield();
  }
  // One last look without another frame. With a zero or negative duration the loop is skipped and
  // this alone gives the answer.
  return done();
}

// Copies by range, not as a C string, so zero bytes inside binary media are kept.
std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

class WebRequesterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The requester, the bundles and the log live in static state, so each test clears what an
    // earlier one left before building its own.
    engine::Player::Reset();
    engine::AssetBundle::Reset();
    WebRequester::ResetForTests();
    engine::Log::Reset();
    // Two RGBA pixels in one row: red at x = 0 and blue at x = 1.
    png = morvane::tools::Png(2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
    // Four interleaved values over 2 channels make two sample frames: (0.5, -0.5) and (0.25, 0).
    wav = morvane::tools::WavPcm16(std::vector<float>{0.5f, -0.5f, 0.25f, 0}, 2, 11025);
    morvane::tools::BundleWriter writer("ui/sounds.ab");
    writer.AddText("readme", "in a bundle");
    bundle = writer.Bytes();
    Serve("/hello", "hi");
    Serve("/image.png", Text(png));
    // Answers 200 with a body that is no image, so the transfer succeeds and only the decoding can
    // fail.
    Serve("/noimage.png", "plain text");
    Serve("/sounds.ab", Text(bundle));
    Serve("/beep.wav", Text(wav));
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("gone", "text/plain");
    });
    server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      // Echoes each part as name=content; so the test can see how the client named and filled it.
      for (const auto& [name, file] : req.files) out += name + "=" + file.content + ";";
      res.set_content(out, "text/plain");
    });
    server.Put("/put", [this](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on the server's threads while the test reads these two fields on its own.
      std::lock_guard lock(mutex);
      putBody = req.body;
      // The marker makes a header that was never sent distinguishable from one sent empty.
      putType = req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "(none)";
      res.set_content("ok", "text/plain");
    });
    server.Put("/deny", [](const httplib::Request&, httplib::Response& res) { res.status = 403; });
    // Binding happens before the thread starts, so the port is already known when Url builds
    // addresses.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // Stopping a server that has not begun to listen would leave its thread waiting for ever.
    ASSERT_TRUE(morvane::test::WaitFor([this] { return server.is_running(); }));
  }
  void TearDown() override {
    // Transfers are ended first, then the server. stop() makes listen_after_bind return, without
    // which join() would block. The engine is reset last, when no transfer or handler is left.
    WebRequest::AbortAll();
    server.stop();
    thread.join();
    engine::Player::Reset();
    engine::AssetBundle::Reset();
    WebRequester::ResetForTests();
  }
  void Serve(const std::string& path, std::string body) {
    // The body is captured by value because the handler outlives this call.
    server.Get(path, [body](const httplib::Request&, httplib::Response& res) {
      // The same neutral type is sent for every route made here, so the client cannot tell an
      // image or a sound by its Content-Type.
      res.set_content(body, "application/octet-stream");
    });
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  int port = 0;
  // Must be joined before the fixture is destroyed, as destroying a joinable std::thread ends the
  // program.
  std::thread thread;
  std::mutex mutex;
  std::string putBody, putType;
  std::vector<uint8_t> png, wav, bundle;
};

TEST_F(WebRequesterTest, TheSharedRequesterIsMadeOnceAndNotKeptAcrossSceneLoads) {
  WebRequester* first = WebRequester::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name(), "WebRequester");
  EXPECT_EQ(WebRequester::Instance(), first);
  // The requester's object belongs to an ordinary scene and so goes away with it; callers should
  // ask Instance() again after a load instead of keeping the pointer.
  EXPECT_NE(first->gameObject()->sceneHandle(), engine::SceneManager::DontDestroyOnLoadHandle);
  engine::Object::Destroy(first->gameObject());
  // Destruction completes in the frame; after it Instance() has to notice the dead object and make
  // another.
  engine::Player::Frame();
  WebRequester* second = WebRequester::Instance();
  ASSERT_NE(second, nullptr);
  // Liveness is checked and not a differing address, since a new object could be placed where the
  // old one was.
  EXPECT_TRUE(second->IsAlive());
}

TEST_F(WebRequesterTest, GetHandsOverTheFinishedRequestWhateverItsOutcome) {
  std::vector<std::pair<WebRequestResult, std::string>> got;
  auto* requester = WebRequester::Instance();
  for (const char* path : {"/hello", "/missing"}) {
    requester->Get(Url(path), [&](const std::shared_ptr<WebRequest>& r) { got.emplace_back(r->result(), r->text()); });
  }
  EXPECT_TRUE(got.empty());  // never inside the call
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 2; }));
  // The two transfers may finish in either order. Sorting pairs compares the result first, and
  // Success orders before ProtocolError.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got[0], std::make_pair(WebRequestResult::Success, std::string("hi")));
  EXPECT_EQ(got[1].first, WebRequestResult::ProtocolError);
}

TEST_F(WebRequesterTest, MediaArriveAsEngineObjectsOrNull) {
  auto* requester = WebRequester::Instance();
  std::vector<engine::Texture2D*> textures;
  // One good image, one that cannot be decoded and one 404. All three must call back, the last two
  // with null, or the wait for three entries runs out.
  for (const char* path : {"/image.png", "/noimage.png", "/missing"})
    requester->GetTexture(Url(path), [&](engine::Texture2D* t) { textures.push_back(t); });
  std::vector<engine::AssetBundle*> bundles;
  // "/hello" answers 200 with text, so it tests a body that is no bundle, apart from the 404.
  for (const char* path : {"/sounds.ab", "/hello", "/missing"})
    requester->GetAssetBundle(Url(path), [&](engine::AssetBundle* b) { bundles.push_back(b); });
  ASSERT_TRUE(FramesUntil([&] { return textures.size() == 3 && bundles.size() == 3; }));

  // Arrival order is open, so the one real texture is searched for.
  auto readable = std::find_if(textures.begin(), textures.end(), [](auto* t) { return t != nullptr; });
  ASSERT_NE(readable, textures.end());
  EXPECT_EQ(std::count(textures.begin(), textures.end(), nullptr), 2);
  EXPECT_EQ((*readable)->width(), 2);
  EXPECT_TRUE((*readable)->isReadable());
  // The second pixel of the source image, blue.
  EXPECT_EQ((*readable)->GetPixel32(1, 0), (engine::Color32Bytes{0, 0, 255, 255}));

  EXPECT_EQ(std::count(bundles.begin(), bundles.end(), nullptr), 2);
  auto loaded = std::find_if(bundles.begin(), bundles.end(), [](auto* b) { return b != nullptr; });
  ASSERT_NE(loaded, bundles.end());
  EXPECT_EQ((*loaded)->GetAllAssetNames(), std::vector<std::string>{"readme"});
}

TEST_F(WebRequesterTest, AudioClipsAreHandedOverOnlyOnSuccess) {
  auto* requester = WebRequester::Instance();
  std::vector<engine::AudioClip*> clips;
  requester->GetAudioClip(Url("/beep.wav"), [&](engine::AudioClip* c) { clips.push_back(c); }, engine::AudioType::WAV);
  requester->GetAudioClip(Url("/missing"), [&](engine::AudioClip* c) { clips.push_back(c); }, engine::AudioType::WAV);
  requester->Get(Url("/hello"), [](const std::shared_ptr<WebRequest>&) {});  // a marker that both have ended
  // The failed clip never calls back, so it cannot be waited for by counting clips; the running
  // count falling to zero shows that it has ended.
  ASSERT_TRUE(FramesUntil([&] { return !clips.empty() && WebRequest::RunningCount() == 0; }));
  // Gives a wrongly issued late callback the chance to arrive before the count is checked.
  engine::Player::RunFrames(2);
  ASSERT_EQ(clips.size(), 1u);
  ASSERT_NE(clips[0], nullptr);
  // The clip takes its name from the last part of the address, without the extension.
  EXPECT_EQ(clips[0]->name(), "beep");
  EXPECT_EQ(clips[0]->channels(), 2);
  EXPECT_EQ(clips[0]->frequency(), 11025);
  // Counted per channel: 4 values over 2 channels give 2.
  EXPECT_EQ(clips[0]->samples(), 2);
  // Index 1 is the second channel of the first sample frame. One 16-bit step is about 3e-5, so
  // rounding stays within the tolerance.
  EXPECT_NEAR(clips[0]->data()[1], -0.5f, 1e-4f);
}

TEST_F(WebRequesterTest, DownloadsReplaceTheFileOnlyWhenWhole) {
  morvane::test::TempDir dir;
  const auto target = dir.Write("kept.bin", "old");
  auto* requester = WebRequester::Instance();
  std::vector<WebRequestResult> results;
  requester->DownloadFile(Url("/missing"), target.string(),
                          [&](const std::shared_ptr<WebRequest>& r) { results.push_back(r->result()); });
  ASSERT_TRUE(FramesUntil([&] { return results.size() == 1; }));
  EXPECT_EQ(results[0], WebRequestResult::ProtocolError);
  // The 404 carries the body "gone", which must not end up in the target.
  EXPECT_EQ(dir.Read("kept.bin"), "old");
  // No partial file may be left beside the target, whether the download fails or succeeds.
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));

  requester->DownloadFile(Url("/hello"), target.string(),
                          [&](const std::shared_ptr<WebRequest>& r) { results.push_back(r->result()); });
  ASSERT_TRUE(FramesUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results[1], WebRequestResult::Success);
  EXPECT_EQ(dir.Read("kept.bin"), "hi");
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
}

TEST_F(WebRequesterTest, PostAndPutCarryTheirBodies) {
  auto* requester = WebRequester::Instance();
  std::string posted;
  requester->Post(Url("/form"), {engine::MultipartFormSection::File("file", {'a', 'b'}, "f.txt")},
                  [&](const std::shared_ptr<WebRequest>& r) { posted = r->text(); });
  std::vector<bool> puts;
  requester->UploadByPut(Url("/put"), {'x', 'y', 'z'}, [&](bool ok) { puts.push_back(ok); });
  requester->UploadByPut(Url("/deny"), {'x'}, [&](bool ok) { puts.push_back(ok); });
  // An empty answer to the post would keep this waiting until the deadline, so a failed form
  // request shows up here.
  ASSERT_TRUE(FramesUntil([&] { return !posted.empty() && puts.size() == 2; }));
  EXPECT_EQ(posted, "file=ab;");
  // The 403 from "/deny" must be reported as false. Only the number of successes is checked, since
  // either put may finish first.
  EXPECT_EQ(std::count(puts.begin(), puts.end(), true), 1);
  std::lock_guard lock(mutex);
  EXPECT_EQ(putBody, "xyz");
  // Raw uploads must go out without any Content-Type, which the handler records as "(none)".
  EXPECT_EQ(putType, "(none)");
}

TEST_F(WebRequesterTest, ARequestPendingWhenItsObjectGoesIsNeverAnswered) {
  // The delay keeps the request in flight while its object is destroyed.
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    res.set_content("late", "text/plain");
  });
  int answers = 0;
  WebRequester::Instance()->Get(Url("/slow"), [&](const std::shared_ptr<WebRequest>&) { ++answers; });
  // Instance() returns the requester that just sent the request, so this destroys its owner; the
  // next frame completes it.
  engine::Object::Destroy(WebRequester::Instance()->gameObject());
  engine::Player::Frame();
  ASSERT_TRUE(FramesUntil([] { return WebRequest::RunningCount() == 0; }));
  // Two further frames after the transfer has ended, so an answer that was merely queued would
  // still be counted.
  engine::Player::RunFrames(2);
  EXPECT_EQ(answers, 0);
}

TEST(WXManager, TargetFrameRateReachesTheEngineAndTheRestIsInert) {
  Game::WXManagerBase::ResetForTests();
  engine::Application::Reset();
  EXPECT_EQ(Game::WXManagerBase::targetFrameRate(), 60);
  Game::WXManagerBase::setTargetFrameRate(30);
  EXPECT_EQ(Game::WXManagerBase::targetFrameRate(), 30);
  // Setting the rate must reach the engine as well as the manager's own value.
  EXPECT_EQ(engine::Application::TargetFrameRate(), 30);
  // A new manager each time, as none is ever stored.
  auto a = Game::WXManager::Instance();
  EXPECT_NE(a, Game::WXManager::Instance());
  a->setWxSystemInfo(std::string("info"));
  // any_cast needs the exact stored type. The value was wrapped in std::string above; a bare
  // literal would be stored as const char* and make this throw.
  EXPECT_EQ(std::any_cast<std::string>(a->wxSystemInfo()), "info");
  EXPECT_EQ(Game::WXManager::modelLevel, 3);
  // Both rates are static, so they are put back for whatever test runs next.
  Game::WXManagerBase::ResetForTests();
  engine::Application::Reset();
}

}  // namespace
