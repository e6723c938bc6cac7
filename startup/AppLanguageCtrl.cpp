/*
 * Loads the string table of the language saved in the settings and makes it the active one.
 * SwitchLan picks the source: outside the editor, a copy on disk named by the asset list or else a
 * download, and in the editor an XML file from the project's assets. The text goes through Apply,
 * and the caller's callback then runs whether or not the table was accepted. A download finishes
 * later, so SwitchLan can return before the callback has run.
 */
#include "startup/AppLanguageCtrl.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/ui/Package.h"
#include "framework/data/FileBytes.h"
#include "framework/settings/LocalSetting.h"

using morvane::Framework::Http::RepeatRequest;

// The branch changes only after the table has been parsed, so a broken file leaves the previous
// branch in place and returns false.
bool AppLanguageCtrl::Apply(std::string_view xml, const std::string& lan) {
  try {
    engine::ui::Package::SetStringsSource(xml);
  } catch (const std::exception& e) {
    engine::Log::Error("AppLanguageCtrl: the language file of \"" + lan + "\" is not a string table (" + e.what() +
                       "); the built-in texts stay");
    return false;
  }
  engine::ui::Package::SetBranch(lan);
  return true;
}

void AppLanguageCtrl::SwitchLan(std::function<void()> callback) {
  const std::string lan = LocalSetting::GetString(LocalSetting::NetScetion, "Lan").value_or(std::string());
  engine::Log::Info("[Lan] " + lan);
  // Wraps the callback so that each path can finish the same way, including when the caller passed
  // none.
  auto done = [callback = std::move(callback)] {
    if (callback) callback();
  };
  // With no language saved there is nothing to load, and startup goes on with the built-in texts.
  if (lan.empty()) {
    done();
    return;
  }
  const std::string name = std::string(FilePrefix) + lan;
  if (!engine::Application::IsEditor()) {
    const std::string fileName = AssetsVersionControl::GetRealName("txt/" + name);
    if (fileName.empty()) {
      // Asking the server for a file the list does not name would never end.
      engine::Log::Error("AppLanguageCtrl: the asset list has no txt/" + name + "; the built-in texts stay");
      done();
      return;
    }
    // The basis step keeps every "txt" entry under the asset folder; a copy of this very file
    // (its name changes with its content) is used as it stands.
    const std::string local = AssetsVersionControl::GetNewAssetsPath("txt", name, ".txt");
    // Stays empty when there is no local path, the file yields no content or reading throws; each
    // of these leads to the download below.
    std::optional<std::string> text;
    try {
      if (!local.empty()) text = morvane::Framework::ReadFileBytes(local);
    } catch (const std::exception& e) {
      engine::Log::Warning("AppLanguageCtrl: " + std::string(e.what()));
    }
    if (text) {
      engine::Log::Info("AppLanguageCtrl local : " + local);
      Apply(*text, lan);
      done();
      return;
    }
    // Both values are captured by copy because SwitchLan has returned by the time the body
    // arrives. A failed attempt only writes a log line, so done waits for a success.
    Download(fileName, [lan, done](const std::string& body) {
      Apply(body, lan);
      done();
    });
    return;
  }
  // In the editor these two values load no file and go straight to the callback.
  if (lan != "none" && lan != "zh") {
    const std::filesystem::path path = std::filesystem::path("Assets/Arts/txt") / (name + ".xml");
    try {
      if (auto text = morvane::Framework::ReadFileBytes(path)) {
        Apply(*text, lan);
      } else {
        engine::Log::Error("AppLanguageCtrl: no " + path.string());
      }
    } catch (const std::exception& e) {
      engine::Log::Error("AppLanguageCtrl: " + std::string(e.what()));
    }
  }
  done();
}

// Builds the address from the bundle root, the real name from the asset list and ".txt". The
// request is also kept in request_, where a later call replaces it.
std::shared_ptr<RepeatRequest> AppLanguageCtrl::Download(const std::string& fileName,
                                                         std::function<void(const std::string&)> callback) {
  const std::string url = LocalSetting::bundleUrl + fileName + ".txt";
  engine::Log::Info("AppLanguageCtrl url : " + url);
  request_ = RepeatRequest::Send(
      {url, {}, TimeoutSeconds, "language file"},
      [url, callback = std::move(callback)](engine::WebRequest& request) {
        engine::Log::Info("AppLanguageCtrl load success : " + url);
        if (callback) callback(request.text());
      },
      [url](engine::WebRequest&) { engine::Log::Info("AppLanguageCtrl load fail : " + url); });
  return request_;
}
