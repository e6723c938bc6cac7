#include "assets/steps/DownloadStep.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "assets/steps/AssetsChecker2.h"
#include "assets/steps/StepText.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/core/ZFBase.h"
#include "framework/device/JavaTool.h"
#include "framework/io/FileEx.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"

using morvane::Framework::IMission;
using morvane::Framework::ZFBase;
using morvane::Framework::Http::HttpDownloader;
using morvane::Framework::Http::HttpManager;
using morvane::VirtualSystem::FileEx;

DownloadStep::DownloadStep() = default;
DownloadStep::~DownloadStep() = default;

int32_t DownloadStep::maxCount() const { return shared_->maxCount.load(); }
int64_t DownloadStep::maxLength() const { return shared_->maxLength.load(); }
int32_t DownloadStep::downloadCount() const { return shared_->downloadCount.load(); }
int64_t DownloadStep::downloadBytes() const { return shared_->downloadBytes.load(); }
void DownloadStep::SetDownloadBytes(int64_t value) { shared_->downloadBytes.store(value); }
bool DownloadStep::AddDone() const { return shared_->addDone.load(); }
void DownloadStep::SetAddDone(bool value) { shared_->addDone.store(value); }
int32_t DownloadStep::Requeued() const { return shared_->requeued.load(); }

int64_t DownloadStep::NowTicks() {
  return static_cast<int64_t>(engine::Time::GetClock().NowSeconds() * static_cast<double>(engine::Time::TicksPerSecond));
}

int64_t DownloadStep::RunningBytes() const {
  auto manager = ZFBase::GetModule<HttpManager>();
  return manager ? manager->GetDownloadBytes() : 0;
}

float DownloadStep::Progress() const {
  const int64_t total = maxLength();
  if (total == 0) return 0.0f;
  const double p = static_cast<double>(downloadBytes() + RunningBytes()) / static_cast<double>(total);
  return static_cast<float>(std::min(p, 1.0));
}

std::string DownloadStep::Tips() const {
  return steps::DownloadTips(downloadBytes() + RunningBytes(), maxLength(), downloadCount(), maxCount());
}

void DownloadStep::Reset() {
  // Records still running report to the counters they were queued with, never to these.
  auto fresh = std::make_shared<Shared>();
  // Files renamed unsynced before the reset are still made durable with the next batch.
  fresh->unsynced.store(shared_->unsynced.exchange(0));
  shared_ = std::move(fresh);
  time_ = 0;
  lastDownloadBytes_ = 0;
  _done = false;
}

void DownloadStep::DownLoadAssets(const std::vector<AssetsInfo>& assets, const std::string& url) {
  Queue(ZFBase::GetModule<HttpManager>(), assets, nullptr);
}

void DownloadStep::DownLoadAssets(const std::vector<AssetsInfo>& assets, const std::string& block,
                                  const std::string& url, bool useBlock) {
  const std::string folder = (useBlock ? block : std::string()) + "/";
  Queue(ZFBase::GetModule<HttpManager>(), assets, &folder);
}

void DownloadStep::Queue(const std::shared_ptr<HttpManager>& manager, const std::vector<AssetsInfo>& assets,
                         const std::string* block) {
  const auto shared = shared_;
  const std::string suffix = LocalSetting::ABSuffix;
  for (const auto& e : assets) {
    Item item;
    const std::string& folder = block ? *block : e.block;
    item.file = folder + e.name + e.suffix;
    // The server keeps every file under the bundle suffix, films included.
    item.uri = folder + e.name + suffix;
    item.name = e.name;
    item.len = e.len;
    item.offset = e.offset;
    // Only a file kept where the check looks for it is held to its size there.
    item.sizeVerified = !block && AssetsChecker2::HeldToListedSize(e);
    if (!manager) {
      std::lock_guard lock(shared->mutex);
      if (!shared->missingLogged) {
        shared->missingLogged = true;
        engine::Log::Error("DownloadStep: no download manager is registered; the files wait until there is one");
      }
      shared->retry.push_back(item);
      shared->waiting.fetch_add(1);
      shared->maxCount.fetch_add(1);
      shared->maxLength.fetch_add(item.len);
      continue;
    }
    // Counted first: the record may end on a worker before Download returns.
    shared->maxCount.fetch_add(1);
    shared->maxLength.fetch_add(item.len);
    if (!Send(shared, *manager, item)) {
      // Already waiting in the manager's queue (or refused): not counted, no handler of ours.
      shared->maxCount.fetch_sub(1);
      shared->maxLength.fetch_sub(item.len);
    }
  }
}

bool DownloadStep::Send(const std::shared_ptr<Shared>& shared, HttpManager& manager, const Item& item) {
  auto http = std::make_shared<HttpDownloader>();
  http->filePath = item.file;
  http->Name = item.name;
  http->SetUrl(item.uri);
  http->Length = item.len;
  http->Offset = item.offset;
  http->SizeVerified = item.sizeVerified;
  http->VirtualFilePath = true;
  // The handler is in place before the record is queued: a worker may take it at once.
  std::weak_ptr<Shared> weak = shared;
  http->Completed = [weak](IMission& mission) {
    if (auto s = weak.lock()) Completed(s, mission);
  };
  return manager.Download(http, 1);
}

void DownloadStep::MakeBatchDurable() {
  if (shared_->unsynced.exchange(0) == 0) return;
  // One sync of the whole file system per batch instead of one per file: the batch's files are
  // durable before anything that follows DownloadOver records them as checked. A failure is
  // logged and changes nothing else: each file is still held to its size on the next start.
  const std::string folder = FileEx::RootFolder.empty() ? LocalSetting::AssetsPath : FileEx::RootFolder;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) {
    engine::Log::Error("DownloadStep: cannot sync the asset folder " + folder + ": " + std::strerror(errno));
  }
  if (fd >= 0) ::close(fd);
}

void DownloadStep::DownloadComplete(IMission& mission) { Completed(shared_, mission); }

void DownloadStep::Completed(const std::shared_ptr<Shared>& shared, IMission& mission) {
  auto* http = dynamic_cast<HttpDownloader*>(&mission);
  if (!http) return;
  if (http->code.load() == 200) {
    shared->downloadCount.fetch_add(1);
    shared->downloadBytes.fetch_add(http->Length);
    if (http->SizeVerified) shared->unsynced.fetch_add(1);
    return;
  }
  Item item;
  item.file = http->filePath;
  item.name = http->Name;
  item.uri = http->url();
  item.len = http->Length;
  item.offset = http->Offset;
  item.sizeVerified = http->SizeVerified;
  item.due = NowTicks() + RequeueTicks;
  std::lock_guard lock(shared->mutex);
  shared->retry.push_back(std::move(item));
  shared->waiting.fetch_add(1);
}

void DownloadStep::RequeueDue(int64_t now) {
  const auto shared = shared_;
  if (shared->waiting.load() == 0) return;
  auto manager = ZFBase::GetModule<HttpManager>();
  if (!manager) return;
  std::vector<Item> due;
  {
    std::lock_guard lock(shared->mutex);
    auto keep = std::stable_partition(shared->retry.begin(), shared->retry.end(),
                                      [now](const Item& i) { return i.due > now; });
    due.assign(std::make_move_iterator(keep), std::make_move_iterator(shared->retry.end()));
    shared->retry.erase(keep, shared->retry.end());
  }
  for (const auto& item : due) {
    shared->waiting.fetch_sub(1);
    shared->requeued.fetch_add(1);
    engine::Log::Warning("DownloadStep: queued again " + item.file);
    if (!Send(shared, *manager, item)) {
      // Waiting in the manager's queue under another record already; ours is not counted twice.
      shared->maxCount.fetch_sub(1);
      shared->maxLength.fetch_sub(item.len);
    }
  }
}

void DownloadStep::Update() {
  const int64_t now = NowTicks();
  if (time_ == 0 || now - time_ > SampleTicks) {
    const int64_t total = downloadBytes() + RunningBytes();
    int64_t per = static_cast<int32_t>(total - lastDownloadBytes_);
    perDownloadBytes_ = per < 0 ? 0 : per;
    lastDownloadBytes_ = total;
    time_ = now;
  }
  RequeueDue(now);
  if (AddDone() && shared_->waiting.load() == 0 && downloadCount() >= maxCount()) {
    if (!_done) {
      MakeBatchDurable();
      _done = true;
      for (const auto& handler : DownloadOver) {
        if (!handler) continue;
        try {
          handler(*this);
        } catch (const std::exception& e) {
          engine::Log::Error(engine::MessageAndTrace(e));
        }
      }
      FileEx::SaveAsync();
    }
    _done = true;
  }
  if (sTime_ == 0 || now - sTime_ > SaveTicks) {
    sTime_ = now;
    FileEx::SaveAsync();
  }
}

bool DownloadStep::DownloadRemainAssets() {
  if (AssetsManager::assets.empty()) return true;
  const int64_t free = JavaTool::FuncLong("GetFreeDisk");
  if (free < AssetsManager::remainDownload + SpareDisk) return false;
  auto step = AssetsAction::AddSetp<DownloadStep>();
  if (step->Done() || step->maxCount() == 0) {
    step->Reset();
  } else {
    // First-part downloads still run: the remaining parts join their counters.
    step->SetAddDone(false);
  }
  for (std::size_t k = 1; k < AssetsManager::assets.size(); ++k) step->DownLoadAssets(AssetsManager::assets[k], "");
  step->SetAddDone(true);
  return true;
}
