#pragma once
// One download record of the download manager: what to fetch (a path relative to the manager's
// base address), where to put it, and how it ended. Records are shared between the caller, the
// queue and the worker slot that runs them, so they live in a std::shared_ptr.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/IMission.h"

namespace morvane::Framework::Http {

enum class HttpMethod : int32_t { Get = 0, Post = 1 };

class HttpDownloader : public IMission {
 public:
  using Callback = std::function<void(IMission&)>;

  // Path of the resource relative to the manager's base path. Setting a different value resets
  // Length to 0.
  const std::string& url() const { return _url; }
  void SetUrl(std::string value) {
    if (value != _url) Length = 0;
    _url = std::move(value);
  }

  std::string filePath;              // target file; the queue key (the url when empty)
  std::atomic<int32_t> code{0};      // 200 success, 3 failure
  bool AutoRetry = true;             // not consulted: every record gets the same attempts
  bool BreakpointResume = false;     // resume a partial temporary file
  bool VirtualFilePath = false;      // filePath is relative to the file facade's root
  bool xxhash = false;               // ask for the trimmed byte range
  int32_t Offset = -1;               // free for the caller
  int32_t Length = 0;                // expected size in bytes, given by the caller
  // Whoever queued the record holds the file to Length before trusting it (the integrity check
  // does on every start) and makes its batch durable before recording it as done. The slot then
  // renames without waiting for the device: see TSHttp::DownloadFile.
  bool SizeVerified = false;
  Callback MainThreadCallback;       // main thread, next frame, after a successful download
  // Main thread, next frame, after a failed download (code other than 200). Unset by default, so
  // that callers who only listen for success hear nothing of failures.
  Callback MainThreadFailureCallback;
  int64_t DownloadBytes = 0;         // not updated by the transfer; see HttpManager::GetDownloadBytes
  HttpMethod method = HttpMethod::Get;
  std::atomic<int32_t> priority{2};  // set when taken from a queue: 0 special, 1 general
  int64_t ConnectTime = 0;

  float Progress() const override {
    return Length == 0 ? 0.0f : static_cast<float>(static_cast<double>(DownloadBytes) / Length);
  }

 private:
  std::string _url;
};

}  // namespace morvane::Framework::Http
