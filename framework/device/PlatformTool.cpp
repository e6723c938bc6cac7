/*
 * Answers device queries and forwards commands, with OnDevice deciding at each call whether
 * JavaTool is reached. Elsewhere the queries return constants, so callers need no platform test.
 * Only Initial and the two teardown paths touch the shared Instance pointer.
 */
#include "framework/device/PlatformTool.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "framework/data/NumberText.h"
#include "framework/device/JavaTool.h"

PlatformTool::~PlatformTool() {
  // The comparison matters when a second component has run Initial: destroying the older one must
  // not clear the newer Instance.
  if (Instance == this) Instance = nullptr;
}

void PlatformTool::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

bool PlatformTool::OnDevice() {
  return engine::Application::IsAndroid() && !engine::Application::IsEditor();
}

void PlatformTool::Initial() {
  // Set before the platform test and the bridge calls, so Instance exists on every platform and
  // even when opening the bridge raises.
  Instance = this;
  if (!OnDevice()) return;
  JavaTool::Initial();
  JavaTool::SendString("listeningSignal");
}

void PlatformTool::SendString(const std::string& cmd, const std::optional<std::string>& str) {
  if (OnDevice()) JavaTool::SendString(cmd, str);
}

void PlatformTool::SendJson(const std::string& cmd, const std::string& json) {
  if (OnDevice()) JavaTool::SendJson(cmd, json);
}

std::optional<std::vector<uint8_t>> PlatformTool::ReadFile(const std::string& path) {
  if (!OnDevice()) return std::nullopt;
  return JavaTool::ReadFile(path);
}

int32_t PlatformTool::GetCellType() {
  return OnDevice() ? JavaTool::FuncInt("GetCellType") : 0;
}

int32_t PlatformTool::GetSignalStrength() {
  return OnDevice() ? JavaTool::FuncInt("GetSignalStrenth") : 0;
}

int32_t PlatformTool::GetWifiStrength() {
  if (!OnDevice()) return 0;
  auto info = JavaTool::FuncString("GetWifiInfo");
  // Null and "" (a failed call) both count as no signal.
  if (!info || info->empty()) return 0;
  std::string_view first(*info);
  // Takes the text before the first bar: "-55|home" gives -55. Without a bar find returns npos and
  // the whole text is parsed; text that is no number gives 0.
  return morvane::Data::NumberOr<int32_t>(first.substr(0, first.find('|')), 0);
}

bool PlatformTool::IsEmulator() {
  return OnDevice() && JavaTool::FuncBool("isEmulator");
}

int32_t PlatformTool::UnpakFileAsync(const std::string& file, const std::string& folder) {
  // Off the device the answer is -2, while a bridge call that failed answers 0.
  return OnDevice() ? JavaTool::FuncInt("UnpackFile", {file, folder}) : kNoUnpack;
}

int32_t PlatformTool::UnpakFilesAsync(const std::string& srcFolder, const std::string& desFolder) {
  return OnDevice() ? JavaTool::FuncInt("UnpackFolder", {srcFolder, desFolder}) : kNoUnpack;
}

std::string PlatformTool::GetUnpackInfo() {
  return {};
}

bool PlatformTool::CheckAssets(const std::string& assetsName) {
  return OnDevice() && JavaTool::FuncBool("CheckAssets", {assetsName});
}

int64_t PlatformTool::GetFreeDisk() {
  return OnDevice() ? JavaTool::FuncLong("GetFreeDisk") : kDesktopFreeDisk;
}

void PlatformTool::OpenAppStore(const std::string& appid) {
  if (OnDevice()) return;
  if (!engine::Application::IsEditor() && !engine::Application::IsIOS()) return;
  // An empty id fails here because the loop below would never run for it; "12a" fails at its last
  // character.
  bool digits = !appid.empty() && appid.size() <= 20;
  for (char c : appid) digits = digits && c >= '0' && c <= '9';
  if (!digits) {
    // The quoted id is cut to 64 characters to keep the log line short.
    engine::Log::Error("OpenAppStore: app id must be digits only, got \"" + appid.substr(0, 64) + "\"");
    return;
  }
  engine::Application::OpenURL("itms-apps://itunes.apple.com/cn/app/id" + appid +
                               "?mt=8&action=write-review");
}
