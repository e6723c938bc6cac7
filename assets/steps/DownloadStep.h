#pragma once
// The update step that fetches the asset files the integrity check found missing. It downloads
// nothing itself: it hands one record per file to the download manager, counts the completions
// that arrive on the download workers, and reports progress, speed and tips. It is done once
// its queue is complete (AddDone) and every queued file has arrived, and then raises
// DownloadOver once.
//
// A file that still fails after the download manager's own attempts is queued again after a
// second, for as long as it takes; so is every file queued while no download manager is
// registered (logged once), once there is one. The step is not done meanwhile.
//
// Files the integrity check holds to their listed size are renamed by the download slots without
// a sync of their own; before the step reports the batch done, it syncs the file system of the
// asset folder once, so nothing recorded after DownloadOver can rest on data still in memory.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assets/steps/AssetsAction.h"
#include "assets/version/AssetsManager.h"
#include "framework/core/IMission.h"

namespace morvane::Framework::Http {
class HttpManager;
}

class DownloadStep : public AssetsAction {
 public:
  using OverHandler = std::function<void(DownloadStep&)>;
  static constexpr int64_t SampleTicks = 10'000'000;   // one speed sample a second
  static constexpr int64_t SaveTicks = 300'000'000;    // the file facade saved every 30 s
  static inline int64_t RequeueTicks = 10'000'000;     // a finally failed file waits a second
  static constexpr int64_t SpareDisk = 20'971'520;     // free space kept beyond the download

  DownloadStep();
  ~DownloadStep() override;

  // Raised once when the step becomes done, each handler guarded on its own.
  std::vector<OverHandler> DownloadOver;

  int32_t maxCount() const;
  int64_t maxLength() const;
  int32_t downloadCount() const;
  int64_t downloadBytes() const;
  void SetDownloadBytes(int64_t value);  // the scripts may write it
  int64_t PerDownloadBytes() const { return perDownloadBytes_; }
  bool AddDone() const;
  void SetAddDone(bool value);

  float Progress() const override;
  std::string Tips() const override;
  void Reset() override;
  void Update() override;

  // Queues every entry, in order; url is not used (the manager's base address applies).
  void DownLoadAssets(const std::vector<AssetsInfo>& assets, const std::string& url);
  // The same with the folder part `block` + "/" (or "/" alone when useBlock is false) in place
  // of each entry's own section.
  void DownLoadAssets(const std::vector<AssetsInfo>& assets, const std::string& block, const std::string& url,
                      bool useBlock = true);
  // The completion of one download, on a download worker.
  void DownloadComplete(morvane::Framework::IMission& mission);

  // Queues the download parts from index 1 on; false (and nothing started) when free space is
  // short. With no check results there is nothing to fetch: true.
  static bool DownloadRemainAssets();

  // Queues on a given manager (any thread): the integrity check's all-parts queuing runs on a
  // pool task with the manager it looked up on the main thread.
  void Queue(const std::shared_ptr<morvane::Framework::Http::HttpManager>& manager,
             const std::vector<AssetsInfo>& assets, const std::string* block);

  // Files queued again after failing, so far.
  int32_t Requeued() const;
  // Timestamp source, in 100-ns ticks of the engine's monotonic clock.
  static int64_t NowTicks();

 protected:
  std::string TypeName() const override { return "DownloadStep"; }

 private:
  struct Item {
    std::string file;
    std::string name;
    std::string uri;
    int32_t len = 0;
    int32_t offset = -1;
    bool sizeVerified = false;  // the integrity check holds the file to len
    int64_t due = 0;  // when it may be queued again
  };
  // What the download workers share with the step; it outlives the step while records run.
  struct Shared {
    std::atomic<int32_t> maxCount{0};
    std::atomic<int64_t> maxLength{0};
    std::atomic<int32_t> downloadCount{0};
    std::atomic<int64_t> downloadBytes{0};
    std::atomic<bool> addDone{false};
    std::atomic<int32_t> requeued{0};
    std::mutex mutex;          // the list below
    std::vector<Item> retry;  // failed, or waiting for a manager
    std::atomic<int32_t> waiting{0};
    // Size-verified files renamed without a sync since the last flush of the file system.
    std::atomic<int32_t> unsynced{0};
    bool missingLogged = false;  // under mutex
  };

  static bool Send(const std::shared_ptr<Shared>& shared, morvane::Framework::Http::HttpManager& manager,
                   const Item& item);
  static void Completed(const std::shared_ptr<Shared>& shared, morvane::Framework::IMission& mission);
  // Syncs the file system that holds the asset folder when files were renamed unsynced.
  void MakeBatchDurable();
  void RequeueDue(int64_t now);
  int64_t RunningBytes() const;

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  int64_t time_ = 0;
  int64_t sTime_ = 0;
  int64_t lastDownloadBytes_ = 0;
  int64_t perDownloadBytes_ = 0;
};
