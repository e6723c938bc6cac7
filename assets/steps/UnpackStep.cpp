/*
 * Drives the plug-in's unpacking of the asset pack and takes over its results. Reset either marks
 * the step done or prepares the folder and sends the request; Update then polls on a timer,
 * repeating the request while space is short and otherwise reading the progress. Finish copies the
 * list files, adopts the version and records that the unpack is over. Progress and Tips only read
 * the state these leave behind.
 */
#include "assets/steps/UnpackStep.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "assets/steps/StepText.h"
#include "assets/version/AssetsVersion.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/device/JavaTool.h"
#include "framework/settings/LocalSetting.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kNoRoom = -2;

// Copies one file over another in one step: the copy goes to a temporary file first.
void CopyWhole(const fs::path& from, const fs::path& to) {
  // The temporary file sits beside the target, so the rename stays on one file system, and a copy
  // that breaks off leaves the old target untouched. Failures throw; Finish catches them for each
  // file.
  fs::path tmp = to;
  tmp += ".tmp";
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing);
  fs::rename(tmp, to);
}

}  // namespace

float UnpackStep::Progress() const {
  if (engine::Application::IsAndroid() && unpacking && _len != 0)
    return static_cast<float>(static_cast<double>(_pos) / static_cast<double>(_len));
  return 0.0f;
}

std::string UnpackStep::Tips() const {
  if (!engine::Application::IsAndroid() || !unpacking) return "";
  if (unpackState == kNoRoom) return steps::LanguageText("nodisk");
  if (_len == 0) return "";
  // Whole percent, rounded down: 50 of 200 gives 25%, and 199 of 200 gives 99%.
  return steps::LanguageText("unpack") + std::to_string(_pos * 100 / _len) + "%";
}

void UnpackStep::Reset() {
  // Off Android, or once Finish has stored the setting, there is nothing to unpack and the step is
  // done at once.
  if (!engine::Application::IsAndroid() || LocalSetting::GetInt("aab", "abpack") != 0) {
    _done = true;
    return;
  }
  folder = engine::Application::PersistentDataPath() + "/android";
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The folder must be set by now, since the request passes it to the plug-in.
  RequestUnpack();
  unpacking = true;
}

void UnpackStep::RequestUnpack() {
  unpackState = JavaTool::FuncInt("UnpackFolder", {engine::AndroidValue("abpack"), engine::AndroidValue(folder)});
}

void UnpackStep::Update() {
  if (_done) return;
  time += engine::Time::deltaTime();
  if (time <= PollSeconds) return;
  if (engine::Application::IsAndroid() && unpacking) {
    // Asks again at each poll, so the unpack can start once the player has freed space; no
    // progress is read until the answer changes.
    if (unpackState == kNoRoom) {
      RequestUnpack();
    } else {
      auto info = JavaTool::FuncString("GetUnpackInfo");
      if (!info || *info == "done") {
        Finish();
      } else {
        const auto fields = steps::SplitFields(*info);
        // An answer with fewer than two fields keeps the previous figures; "300,1200" sets
        // position 300 of 1200.
        if (fields.size() >= 2) {
          _pos = steps::ParseInt64(fields[0]);
          _len = steps::ParseInt64(fields[1]);
        }
      }
    }
  }
  // Subtracting instead of zeroing carries the surplus over: a poll at 0.25 s leaves 0.05 s
  // towards the next.
  time -= PollSeconds;
}

void UnpackStep::Finish() {
  unpacking = false;
  _done = true;
  std::error_code ec;
  // The pack's list files, from the asset folder itself (not its subfolders).
  if (fs::is_directory(LocalSetting::AssetsPath, ec)) {
    fs::create_directories(LocalSetting::RecordPath, ec);
    for (const auto& entry : fs::directory_iterator(LocalSetting::AssetsPath, ec)) {
      std::error_code e2;
      // is_regular_file follows links, so symbolic links need a test of their own to be left out.
      if (entry.is_symlink(e2) || !entry.is_regular_file(e2) || entry.path().extension() != ".ini") continue;
      try {
        CopyWhole(entry.path(), fs::path(LocalSetting::RecordPath) / entry.path().filename());
      } catch (const std::exception& e) {
        // One file that cannot be copied is logged and the loop goes on with the others.
        engine::Log::Error("UnpackStep: " + std::string(e.what()));
      }
    }
  }
  const fs::path versionFile = fs::path(LocalSetting::AssetsPath) / "version.json";
  if (fs::is_regular_file(versionFile, ec)) {
    std::ifstream in(versionFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The reader keeps only a version that stays a plain name in the record folder.
    auto doc = ParseAssetsVersion(text.str());
    const std::string version = doc ? doc->assversion : std::string();
    // With no readable document, or a version that was dropped, the current version and its
    // setting stay as they are.
    if (!version.empty()) {
      LocalSetting::SetString("assets", "version", version);
      if (!LocalSetting::version) LocalSetting::version = std::make_shared<AssetsVersion>();
      LocalSetting::version->assversion = version;
    }
  }
  // Written last, so a run cut off before this point goes through the unpack again.
  LocalSetting::SetInt("aab", "abpack", 1);
}
