/*
 * Drives WebRequest against an HTTP server that the fixture runs on its own thread at a free
 * loopback port. SetUp registers the routes, the tests send requests and step Player frames until
 * the operation is done, and TearDown frees a held handler before it stops the server and joins
 * the thread. The test thread and the /hang handler share release_, guarded by mutex_ and
 * signalled through cv_.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Player.h"
#include "engine/net/WebRequest.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Steps frames until the predicate holds or the deadline passes (the transfer runs on its own
// thread, so frames alone do not bound it).
bool FramesUntil(const std::function<bool()>& done, double seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Player::Frame();
    if (done()) return true;
    std::this_thread::yield();
  }
  // One last look after the deadline, so a condition met during the final yield still counts.
  return done();
}

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::Reset();
    // Echoes a request header into the body, so the text received also proves that the header was
    // sent.
    server_.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Test", "yes");
      res.set_content("hello " + req.get_header_value("X-Who"), "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1 << 20, 'b'), "application/octet-stream");
    });
    // The route always offers all ten digits; httplib itself cuts them down and answers 206 when
    // the request has a Range header.
    server_.Get("/digits", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("0123456789", "application/octet-stream");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no", "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the response until the test lets go (bounded, so the server always stops).
      std::unique_lock lock(mutex_);
      // The predicate form also covers a release that came before the wait began, as well as
      // spurious wakeups.
      cv_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    server_.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
      std::string out = "rp=" + req.get_header_value("rp") + ";";
      // The files are held in a map ordered by field name, so the output follows the names and not
      // the order in which the parts were sent.
      for (const auto& [name, file] : req.files)
        out += name + ":" + file.filename + ":" + std::to_string(file.content.size()) + ":" + file.content + ";";
      res.set_content(out, "text/plain");
    });
    // Binding on this thread fixes port_ before a test can build a URL; only the accept loop runs
    // on the other thread.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void TearDown() override {
    {
      // The flag changes under the mutex, so a handler that has just found it false cannot miss
      // the notify on its way to sleep.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    cv_.notify_all();
    WebRequest::AbortAll();
    // Makes listen_after_bind return, without which the join would never end. The release above
    // comes first because a handler still waiting in /hang would hold up the shutdown for as long
    // as ten seconds.
    server_.stop();
    thread_.join();
    Player::Reset();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  static std::shared_ptr<WebRequestAsyncOperation> SendAndWait(const std::shared_ptr<WebRequest>& r) {
    auto op = r->SendWebRequest();
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(FramesUntil([&] { return op->isDone(); }));
    return op;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool release_ = false;
};

TEST_F(WebRequestTest, GetIntoMemoryWithHeadersCompletesOnALaterFrame) {
  auto r = WebRequest::Get(Url("/hello"));
  r->SetRequestHeader("X-Who", "world");
  int completions = 0;
  auto op = r->SendWebRequest();
  op->AddCompleted([&](AsyncOperation&) { ++completions; });
  // No frame has run since the send, so the request must still be in progress even if the server
  // has already answered.
  EXPECT_FALSE(r->isDone());
  EXPECT_EQ(r->result(), WebRequestResult::InProgress);
  ASSERT_TRUE(FramesUntil([&] { return op->isDone(); }));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(r->result(), WebRequestResult::Success);
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->text(), "hello world");
  // The server wrote the name as X-Test; the lookup must ignore case.
  EXPECT_EQ(r->GetResponseHeader("x-test"), "yes");
  EXPECT_EQ(r->downloadedBytes(), 11u);
  EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);
}

// Separates three outcomes: an error status that did arrive is a ProtocolError and keeps its code,
// a redirect is followed so that the code is that of /hello, and no connection at all is a
// ConnectionError with a message.
TEST_F(WebRequestTest, ResultKinds) {
  struct Case {
    const char* path;
    WebRequestResult result;
    long code;
  };
  const Case cases[] = {
      {"/missing", WebRequestResult::ProtocolError, 404},
      {"/moved", WebRequestResult::Success, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = WebRequest::Get(Url(c.path));
    SendAndWait(r);
    EXPECT_EQ(r->result(), c.result);
    EXPECT_EQ(r->responseCode(), c.code);
  }
  // Nothing listens on port 1.
  auto r = WebRequest::Get("http://127.0.0.1:1/x");
  SendAndWait(r);
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_FALSE(r->error().empty());
}

TEST_F(WebRequestTest, FileDownloadsAndRanges) {
  morvane::test::TempDir dir;
  auto path = (dir / "big.bin").string();
  auto r = WebRequest::GetFile(Url("/big"), path);
  SendAndWait(r);
  ASSERT_EQ(r->result(), WebRequestResult::Success);
  EXPECT_EQ(r->downloadedBytes(), 1u << 20);
  EXPECT_EQ(morvane::test::ReadFileBytes(path), std::string(1 << 20, 'b'));

  // Resume a partial file with a range.
  auto part = (dir / "digits.bin").string();
  dir.Write("digits.bin", "0123");
  auto ranged = std::make_shared<WebRequest>("GET", Url("/digits"));
  // With true the handler keeps what the file holds and adds to it. The file has 4 bytes, so the
  // range starts at offset 4 and 0123 plus 456789 gives the ten digits.
  ranged->setDownloadHandler(std::make_shared<DownloadHandlerFile>(part, true));
  ranged->SetRequestHeader("Range", "bytes=4-");
  SendAndWait(ranged);
  EXPECT_EQ(ranged->responseCode(), 206);
  EXPECT_EQ(morvane::test::ReadFileBytes(part), "0123456789");

  // A target that cannot be created is a data-processing error.
  auto bad = WebRequest::GetFile(Url("/digits"), (dir / "no/such/folder/x").string());
  // The parent folders do not exist and the download does not make them, so the request fails
  // although the server could answer it.
  SendAndWait(bad);
  EXPECT_EQ(bad->result(), WebRequestResult::DataProcessingError);
}

TEST_F(WebRequestTest, AbortAndTimeout) {
  auto r = WebRequest::Get(Url("/hang"));
  auto op = r->SendWebRequest();
  Player::Frame();
  r->Abort();
  // The operation of an aborted request still completes through frames, so code waiting on it is
  // not left hanging.
  ASSERT_TRUE(FramesUntil([&] { return op->isDone(); }));
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(r->error(), "Request aborted");

  auto slow = WebRequest::Get(Url("/hang"));
  // The handler may hold its answer for ten seconds, the same bound as SendAndWait, so the timeout
  // has to end the request well before either.
  slow->timeout = 1;
  SendAndWait(slow);
  EXPECT_EQ(slow->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(slow->error(), "Request timeout");

  // Dropping a running request aborts it and joins its thread.
  auto dropped = WebRequest::Get(Url("/hang"));
  dropped->SendWebRequest();
  // Exactly one: the aborted and the timed-out request no longer count, though r and slow still
  // hold them.
  EXPECT_EQ(WebRequest::RunningCount(), 1u);
  // The returned operation was not kept, so this drops the test's only handle. The count must fall
  // without a frame being stepped.
  dropped.reset();
  EXPECT_EQ(WebRequest::RunningCount(), 0u);
}

TEST_F(WebRequestTest, MultipartPostCarriesFilesAndHeaders) {
  auto r = WebRequest::Post(Url("/upload"), {MultipartFormSection::Field("note", "hi"),
                                             MultipartFormSection::File("file", {'a', 'b', 'c'}, "abload.txt")});
  r->SetRequestHeader("rp", "o/abRecord");
  SendAndWait(r);
  ASSERT_EQ(r->result(), WebRequestResult::Success);
  // Each part reads name:filename:size:content. A plain field has no filename, hence the two
  // colons in note::2:hi.
  EXPECT_EQ(r->text(), "rp=o/abRecord;file:abload.txt:3:abc;note::2:hi;");
}

}  // namespace
