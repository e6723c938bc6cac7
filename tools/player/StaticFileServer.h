#pragma once
// A small HTTP/1.1 file server for the player: the files of one folder on a free port of
// 127.0.0.1, GET and HEAD, with single byte ranges ("bytes=a-b", "bytes=a-", "bytes=-n"; 206,
// or 416 with the size). Names are kept inside the folder. It counts what it answered, so the
// player can say what was downloaded. The listening thread is joined by Stop().
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace morvane::tools {

class StaticFileServer {
 public:
  struct Stats {
    int64_t requests = 0;  // every request answered
    int64_t files = 0;     // answers with a file body (200 or 206)
    int64_t bytes = 0;     // body bytes of those answers
    int64_t missing = 0;   // 404 answers
  };

  // Starts serving `root`; throws std::runtime_error when no port can be bound.
  explicit StaticFileServer(std::filesystem::path root);
  ~StaticFileServer();
  StaticFileServer(const StaticFileServer&) = delete;
  StaticFileServer& operator=(const StaticFileServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string BaseUrl() const;
  Stats stats() const;
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace morvane::tools
