#pragma once
// The client folders and settings the update-step tests run in: a persistent folder and an app
// package folder under a temporary root, the settings read from the package's defaults, the
// asset and record folders made by the settings, and every process-wide table of the update
// emptied before and after.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "assets/steps/AssetsAction.h"
#include "assets/version/AssetsManager.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/device/AndroidBridge.h"
#include "framework/core/ZFBase.h"
#include "framework/device/JavaTool.h"
#include "framework/io/FileEx.h"
#include "framework/net/HttpManager.h"
#include "framework/net/RepeatRequest.h"
#include "framework/settings/Language.h"
#include "framework/settings/LocalSetting.h"
#include "tests/support/TempDir.h"

namespace morvane::test {

// The language texts the steps' tips read.
inline constexpr const char* kTestLanguageTable =
    "[region]\nlan=def\ndef=en\n[en]\ndownloading=DL:\nintegrity=Checking files\ngetrecord=Getting the list\n"
    "unpack=Unpack:\nnodisk=No room\nchecking=Checking\n";

inline void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void ResetUpdateState() {
  // The download manager's workers are joined before the module list is forgotten.
  if (morvane::Framework::ZFBase::GetModule<morvane::Framework::Http::HttpManager>())
    morvane::Framework::ZFBase::ReleaseModule<morvane::Framework::Http::HttpManager>();
  AssetsAction::RemovAll();
  AssetsAction::ResetForTests();
  AssetsVersionControl::Reset();
  AssetsManager::Reset();
  morvane::Framework::ZFBase::ResetForTests();
  morvane::VirtualSystem::FileEx::Reset();
  morvane::Framework::Http::RepeatRequest::ResetForTests();
  LocalSetting::Reset();
  Language::Reset();
  JavaTool::Reset();
  engine::AndroidRuntime::Reset();
  engine::Player::Reset();
  engine::Application::Reset();
  engine::Log::Reset();
}

// Folders under root ("persistent" and "package"), the package's defaults `baseSetting` (with
// the language table), the settings loaded and the bundle server's address set.
inline void UseClientFolders(const std::filesystem::path& root, const std::string& bundleUrl,
                             const std::string& baseSetting = "[Option]\nnet=test\n[test]\nLan=en\n") {
  auto& app = engine::Application::State();
  app.persistentDataPath = (root / "persistent").string();
  app.streamingAssetsPath = (root / "package").string();
  std::filesystem::create_directories(app.persistentDataPath);
  std::filesystem::create_directories(app.streamingAssetsPath);
  WriteWholeFile(root / "package/BaseSetting.ini", baseSetting);
  WriteWholeFile(root / "package/Lan.ini", kTestLanguageTable);
  LocalSetting::Initial();
  if (!bundleUrl.empty()) LocalSetting::bundleUrl = bundleUrl;
  Language::Initial();
  Language::SetDefLanguage();
}

// The version document the steps read.
inline void UseAssetsVersion(const std::string& assversion, const std::string& firstpack = "0", int inisize = 0) {
  auto v = std::make_shared<AssetsVersion>();
  v->assversion = assversion;
  v->firstpack = firstpack;
  v->inisize = inisize;
  LocalSetting::SetAssetsVersion(v);
}

// One frame of what the framework runtime ticks: the player loop, the module host (the download
// manager hands records out and back there) and the update steps.
inline void UpdateFrame() {
  engine::Player::Frame();
  morvane::Framework::ZFBase::UpdateAll(0.016f);
  AssetsAction::UpdateState();
  morvane::Framework::ZFBase::LateUpdateAll();
}

// Frames until cond holds or the deadline passes.
template <class Cond>
bool UpdateUntil(Cond&& cond, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    UpdateFrame();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The download manager, registered as the runtime registers it, on the bundle server's address.
inline std::shared_ptr<morvane::Framework::Http::HttpManager> AddDownloadManager() {
  auto manager = morvane::Framework::ZFBase::AddModule<morvane::Framework::Http::HttpManager>();
  manager->SetBaseAddress(LocalSetting::bundleUrl);
  return manager;
}

}  // namespace morvane::test
