/*
 * Runs the integrity check in the background, publishes its figures in AssetsManager and starts
 * the downloads they call for. Update starts one check when the step is current; its completion,
 * CheckDone2, stores the results and picks all parts, the first part or nothing. Both download
 * paths reuse a DownloadStep or add one, and end by declaring its queue complete.
 */
#include "assets/steps/FileCheckStep.h"

#include <utility>

#include "assets/steps/DownloadStep.h"
#include "assets/steps/StepText.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"

// Copies the checker's counters into the step even though the method is const. A length of 0 gives
// 0 rather than a division by zero.
float FileCheckStep::Progress() const {
  auto* self = const_cast<FileCheckStep*>(this);
  if (checker) {
    self->_len = checker->Length();
    self->_pos = checker->Pos();
  }
  return _len == 0 ? 0.0f : static_cast<float>(static_cast<double>(_pos) / static_cast<double>(_len));
}

std::string FileCheckStep::Tips() const { return steps::LanguageText("integrity"); }

void FileCheckStep::Reset() {
  _done = true;
  checking = false;
}

void FileCheckStep::Update() {
  // Keeps later frames from starting a second check while one is running.
  if (checking) return;
  auto current = GetCurrentStep();
  if (current.get() != this) return;
  checking = true;
  checker = std::make_shared<AssetsChecker2>();
  // The step may be removed while the check runs; the completion then changes nothing.
  std::weak_ptr<FileCheckStep> weak = std::static_pointer_cast<FileCheckStep>(current);
  std::shared_ptr<const BuildInSet> buildIn = AssetsVersionControl::BuildInAssets;
  checker->CheckAsync(buildIn, [weak](AssetsChecker2& o) {
    if (auto self = weak.lock()) self->CheckDone2(o);
  });
}

void FileCheckStep::CheckDone2(AssetsChecker2& o) {
  if (o.failed()) engine::Log::Error("the integrity check did not check every entry; what it found is queued");
  AssetsManager::lens = o.lens;
  AssetsManager::remains = o.remains;
  AssetsManager::remainDownload = o.downloadLength;
  AssetsManager::assets = o.assets;
  AssetsManager::AllAssetsLen = o.allLen;
  AssetsManager::TotalPackLength = o.allLen - o.buildInLen;
  AssetsManager::BuildInLength = o.buildInLen;
  // The first part is taken off only when there are at least two parts: with allLen 1000,
  // buildInLen 200 and lens {300, 500} this gives 500, with a single part 800.
  AssetsManager::OtherPackLength =
      o.allLen - o.buildInLen - (AssetsManager::lens.size() >= 2 ? AssetsManager::lens[0] : 0);

  // A missing file counts even when its list entry gives no size.
  bool missing = false;
  for (const auto& list : o.assets) missing = missing || !list.empty();
  if (o.downloadLength == 0 && !missing) {
    // After a failed check, finding nothing missing proves nothing, so the index is left as it
    // was. Once it is set, a later check that finds files missing queues every part.
    if (!o.failed()) LocalSetting::SetInt("Package", "loadedIndex", 1);
  } else if (LocalSetting::GetInt("Package", "loadedIndex") != 0 || LocalSetting::GetInt("Package", "downType") == 1) {
    DownloadAll();
  } else if (!AssetsManager::assets.empty() && !AssetsManager::assets[0].empty()) {
    DownloadFirst();
  }
  // Set last, so the download step is already in place when this one counts as done.
  _done = true;
  checking = false;
}

void FileCheckStep::DownloadFirst() {
  auto step = GetStep<DownloadStep>();
  if (!step) step = AddSetp<DownloadStep>();
  step->DownLoadAssets(AssetsManager::assets[0], "");
  step->SetAddDone(true);
}

void FileCheckStep::DownloadAll() {
  auto step = GetStep<DownloadStep>();
  if (!step) step = AddSetp<DownloadStep>();
  // The manager is looked up here, on the main thread; the task only queues on it.
  auto manager = morvane::Framework::ZFBase::GetModule<morvane::Framework::Http::HttpManager>();
  // A copy, so the task does not read the static lists while the main thread may replace them.
  auto lists = AssetsManager::assets;
  auto queue = [step, manager, lists = std::move(lists)] {
    for (const auto& list : lists) step->Queue(manager, list, nullptr);
    // Must follow the last list: with the queue declared complete earlier, the step could be done
    // while files are still being added.
    step->SetAddDone(true);
  };
  // If the pool does not take the task, the queuing runs on this thread, so AddDone is still set.
  if (!engine::ThreadPool::Shared().Post(queue)) queue();
}
