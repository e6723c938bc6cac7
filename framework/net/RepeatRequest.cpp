/*
 * Drives a GET through attempt after attempt until one succeeds. SendAttempt builds a web request
 * whose completion leads to OnDone; a success moves the file into place and calls the success
 * handler, while a failure is logged, reported to the failure handler and passed to Repeat, which
 * sends again at once or polls each frame through WaitUntilDue. Completions and polls hold weak
 * references, so dropping the object ends the chain. The report and its lock are shared by the
 * whole process.
 */
#include "framework/net/RepeatRequest.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

namespace fs = std::filesystem;

namespace morvane::Framework::Http {
namespace {
// Raised when a repeat is decided, before its pause, so a request disposed while pausing has still
// counted it.
std::atomic<int64_t> repeats{0};

// The report: one line per request, in the order of first attempts.
std::mutex reportLock;
// Lines are shared with their requests, so a request that outlives ResetForTests keeps updating
// its own line, which the report no longer lists.
std::vector<std::shared_ptr<RepeatRequest::Record>> report;

// "http://host:1/a/b.txt?t=1" -> "/a/b.txt".
std::string PathOf(const std::string& url) {
  size_t start = 0;
  if (const size_t scheme = url.find("://"); scheme != std::string::npos) {
    // The search starts behind "://", so it finds the first slash after the host: index 13 in the
    // example above.
    start = url.find('/', scheme + 3);
    if (start == std::string::npos) return "/";
  }
  const size_t end = url.find_first_of("?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

double Jitter() {
  static std::minstd_rand generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

// Lines collapsed into one are written out at least this often while the failure goes on.
constexpr int32_t CollapseLimit = 16;

// The result is never empty, which LogFailure relies on: `lastWhy_` starts empty, so a first
// failure always differs from it and gets its own line.
std::string ErrorOf(const engine::WebRequest& request) {
  if (request.result() == engine::WebRequestResult::ProtocolError)
    return "HTTP " + std::to_string(request.responseCode());
  std::string error = request.error();
  if (error.empty() && request.responseCode() != 0) error = "HTTP " + std::to_string(request.responseCode());
  return error.empty() ? std::string("failed") : error;
}
}  // namespace

std::shared_ptr<RepeatRequest> RepeatRequest::Send(Options options, Success onSuccess, Failure onFailure) {
  // The object must be owned by a shared_ptr before SendAttempt, which takes weak_from_this; the
  // private constructor rules out make_shared.
  std::shared_ptr<RepeatRequest> self(new RepeatRequest(std::move(options), std::move(onSuccess), std::move(onFailure)));
  self->SendAttempt();
  return self;
}

std::shared_ptr<RepeatRequest> RepeatRequest::SendEachTo(std::function<std::string()> urlOfAttempt, Options options,
                                                         Success onSuccess, Failure onFailure) {
  std::shared_ptr<RepeatRequest> self(new RepeatRequest(std::move(options), std::move(onSuccess), std::move(onFailure)));
  self->urlOfAttempt_ = std::move(urlOfAttempt);
  self->SendAttempt();
  return self;
}

RepeatRequest::RepeatRequest(Options options, Success onSuccess, Failure onFailure)
    : options_(std::move(options)), onSuccess_(std::move(onSuccess)), onFailure_(std::move(onFailure)) {}

RepeatRequest::~RepeatRequest() { Dispose(); }

uint64_t RepeatRequest::downloadedBytes() const { return request_ ? request_->downloadedBytes() : 0; }

// One failure gives 0, two give 0.5 s, then 1, 2 and 4 s from the fifth on. The cap comes before
// the jitter, so the longest pause lies between 3.6 and 4.4 s.
double RepeatRequest::PauseAfter(int32_t failures, double jitter) {
  if (failures <= 1) return 0.0;
  const double base = std::min(MaxPause, FirstPause * std::ldexp(1.0, std::min(failures - 2, 30)));
  return base * (0.9 + 0.2 * std::clamp(jitter, 0.0, 1.0));
}

// May be called repeatedly, as the destructor calls it again; collapsed failures are written out
// the first time only.
void RepeatRequest::Dispose() {
  if (!disposed_) FlushCollapsed();
  disposed_ = true;
  if (request_) request_->Dispose();
  request_.reset();
  // What a failed attempt left behind is of no use to anyone.
  if (!options_.target.empty() && !succeeded_) {
    // Comes after the request is disposed, so the transfer has let go of the file.
    std::error_code ec;
    fs::remove(TempPath(), ec);
  }
}

int64_t RepeatRequest::Repeats() { return repeats.load(); }

std::vector<RepeatRequest::Record> RepeatRequest::Report() {
  std::lock_guard<std::mutex> lock(reportLock);
  std::vector<Record> out;
  out.reserve(report.size());
  for (const auto& line : report) out.push_back(*line);
  return out;
}

void RepeatRequest::ResetForTests() {
  repeats.store(0);
  std::lock_guard<std::mutex> lock(reportLock);
  report.clear();
}

void RepeatRequest::SendAttempt() {
  if (disposed_) return;
  ++attempts_;
  if (urlOfAttempt_) options_.url = urlOfAttempt_();
  {
    std::lock_guard<std::mutex> lock(reportLock);
    if (!record_) {
      // Taken from the first attempt's address and then kept, even when urlOfAttempt_ gives a new
      // address each time.
      if (options_.name.empty()) options_.name = PathOf(options_.url);
      record_ = std::make_shared<Record>(Record{options_.name, 0, false, {}});
      report.push_back(record_);
    }
    record_->attempts = attempts_;
  }
  std::shared_ptr<engine::WebRequest> request;
  if (options_.target.empty()) {
    request = engine::WebRequest::Get(options_.url);
  } else {
    const fs::path tmp(TempPath());
    std::error_code ec;
    if (tmp.has_parent_path()) fs::create_directories(tmp.parent_path(), ec);
    // A temporary file left by an earlier run (or a killed process) is never built upon.
    fs::remove(tmp, ec);
    request = engine::WebRequest::GetFile(options_.url, tmp.string());
    if (auto* file = request->handlerAs<engine::DownloadHandlerFile>()) file->removeFileOnAbort = true;
  }
  request->timeout = options_.timeout;
  // Set before sending, because OnDone ignores a completion whose request is not the current one.
  request_ = request;
  std::weak_ptr<RepeatRequest> weak = weak_from_this();
  std::weak_ptr<engine::WebRequest> sent = request;
  request->SendWebRequest()->AddCompleted([weak, sent](engine::AsyncOperation&) {
    // The locked pointers keep both objects alive through OnDone, even when a handler drops the
    // caller's last reference or calls Dispose.
    auto self = weak.lock();
    auto req = sent.lock();
    if (self && req) self->OnDone(req);
  });
}

void RepeatRequest::OnDone(const std::shared_ptr<engine::WebRequest>& request) {
  if (disposed_ || request != request_) return;
  bool ok = request->result() == engine::WebRequestResult::Success;
  std::string failure;
  if (ok && !options_.target.empty()) {
    // The file handler is closed once the transfer has ended; one rename replaces the target.
    std::error_code ec;
    fs::rename(TempPath(), options_.target, ec);
    if (ec) {
      // The web request itself succeeded here, so the reason is kept separately; the attempt
      // counts as failed and the whole body is fetched again.
      failure = "cannot move " + TempPath() + " to " + options_.target + ": " + ec.message();
      engine::Log::Error(failure);
      ok = false;
    }
  }
  if (ok) {
    succeeded_ = true;
    {
      std::lock_guard<std::mutex> lock(reportLock);
      record_->succeeded = true;
    }
    FlushCollapsed();
    if (attempts_ > 1)
      engine::Log::Info(options_.name + ": arrived after " + std::to_string(attempts_) + " attempts");
    if (onSuccess_) onSuccess_(*request);
    return;
  }
  const std::string why = failure.empty() ? ErrorOf(*request) : failure;
  {
    std::lock_guard<std::mutex> lock(reportLock);
    record_->lastError = why;
  }
  ++failuresInRow_;
  LogFailure(why);
  if (onFailure_) onFailure_(*request);
  if (disposed_) return;  // the failure handler may have stopped it
  // Released before Repeat, since the next attempt deletes and reopens the same temporary path.
  request->Dispose();
  Repeat();
}

void RepeatRequest::Repeat() {
  const double pause = PauseAfter(failuresInRow_, Jitter());
  repeats.fetch_add(1);
  if (pause <= 0) {
    SendAttempt();
    return;
  }
  dueAt_ = engine::Time::unscaledTime() + pause;
  WaitUntilDue();
}

void RepeatRequest::WaitUntilDue() {
  // Looked at once a frame; the request may be dropped meanwhile.
  std::weak_ptr<RepeatRequest> weak = weak_from_this();
  // Each look posts the next one, so one poll is pending at a time, and it ends once the object is
  // gone or disposed.
  engine::Player::Post([weak] {
    auto self = weak.lock();
    if (!self || self->disposed_) return;
    if (engine::Time::unscaledTime() >= self->dueAt_) {
      self->SendAttempt();
    } else {
      self->WaitUntilDue();
    }
  });
}

// Logs a new reason at once and counts its repetitions. With a limit of 16, the same failure on
// attempts 1 to 17 gives one line at attempt 1 and one for 16 more at attempt 17.
void RepeatRequest::LogFailure(const std::string& why) {
  lastFailedAttempt_ = attempts_;
  if (why == lastWhy_ && collapsed_ + 1 < CollapseLimit) {
    ++collapsed_;
    return;
  }
  if (why == lastWhy_) ++collapsed_;
  // On a change of reason this must come before `lastWhy_` is replaced, as the collapsed line
  // prints the old reason.
  FlushCollapsed();
  if (why == lastWhy_) return;
  lastWhy_ = why;
  engine::Log::Warning(options_.name + ": attempt " + std::to_string(attempts_) + " failed: " + why +
                       "; trying again");
}

void RepeatRequest::FlushCollapsed() {
  if (collapsed_ == 0) return;
  engine::Log::Warning(options_.name + ": failed " + std::to_string(collapsed_) +
                       " more times the same way (" + lastWhy_ + "), last at attempt " +
                       std::to_string(lastFailedAttempt_));
  // Only the count is cleared; `lastWhy_` stays, so the same failure goes on collapsing.
  collapsed_ = 0;
}

}  // namespace morvane::Framework::Http
