#pragma once
// The download module: callers queue download records in the special queue (files needed now)
// or the general queue (bulk downloads), keyed by target file; once per frame the module hands
// queued records to its worker slots. Each busy slot runs its record on a worker thread through
// its own transfer client, with up to four attempts; the record's Completed callback runs on the
// worker when it ends, its main-thread callback on the main thread in the next frame, after a
// success (and MainThreadFailureCallback, when set, after a failure).
//
// Queueing, FastDownload and GetMission may be called from any thread; everything else belongs
// to the main thread.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/SpinLock.h"
#include "engine/core/ThreadPool.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpDownloader.h"
#include "framework/net/TSHttp.h"

namespace morvane::Framework::Http {

class HttpManager : public ZFBase {
 public:
  using Callback = HttpDownloader::Callback;

  static constexpr int32_t SpecialSpeed = 104857600;  // bytes per second of special downloads
  static constexpr int32_t MinSpeed = 102400;
  static constexpr int32_t MaxTaskLimit = 16;
  static constexpr int32_t Attempts = 4;
  static constexpr int64_t SlowTicks = 20010000;  // 100-ns ticks from which a success is logged

  // The live manager: set by Initial, cleared by Dispose.
  static inline HttpManager* Instance = nullptr;

  HttpManager() = default;
  ~HttpManager() override;

  // Queues a record: priority 0 special, anything else general. False when that queue already
  // holds the record's key (its filePath, or its url when the path is empty), or when the record
  // names a file outside the folder it belongs in.
  bool Download(const std::shared_ptr<HttpDownloader>& http, int priority);
  // A general record for a file relative to the file facade's root.
  std::shared_ptr<HttpDownloader> DownloadVF(const std::string& filePath, const std::string& name,
                                             const std::string& uri, Callback done, bool& ok, int len);
  // A general record for saveFolder/fileName (created when missing); the name comes from
  // outside and must stay inside the folder. A refused name gives a record that is not queued
  // and has already ended with code 3.
  std::shared_ptr<HttpDownloader> Download(const std::string& saveFolder, const std::string& fileName,
                                           const std::string& uri, Callback done, int len);
  // Hurries a file along: chains `callback` (and `onFailure`, when given) to the record of a
  // slot, of the special queue, or of the general queue (which it then moves to the special
  // one). False when the file is nowhere.
  bool FastDownload(const std::string& filePath, Callback callback, Callback onFailure = nullptr);
  std::shared_ptr<HttpDownloader> GetMission(const std::string& key);
  // Bytes completed by every slot's current or last transfer, summed as 32-bit values.
  int32_t GetDownloadBytes();
  void SingleUpdate(float time) { Update(time); }

  // Write-only in scripts: logs the address and splits it into scheme and authority
  // (BaseUrl) and path prefix (BasePath). Every transfer started afterwards uses the new
  // address on a new connection. The live manager follows the settings' server section: a
  // change of section sets the section's bundle address.
  void SetBaseAddress(const std::string& value);
  const std::string& BaseUrl() const { return _baseUrl; }
  const std::string& BasePath() const { return _basePath; }

  int32_t MaxTask() const { return m_MaxTask; }
  void SetMaxTask(int32_t value);
  int32_t MaxSpeed() const { return m_MaxSpeed; }
  void SetMaxSpeed(int32_t value);
  int32_t MaxIO() const { return m_MaxIO; }
  void SetMaxIO(int32_t value);
  int32_t PerSpeed() const { return shared_->perSpeed.load(std::memory_order_relaxed); }
  int32_t PerIOTime() const { return m_PerIOTime; }

  bool UseLowPerformance = false;
  int32_t LowPerformanceSleepTime = 10;

  // Empties the queues, stops every running transfer and joins the worker threads. Records
  // that were running end with code 3 and still get their Completed callback.
  void Dispose() override;

  // Slots created so far (grows when MaxTask is raised).
  int32_t SlotCount() const { return static_cast<int32_t>(m_Runnings.size()); }

 protected:
  std::string TypeName() const override { return "HttpManager"; }
  void Initial() override;
  void Update(float time) override;

 private:
  struct Entry {
    std::string key;
    std::string resolved;  // the target as an absolute, normalised path; empty when none
    std::shared_ptr<HttpDownloader> record;
  };
  // A map that keeps the order of insertion, so that records go out first come, first served.
  struct Queue {
    std::list<Entry> order;
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    bool Contains(const std::string& key) const { return index.count(key) != 0; }
    bool Add(Entry entry);
    Entry* Find(const std::string& key);
    Entry Remove(std::list<Entry>::iterator it);
    void Clear() {
      order.clear();
      index.clear();
    }
  };
  // What the worker threads share with the manager: the per-slot speed of general downloads
  // (m_PerSpeed) and whether the manager is gone.
  struct Shared {
    std::atomic<int32_t> perSpeed{33554432};
    std::atomic<bool> disposed{false};
  };
  struct Running {
    std::shared_ptr<HttpDownloader> Downloader;  // under m_Spin
    std::string busyPath;                        // Downloader's resolved target, under m_Spin
    std::shared_ptr<TSHttp> Client;              // main thread
    std::atomic<int32_t> running{0};             // 1 busy, 0 idle: the hand-over with the worker
    uint64_t clientGeneration = 0;               // the base address Client was made for, main thread
  };

  void MainRun();
  void EnsureSlots();
  std::shared_ptr<HttpDownloader> TakeNext(Running& slot, bool paused);
  void StartSlot(int32_t index, const std::shared_ptr<Running>& slot, const std::shared_ptr<HttpDownloader>& record);
  static void Work(const Shared& shared, Running& slot, HttpDownloader& record, TSHttp& client, int32_t index);
  bool Refuse(HttpDownloader& http, const std::string& why);
  void StopFollowingSection();
  // After the workers are joined: ends every record a slot took whose task never ran.
  void EndAbandoned();
  void ApplySpeeds();
  static std::string KeyOf(const HttpDownloader& http);
  static std::string ResolvedTarget(const HttpDownloader& http);

  int32_t m_MaxTask = 8;
  std::string _baseUrl;
  std::string _basePath;
  uint64_t baseGeneration_ = 0;  // raised by every change of the base address
  int sectionListener_ = 0;
  int32_t m_MaxSpeed = 134217728;
  int32_t m_MaxIO = 400;
  int32_t m_PerIOTime = 10;
  std::vector<std::shared_ptr<Running>> m_Runnings;
  std::vector<bool> idleAtStart_;  // scratch of the scheduling pass
  bool running = false;

  engine::SpinLock m_Spin;  // both queues and the slots' records
  std::unique_ptr<Queue> m_SpecialMission;
  std::unique_ptr<Queue> m_GeneralMission;

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::unique_ptr<engine::ThreadPool> workers_;
};

}  // namespace morvane::Framework::Http
