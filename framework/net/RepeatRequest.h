#pragma once
// A GET that is made again, for as long as it takes, until it succeeds: the way the start-up
// fetches what it cannot go on without (the version document, asset lists, basis files, the
// language file). Each attempt is a new engine web request; a failed one is released and the
// next is sent from its completion, on the main thread. The first repeat goes at once; after
// that the pause doubles up to MaxPause (with a little jitter), so a server that is down or
// failing is asked at most every few seconds by each client, not once a frame. Every failed
// attempt is logged with the request's name and why it failed; while it keeps failing the
// same way the lines are collapsed into one with a count. Every repeat of every such request
// goes through here, so tests can count them.
//
// With a file target the body goes to "<target>.tmp" (its folder made first), which is renamed
// over the target in one step once the whole body has arrived; the target is at every moment
// either the old file or the complete new one. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"

namespace morvane::Framework::Http {

class RepeatRequest : public std::enable_shared_from_this<RepeatRequest> {
 public:
  struct Options {
    std::string url;
    std::string target;  // non-empty: the body is stored in this file; empty: kept in memory
    int timeout = 0;     // seconds per attempt; 0 waits as long as it takes
    // Shown in the log and the report; empty: the address's path without its query.
    std::string name;
  };
  // One line of the report: what became of a request.
  struct Record {
    std::string name;
    int32_t attempts;
    bool succeeded;
    std::string lastError;  // "HTTP 500" or the transport error of the last failed attempt; empty if none
  };
  // Success: the request that succeeded (for a file target, the file is already in place).
  using Success = std::function<void(engine::WebRequest& request)>;
  // Each failed attempt, before the next is sent (for logging).
  using Failure = std::function<void(engine::WebRequest& request)>;

  // Sends the first attempt. The caller keeps the returned object: once it is gone, a pending
  // attempt is dropped and no handler runs.
  static std::shared_ptr<RepeatRequest> Send(Options options, Success onSuccess, Failure onFailure = {});
  // As Send, with the address of every attempt, the first included, given by urlOfAttempt, so
  // that an address with a cache-busting time value is new on each repeat.
  static std::shared_ptr<RepeatRequest> SendEachTo(std::function<std::string()> urlOfAttempt, Options options,
                                                   Success onSuccess, Failure onFailure = {});

  ~RepeatRequest();
  RepeatRequest(const RepeatRequest&) = delete;
  RepeatRequest& operator=(const RepeatRequest&) = delete;

  const std::string& url() const { return options_.url; }
  const std::string& target() const { return options_.target; }
  bool succeeded() const { return succeeded_; }
  bool disposed() const { return disposed_; }
  int32_t attempts() const { return attempts_; }
  // Body bytes of the current (or the successful) attempt; any thread.
  uint64_t downloadedBytes() const;
  // The current attempt, or null after Dispose.
  std::shared_ptr<engine::WebRequest> request() const { return request_; }

  // Stops: a running attempt is aborted and joined, no handler runs afterwards.
  void Dispose();

  // The pause, in seconds of unscaled frame time, before the attempt that follows `failures`
  // failures in a row; `jitter` in [0, 1) spreads it by up to a tenth either way.
  static constexpr double FirstPause = 0.5;
  static constexpr double MaxPause = 4.0;
  static double PauseAfter(int32_t failures, double jitter);

  // Repeats made so far by every request of the process (attempts after a failure).
  static int64_t Repeats();
  // Every request since the last ResetForTests, in the order of their first attempts.
  static std::vector<Record> Report();
  static void ResetForTests();

 private:
  RepeatRequest(Options options, Success onSuccess, Failure onFailure);
  void SendAttempt();
  void OnDone(const std::shared_ptr<engine::WebRequest>& request);
  // Sends the next attempt once the pause after this many failures in a row has passed.
  void Repeat();
  void WaitUntilDue();
  void LogFailure(const std::string& why);
  void FlushCollapsed();
  std::string TempPath() const { return options_.target + ".tmp"; }

  Options options_;
  std::function<std::string()> urlOfAttempt_;
  Success onSuccess_;
  Failure onFailure_;
  std::shared_ptr<engine::WebRequest> request_;
  int32_t attempts_ = 0;
  bool succeeded_ = false;
  bool disposed_ = false;
  int32_t failuresInRow_ = 0;
  double dueAt_ = 0;       // unscaled frame time of the next attempt while pausing
  std::string lastWhy_;    // the failure the collapsed lines are about
  int32_t collapsed_ = 0;  // failures of that kind not logged on their own line yet
  int32_t lastFailedAttempt_ = 0;
  // This request's line of the report (shared with the report until the next ResetForTests).
  std::shared_ptr<Record> record_;
};

}  // namespace morvane::Framework::Http
