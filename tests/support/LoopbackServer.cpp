#include "tests/support/LoopbackServer.h"

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace morvane::test {
namespace {

// Upper limit for one read and write of a body. Cuts, holds and pacing are looked at between
// pieces.
constexpr std::size_t kPiece = 64 * 1024;

// The pool of connection threads, counting the connections it is handed (one task each).
class CountingQueue final : public httplib::TaskQueue {
 public:
  // The counter lives in the server's State and is only referenced here, so State has to outlive
  // the queue.
  CountingQueue(std::size_t threads, std::atomic<int>& connections) : pool_(threads), connections_(connections) {}
  void enqueue(std::function<void()> fn) override {
    connections_.fetch_add(1);
    pool_.enqueue(std::move(fn));
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::atomic<int>& connections_;
};

// Closes the descriptor with its last owner. The body is read after Handle has returned, so the
// producer shares this object.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// The whole text must be a number: "12x" fails because parsing stops before the end, an overflow
// fails through the error code, and "-5", which from_chars accepts, fails the sign check.
bool ParseNumber(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range over a body of `size` bytes. Returns false for
// anything else (which a server ignores); `unsatisfiable` when the range starts past the end.
bool ParseRange(std::string_view v, int64_t size, int64_t& first, int64_t& last, bool& unsatisfiable) {
  unsatisfiable = false;
  if (v.substr(0, 6) != "bytes=") return false;
  v.remove_prefix(6);
  if (v.find(',') != std::string_view::npos) return false;
  auto dash = v.find('-');
  if (dash == std::string_view::npos) return false;
  auto a = v.substr(0, dash), b = v.substr(dash + 1);
  int64_t x = 0, y = 0;
  // A suffix range counts from the end: with 100 bytes, "bytes=-10" gives 90 to 99. A suffix
  // longer than the body, such as "-500", is clamped to the whole of it, and "-0" is ignored.
  if (a.empty()) {
    if (!ParseNumber(b, y) || y == 0) return false;
    first = std::max<int64_t>(0, size - y);
    last = size - 1;
  } else {
    if (!ParseNumber(a, x)) return false;
    if (!b.empty() && (!ParseNumber(b, y) || y < x)) return false;
    first = x;
    // The end may lie past the body and is clamped: of 100 bytes, "50-500" gives 50 to 99. The
    // start is not clamped, so "100-" is reported as unsatisfiable below.
    last = b.empty() ? size - 1 : std::min(y, size - 1);
  }
  if (first >= size) unsatisfiable = true;
  return true;
}

// A self-signed certificate for 127.0.0.1 that is its own authority, and its key.
struct SelfSigned {
  // Both are owned here and freed in the destructor; the TLS server gets them by pointer.
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  SelfSigned() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) throw std::runtime_error("loopback server: cannot make a key");
    // X.509 versions count from zero, so 2 means version 3, the one that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starts a minute in the past, so the certificate is already valid at its first use, and ends
    // a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    // This is the certificate's own name object, so the entry is added in place. Using it as the
    // issuer too makes the certificate self-signed.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Clients that connect to an IP address compare it with the subject alternative name. CA:TRUE
    // and keyCertSign let the same certificate act as the authority that a client is told to
    // trust.
    const std::pair<int, const char*> extensions[] = {{NID_subject_alt_name, "IP:127.0.0.1"},
                                                      {NID_basic_constraints, "critical,CA:TRUE"},
                                                      {NID_key_usage, "critical,keyCertSign,digitalSignature"}};
    for (auto [nid, value] : extensions) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      if (!ext) throw std::runtime_error("loopback server: cannot make a certificate");
      // X509_add_ext stores a copy, so the extension is freed right after.
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes last, because the signature covers the fields and extensions set before it.
    if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("loopback server: cannot sign");
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  // Writes the certificate without its key: a client needs no more than that to verify the server.
  void WritePem(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f || PEM_write_X509(f, cert) != 1) {
      if (f) std::fclose(f);
      throw std::runtime_error("loopback server: cannot write the certificate");
    }
    std::fclose(f);
  }
};

}  // namespace

struct LoopbackServer::State {
  struct RuleState {
    // `served` counts the requests answered under this rule and starts again at zero with each
    // SetRule; failFirst is measured against it.
    ServeRule rule;
    int served = 0;
  };

  std::unique_ptr<httplib::Server> owned;
  httplib::Server* server = nullptr;
  bool tls = false;
  std::unique_ptr<TempDir> certDir;
  std::string caFile;
  std::thread listener;
  std::filesystem::path root;
  int port = 0;
  // Atomic, because the queue counts connections without taking the mutex.
  std::atomic<int> connections{0};

  mutable std::mutex mutex;
  std::condition_variable wake;  // holds, delays and stopping
  std::map<std::string, RuleState> rules;
  // A fixed seed makes the random failures repeat from run to run, as long as the requests arrive
  // in the same order.
  std::mt19937_64 random{1};
  std::map<std::string, int> perPath;
  std::vector<ServedRequest> served;
  int requests = 0;
  int held = 0;
  bool released = false;
  uint64_t releases = 0;
  // `stopping` ends the waits inside handlers, while `stopped` makes a second Stop return at once.
  bool stopping = false;
  bool stopped = false;

  // Waits until `until`, cut short by Stop(); false when stopping.
  bool Pause(std::chrono::steady_clock::time_point until) {
    // The wait gives up the mutex, so other requests go on while this one is delayed.
    std::unique_lock lock(mutex);
    wake.wait_until(lock, until, [&] { return stopping; });
    return !stopping;
  }

  // Requests are remembered by index, since the vector may move its elements when another request
  // is added.
  void Record(std::size_t index, int status) {
    std::lock_guard lock(mutex);
    if (index < served.size()) served[index].status = status;
  }

  static void Answer(httplib::Response& res, int status) {
    res.status = status;
    res.set_content("status " + std::to_string(status) + "\n", "text/plain");
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    // This server answers ranges itself (so that a rule can ignore them); the library must not
    // cut the body a second time. The request object is the library's own, non-const one.
    auto& request = const_cast<httplib::Request&>(req);
    request.ranges.clear();
    const std::string rangeHeader = req.get_header_value("Range");

    ServeRule rule;
    int index = 0;
    std::size_t record = 0;
    bool failNow = false;
    double cutAt = -1.0;  // the fraction of the body after which to drop the connection
    {
      std::lock_guard lock(mutex);
      // Counted on arrival, before any delay or failure, so a test can see a request that has not
      // been answered yet.
      ++requests;
      ++perPath[req.path];
      auto it = rules.find(req.path);
      // A rule set for the empty path applies to paths that have no rule of their own.
      if (it == rules.end()) it = rules.find("");
      if (it != rules.end()) {
        // The rule is copied under the lock. A later SetRule or ClearRules therefore does not
        // touch an answer that is already under way.
        rule = it->second.rule;
        // Gives the number of earlier requests under this rule: with failFirst at 2, indexes 0 and
        // 1 fail and index 2 goes through.
        index = it->second.served++;
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Numbers are drawn only for chances above zero, so plain rules do not shift the random
        // sequence. A cut takes a second draw for its place in the body.
        if (rule.failChance > 0.0) failNow = unit(random) < rule.failChance;
        if (!failNow && rule.cutChance > 0.0 && unit(random) < rule.cutChance) cutAt = unit(random);
      }
      record = served.size();
      // The status stays 0 until Record fills it in.
      served.push_back({req.path, rangeHeader, req.get_header_value("Host"), 0});
    }

    // A delay cut short by Stop ends in 503, so the pool thread is free to be joined.
    if (rule.delay.count() > 0 && !Pause(std::chrono::steady_clock::now() + rule.delay)) {
      Answer(res, 503);
      return Record(record, 503);
    }
    if (rule.closeConnection) res.set_header("Connection", "close");
    if (index < rule.failFirst || failNow) {
      Answer(res, rule.failStatus);
      return Record(record, rule.failStatus);
    }
    if (rule.status != 0) {
      Answer(res, rule.status);
      return Record(record, rule.status);
    }

    // Leading slashes are removed because joining `root` with an absolute path would discard
    // `root`.
    std::string rel = req.path;
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    // The added slashes let one search find ".." as a whole part at the start, middle or end:
    // "a/.." becomes "/a/../", while "a..b" passes. A NUL is refused because c_str() would end the
    // name there.
    const bool escapes = rel.empty() || rel.find('\0') != std::string::npos || ("/" + rel + "/").find("/../") != std::string::npos;
    auto file = std::make_shared<OpenFile>();
    struct stat st {};
    if (!escapes) file->fd = ::open((root / rel).c_str(), O_RDONLY | O_CLOEXEC);
    // Opening a directory for reading succeeds, so the file type is checked too and a folder gets
    // 404.
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      Answer(res, 404);
      return Record(record, 404);
    }
    const int64_t size = st.st_size;
    // An empty file gives last = -1 and so a length of 0, which is handled before any producer is
    // set up.
    int64_t first = 0, last = size - 1;
    bool partial = false;
    if (!rangeHeader.empty() && !rule.ignoreRange) {
      bool unsatisfiable = false;
      if (ParseRange(rangeHeader, size, first, last, unsatisfiable)) {
        if (unsatisfiable) {
          Answer(res, 416);
          res.set_header("Content-Range", "bytes */" + std::to_string(size));
          return Record(record, 416);
        }
        partial = true;
        // rangeShift makes the answer begin before the byte asked for: a request from 100 with a
        // shift of 10 starts at 90. Content-Range names the shifted start, so a client can notice.
        first = std::max<int64_t>(0, first - rule.rangeShift);
      } else {
        first = 0;
        last = size - 1;
      }
    }
    res.status = partial ? 206 : 200;
    if (partial) {
      res.set_header("Content-Range",
                     "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    }
    const int64_t length = last - first + 1;
    if (cutAt >= 0.0 && length > 0) {
      // The fraction becomes a position in this answer, not in the file: 0.25 of 1000 bytes cuts
      // after 250. If the rule has a cut of its own, the earlier one counts.
      const auto cut = static_cast<int64_t>(cutAt * static_cast<double>(length));
      rule.cutAfter = rule.cutAfter >= 0 ? std::min(rule.cutAfter, cut) : cut;
    }
    // Recorded before the body is sent, so an answer that is cut later still shows 200 or 206.
    Record(record, res.status);
    if (length <= 0) {
      res.set_content("", "application/octet-stream");
      return;
    }

    // The body, piece by piece from the file, honouring the rule's cut, stall and pace.
    struct Progress {
      // Kept across the producer's calls: the hold happens once per answer, and the pace is
      // measured from the first piece sent.
      bool heldDone = false;
      bool started = false;
      std::chrono::steady_clock::time_point start;
    };
    // Shared, because the library keeps copies of the producer and they have to see the same
    // progress.
    auto progress = std::make_shared<Progress>();
    auto produce = [this, file, rule, first, length, progress](int64_t pos, httplib::DataSink& sink) -> bool {
      // Returning false makes the library drop the connection, so the client gets fewer bytes than
      // announced or, when chunked, no final chunk.
      if (rule.cutAfter >= 0 && pos >= rule.cutAfter) return false;
      if (rule.holdAfter >= 0 && pos >= rule.holdAfter && !progress->heldDone) {
        std::unique_lock lock(mutex);
        ++held;
        // A release frees every answer held at that moment, even when a new rule has been set
        // since; `released` lets later ones through until the next rule.
        const uint64_t generation = releases;
        wake.wait(lock, [&] { return stopping || released || releases != generation; });
        --held;
        if (stopping) return false;
        progress->heldDone = true;
      }
      if (!progress->started) {
        progress->started = true;
        progress->start = std::chrono::steady_clock::now();
      }
      // Pieces are trimmed to end exactly at a cut or hold. With a cut after 100000 bytes the
      // pieces are 65536 and 34464, and the next call fails.
      int64_t n = std::min<int64_t>(kPiece, length - pos);
      if (rule.cutAfter >= 0) n = std::min(n, rule.cutAfter - pos);
      if (rule.holdAfter >= 0 && !progress->heldDone && pos < rule.holdAfter) n = std::min(n, rule.holdAfter - pos);
      // A paced body goes out in twentieths of a second: at 1000 bytes per second that is 50 bytes
      // per piece. The floor of 1 keeps very low rates moving.
      if (rule.bytesPerSecond > 0) n = std::min<int64_t>(n, std::max<int64_t>(1, rule.bytesPerSecond / 20));
      std::string buf(static_cast<std::size_t>(n), '\0');
      // pread takes its offset as an argument and leaves the descriptor's position alone. A short
      // read, as when the file has shrunk, ends the answer.
      ssize_t got = ::pread(file->fd, buf.data(), buf.size(), first + pos);
      if (got != n) return false;
      if (rule.bytesPerSecond > 0) {
        // The due time is worked out from the start and the total sent, so one slow write does not
        // push back the pieces after it.
        auto due = progress->start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(double(pos + n) / double(rule.bytesPerSecond)));
        if (!Pause(due)) return false;
      }
      return sink.write(buf.data(), buf.size());
    };
    if (rule.chunked) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [produce, length](size_t offset, httplib::DataSink& sink) {
                                         // A chunked body has no announced length, so the end has
                                         // to be signalled with done(). In the other branch the
                                         // library stops by itself at the given length.
                                         if (static_cast<int64_t>(offset) >= length) {
                                           sink.done();
                                           return true;
                                         }
                                         return produce(static_cast<int64_t>(offset), sink);
                                       });
    } else {
      res.set_content_provider(static_cast<size_t>(length), "application/octet-stream",
                               [produce](size_t offset, size_t, httplib::DataSink& sink) {
                                 return produce(static_cast<int64_t>(offset), sink);
                               });
    }
  }
};

LoopbackServer::LoopbackServer(std::filesystem::path root, int threads, bool tls) : state_(std::make_shared<State>()) {
  auto* st = state_.get();
  st->root = std::move(root);
  st->tls = tls;
  if (tls) {
    SelfSigned identity;
    st->certDir = std::make_unique<TempDir>();
    st->caFile = (st->certDir->path() / "ca.pem").string();
    identity.WritePem(st->caFile);
    // OpenSSL counts references to the certificate and key, so `identity` can go at the end of
    // this block. The directory with the CA file stays with State for clients to read.
    st->owned = std::make_unique<httplib::SSLServer>(identity.cert, identity.key);
  } else {
    st->owned = std::make_unique<httplib::Server>();
  }
  st->server = st->owned.get();
  auto& svr = *st->server;
  // At least two threads, because a held or delayed answer occupies its thread while the test
  // sends another request.
  const auto poolSize = static_cast<std::size_t>(std::max(threads, 2));
  // The library deletes the queue it gets from this function.
  svr.new_task_queue = [st, poolSize] { return new CountingQueue(poolSize, st->connections); };
  // With this limit, reuse of a connection is not ended by a request count, so Connections()
  // reflects what the client does. The short idle timeout below frees threads from connections
  // left open.
  svr.set_keep_alive_max_count(1u << 30);
  svr.set_keep_alive_timeout(1);
  svr.set_read_timeout(5);
  svr.set_write_timeout(5);
  // Captures a plain pointer: State owns the server that stores this function, and a shared
  // pointer would keep both alive in a circle.
  svr.Get(".*", [st](const httplib::Request& req, httplib::Response& res) { st->Handle(req, res); });
  // The system picks a free port. It is bound before the thread starts, so the number is known to
  // the caller from the beginning.
  st->port = svr.bind_to_any_port("127.0.0.1");
  if (st->port <= 0) throw std::runtime_error("loopback server: cannot bind a port");
  st->listener = std::thread([st] { st->server->listen_after_bind(); });
  // stop() only takes effect once the accept loop runs, so do not hand the server out before.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!svr.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The destructor does not run when a constructor throws, and a thread destroyed while
      // joinable ends the program, so the listener is stopped and joined here.
      Stop();
      throw std::runtime_error("loopback server: the accept loop did not start");
    }
    std::this_thread::yield();
  }
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop() {
  {
    // The flags change under the mutex so that a handler about to wait cannot miss them. The lock
    // is released before the join, because handlers need it to finish.
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
    state_->stopping = true;
  }
  // Waiting handlers are woken first: stopping the server waits for the pool, and a held answer
  // would otherwise keep its thread forever.
  state_->wake.notify_all();
  state_->server->stop();
  if (state_->listener.joinable()) state_->listener.join();
}

int LoopbackServer::Port() const { return state_->port; }
std::string LoopbackServer::BaseUrl() const {
  return (state_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(state_->port);
}
const std::string& LoopbackServer::CaFile() const { return state_->caFile; }
const std::filesystem::path& LoopbackServer::Root() const { return state_->root; }

void LoopbackServer::SetRule(const std::string& path, const ServeRule& rule) {
  std::lock_guard lock(state_->mutex);
  // Replacing a rule also restarts its count, so failFirst applies afresh. Clearing `released`
  // makes later holds wait again, even after an earlier ReleaseHeld.
  state_->rules[path] = State::RuleState{rule, 0};
  state_->released = false;
}

void LoopbackServer::SetSeed(uint64_t seed) {
  std::lock_guard lock(state_->mutex);
  state_->random.seed(seed);
}

void LoopbackServer::ClearRules() {
  std::lock_guard lock(state_->mutex);
  // Answers already held keep their copy of the rule and still wait for ReleaseHeld or Stop.
  state_->rules.clear();
}

void LoopbackServer::ReleaseHeld() {
  {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    // The new number frees an answer that is waiting now, even if SetRule clears `released` before
    // its thread gets to run.
    ++state_->releases;
  }
  state_->wake.notify_all();
}

int LoopbackServer::Connections() const { return state_->connections.load(); }

int LoopbackServer::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

int LoopbackServer::RequestsFor(const std::string& path) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->perPath.find(path);
  // Paths are counted as the request gave them, with the leading slash.
  return it == state_->perPath.end() ? 0 : it->second;
}

int LoopbackServer::HeldNow() const {
  std::lock_guard lock(state_->mutex);
  // Lets a test wait until an answer has really reached its hold before it goes on.
  return state_->held;
}

std::vector<ServedRequest> LoopbackServer::Served() const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy made under the lock, in order of arrival; a status of 0 marks a request that is
  // still undecided.
  return state_->served;
}

}  // namespace morvane::test

#if defined(__SANITIZE_THREAD__)
// cpp-httplib comes as an uninstrumented shared library: ThreadSanitizer does not see the
// synchronisation inside it, only the memory functions it calls, and reports those between its
// own connection threads. Those reports are muted; everything this file and the tests do stays
// checked.
extern "C" const char* __tsan_default_suppressions() {
  // The sanitizer's runtime looks this function up by name and reads the text as suppressions, one
  // "type:pattern" per line.
  return "called_from_lib:libcpp-httplib.so\n";
}
#endif
