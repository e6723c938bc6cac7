/*
 * Brings the net assets list to disk and loads it, then fetches the listed files the start-up
 * needs. CheckAssetsStep must finish first, because CheckBasisStep reads its entries from the
 * table that LoadNetVersion fills. Both steps send repeating requests and count completions in
 * callbacks. The first step ends inside the last callback, while the second compares its two
 * counters on each Update.
 */
#include "assets/steps/CheckAssetsStep.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "assets/steps/StepText.h"
#include "assets/steps/UnpackStep.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Log.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"

using morvane::Framework::Http::RepeatRequest;
namespace fs = std::filesystem;

namespace {

// A request's failure, before it is made again.
void LogRepeat(engine::WebRequest& request) {
  engine::Log::Warning("request failed, asking again: " + request.url() + " (" + request.error() + ")");
}

}  // namespace

// ---- CheckAssetsStep -----------------------------------------------------------------------

float CheckAssetsStep::Progress() const {
  if (apkDownload) return apkDownload->Progress();
  if (http1) return http1->Progress();
  return 0.0f;
}

std::string CheckAssetsStep::Tips() const {
  switch (state) {
    case CheckState::GetVersion: return steps::LanguageText("getversion");
    case CheckState::GetAssetsRecord: return steps::LanguageText("getrecord");
    case CheckState::DownloadApk: return steps::LanguageText("downloadapk");
    default: return steps::LanguageText("checking");
  }
}

void CheckAssetsStep::Reset() {
  _done = false;
  start = true;
  state = CheckState::GetVersion;
  baseUrl = LocalSetting::bundleUrl;
  DownloadAssetsList();
}

// Waits until there is no UnpackStep or it is done. Reset then sets start, so later updates leave
// the running step alone.
void CheckAssetsStep::Update() {
  if (start) return;
  auto unpack = GetStep<UnpackStep>();
  if (!unpack || unpack->Done()) Reset();
}

void CheckAssetsStep::DownloadAssetsList() {
  state = CheckState::GetAssetsRecord;
  const std::string name = "assets" + steps::AssetsVersionText() + ".txt";
  auto resolved = morvane::SafePath::Resolve(LocalSetting::RecordPath, name);
  if (!resolved) {
    engine::Log::Error("CheckAssetsStep: the list name \"" + name + "\" was refused");
    return;
  }
  const std::string local = *resolved;
  std::error_code ec;
  if (fs::is_regular_file(local, ec)) {
    const auto length = static_cast<int64_t>(fs::file_size(local, ec));
    const auto& v = LocalSetting::version;
    const int32_t inisize = v ? v->inisize : 0;
    // The list's expected length is inisize while combine is below 1, otherwise cbsize. With
    // inisize 5000, cbsize 8000 and combine 1, only a copy of 8000 bytes is kept. Without a
    // version, or with inisize below 1, a non-empty copy is enough.
    const int64_t expected = v ? (v->combine < 1 ? v->inisize : v->cbsize) : 0;
    if ((inisize >= 1 && length == expected) || (inisize < 1 && length != 0)) {
      // While a request is still counted, its callback loads the list and ends the step, so
      // nothing is done here.
      if (assCount == 0) {
        AssetsVersionControl::LoadNetVersion(local);
        _done = true;
      }
      return;
    }
  }
  // Counted before sending, because the callback takes it off again. If a second Reset sends
  // another request, the count is 2 and only the later completion loads the list.
  ++assCount;
  const std::string url = LocalSetting::bundleUrl + name;
  engine::Log::Info("DownloadAssetsList " + url);
  Download(url, local, [this, local] {
    --assCount;
    if (assCount <= 0) {
      AssetsVersionControl::LoadNetVersion(local);
      _done = true;
    }
  });
}

std::shared_ptr<RepeatRequest> CheckAssetsStep::Download(const std::string& url, const std::string& filePath,
                                                         std::function<void()> callback) {
  engine::Log::Info(url);
  auto request = RepeatRequest::Send(
      {url, filePath, 0, {}},
      [callback = std::move(callback)](engine::WebRequest&) {
        if (callback) callback();
      },
      [](engine::WebRequest& r) {
        LogRepeat(r);
        engine::Log::Info(r.url());
      });
  requests_.push_back(request);
  return request;
}

// ---- CheckBasisStep ------------------------------------------------------------------------

uint64_t CheckBasisStep::Got() const {
  uint64_t got = 0;
  for (const auto& r : requests) got += r ? r->downloadedBytes() : 0;
  // Capped because maxLength sums the listed sizes, which the bytes received may exceed.
  return std::min(got, maxLength);
}

float CheckBasisStep::Progress() const {
  if (maxLength == 0) return 0.0f;
  return static_cast<float>(std::min(1.0, static_cast<double>(Got()) / static_cast<double>(maxLength)));
}

std::string CheckBasisStep::Tips() const {
  return steps::DownloadTips(static_cast<int64_t>(Got()), static_cast<int64_t>(maxLength), downloadCount, maxCount);
}

void CheckBasisStep::Update() {
  // Before Start both counts are 0, so without the running test the step would be done before
  // checking anything. Once it runs, 0 of 0 does end it, as when no section has entries.
  if (running) _done = downloadCount >= maxCount;
}

void CheckBasisStep::Dispose() {
  for (auto& r : requests) {
    if (r) r->Dispose();
  }
  requests.clear();
}

void CheckBasisStep::Start() {
  if (running) return;
  running = true;
  CheckBasis();
}

void CheckBasisStep::CheckBasis() {
  const auto table = AssetsVersionControl::NetVersion;
  if (!table) return;
  CheckSec(table->FindSection(std::string_view("basis")), "basis", LocalSetting::ABSuffix);
  CheckSec(table->FindSection(std::string_view("txt")), "txt", ".txt");
  CheckSec(table->FindSection(std::string_view("zip")), "zip", ".zip");
}

// Each entry adds one to maxCount, but only one that is really requested adds its size to
// maxLength. With three entries of 100 bytes, one already on disk, maxCount is 3, downloadCount is
// 1 at once and maxLength is 200.
void CheckBasisStep::CheckSec(const KeyMap* section, const std::string& sec, const std::string& ex) {
  if (!section) return;
  for (const auto& [key, value] : *section) {
    const auto fields = steps::SplitFields(value.View());
    const std::string fileName = sec + "/" + std::string(fields[0]);
    // An entry without a size field counts as 0 bytes, and a negative size is raised to 0 below,
    // since the cast to unsigned would make it huge.
    const int32_t size = fields.size() >= 2 ? steps::ParseInt32(fields[1]) : 0;
    ++maxCount;
    auto request = Download(fileName, ex, [this] { ++downloadCount; });
    if (request) maxLength += static_cast<uint64_t>(std::max(size, 0));
  }
}

// Returns null when nothing has to be fetched. The callback then runs before the return, so the
// entry still counts as finished.
std::shared_ptr<RepeatRequest> CheckBasisStep::Download(const std::string& fileName, const std::string& ex,
                                                        std::function<void()> callback) {
  if (!AssetsVersionControl::ExsistBuildInValue(fileName)) {
    auto target = morvane::SafePath::Resolve(LocalSetting::AssetsPath, fileName + ex);
    if (!target) {
      // A name that would leave the asset folder is never fetched; the start-up goes on.
      engine::Log::Error("CheckBasisStep: refused the entry " + fileName + ex);
      // A refused entry is reported as finished too; otherwise downloadCount could never reach
      // maxCount and the step would not end.
      if (callback) callback();
      return nullptr;
    }
    std::error_code ec;
    if (!fs::exists(*target, ec)) {
      const std::string url = LocalSetting::bundleUrl + fileName + ex;
      engine::Log::Info("CheckBasisStep url : " + url);
      auto request = RepeatRequest::Send(
          {url, *target, 0, {}},
          [callback = std::move(callback)](engine::WebRequest&) {
            if (callback) callback();
          },
          [](engine::WebRequest& r) {
            LogRepeat(r);
            engine::Log::Info("CheckBasisStep url : " + r.url());
          });
      requests.push_back(request);
      return request;
    }
  }
  // Reached for built-in entries and files already on disk. The callback is still intact here, as
  // it is moved away only on the path that returns a request.
  if (callback) callback();
  return nullptr;
}
