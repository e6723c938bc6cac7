#pragma once
// The transfer client of one download slot. It keeps one connection to the content server and
// downloads one record at a time with a GET into "<target>.tmp", which replaces the target in a
// single rename once the whole body is on disk; the record's code (200 or 3) and then its State
// (2) report the end.
//
// DownloadFile runs the transfer on the calling thread and returns when the record has ended:
// the slot's worker is itself a pool task, and a second task per transfer would only tie up
// another pool thread waiting.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/net/HttpClient.h"
#include "framework/net/HttpDownloader.h"

namespace morvane::Framework::Http {

class TSHttp {
 public:
  static constexpr int ConnectTimeoutMs = 5000;
  static constexpr int64_t TrimBytes = 22;  // the head and tail the trimmed range leaves out

  // baseurl: scheme, host and optional port; basePath: the prefix of every url (empty: none).
  TSHttp(std::string baseurl, std::string basePath);
  ~TSHttp();
  TSHttp(const TSHttp&) = delete;
  TSHttp& operator=(const TSHttp&) = delete;

  void DownloadFile(HttpDownloader& downloader);

  // Completed bytes of the current or last transfer; 0 before the first. Any thread.
  int64_t DownloadBytes() const;
  // The speed cap of the current transfer and of every later one (0: none). Any thread.
  void SetMaxSpeed(int64_t bytesPerSecond);
  int64_t MaxSpeed() const;

  // Drops the connection; a running transfer fails at once (code 3, no error-log entry). The
  // next transfer connects anew. Any thread.
  void Dispose();

  const std::string& BaseUrl() const { return _baseUrl; }
  const std::string& BasePath() const { return _basePath; }
  // Connections opened so far by this slot's clients.
  int Connections() const;
  // Why the last transfer failed (empty after a success).
  std::string LastError() const;

  // The client options every new connection gets (tests shorten the stall time-out); Set with
  // a default-constructed value restores the defaults.
  static engine::HttpClientOptions ClientOptions();
  static void SetClientOptions(const engine::HttpClientOptions& options);

  // Whether a finished temporary file is put on the device before it is renamed (default on).
  // Off, a power cut soon after a download can leave an empty or partial file under the
  // target's name; only benchmarks that compare against tools which never sync turn it off.
  static bool SyncToDisk();
  static void SetSyncToDisk(bool sync);
  // Temporary files synced before their rename so far, process-wide (never reset).
  static int64_t SyncedFiles();

 private:
  std::shared_ptr<engine::HttpClient> GetHttpClient(uint64_t generation);
  void SetLastError(std::string error);

  const std::string _baseUrl;
  const std::string _basePath;

  // One lock for the members below, which the main thread reads or replaces while the worker
  // transfers. Never held while calling into a client or a control.
  mutable std::mutex mutex_;
  std::shared_ptr<engine::HttpClient> _client;
  std::shared_ptr<engine::HttpClient> connecting_;  // a client still connecting, so Dispose can stop it
  std::shared_ptr<engine::HttpTransferControl> _httpFlow;
  int64_t maxSpeed_ = 0;
  uint64_t disposals_ = 0;
  int connections_ = 0;
  std::string lastError_;
};

}  // namespace morvane::Framework::Http
