#pragma once
// The update steps that bring the net assets list and the files the start-up itself needs:
// CheckAssetsStep makes sure the list of the current asset version is in the record folder
// (fetching it when the copy is missing or of the wrong length) and loads it; CheckBasisStep
// then fetches the entries of the sections "basis", "txt" and "zip". Both repeat a failed
// request at once until it succeeds, and write each file through a temporary file that replaces
// the target in one rename once it is whole. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/steps/AssetsAction.h"
#include "framework/ini/FastIni.h"
#include "framework/net/HttpDownloader.h"
#include "framework/net/RepeatRequest.h"

class CheckAssetsStep : public AssetsAction {
 public:
  enum class CheckState : int32_t { None = 0, GetVersion = 1, GetAssetsRecord = 2, DownloadApk = 3 };

  bool start = false;
  std::string baseUrl;
  std::shared_ptr<morvane::Framework::Http::HttpDownloader> apkDownload;  // never set
  std::shared_ptr<morvane::Framework::Http::HttpDownloader> http1;        // never set
  CheckState state = CheckState::None;
  int32_t assCount = 0;

  float Progress() const override;
  std::string Tips() const override;
  void Reset() override;
  void Update() override;

  void DownloadAssetsList();
  std::shared_ptr<morvane::Framework::Http::RepeatRequest> Download(const std::string& url, const std::string& filePath,
                                                                     std::function<void()> callback);

 protected:
  std::string TypeName() const override { return "CheckAssetsStep"; }

 private:
  std::vector<std::shared_ptr<morvane::Framework::Http::RepeatRequest>> requests_;
};

class CheckBasisStep : public AssetsAction {
 public:
  using KeyMap = morvane::Framework::FastIni::KeyMap;

  int32_t maxCount = 0;
  int32_t downloadCount = 0;
  uint64_t maxLength = 0;
  bool running = false;
  std::vector<std::shared_ptr<morvane::Framework::Http::RepeatRequest>> requests;

  float Progress() const override;
  std::string Tips() const override;
  void Update() override;
  void Dispose() override;

  // Called by the preloader while this is the current step; the step never starts itself.
  void Start();
  void CheckBasis();
  void CheckSec(const KeyMap* section, const std::string& sec, const std::string& ex);
  std::shared_ptr<morvane::Framework::Http::RepeatRequest> Download(const std::string& fileName, const std::string& ex,
                                                                     std::function<void()> callback);

 protected:
  std::string TypeName() const override { return "CheckBasisStep"; }

 private:
  uint64_t Got() const;
};
