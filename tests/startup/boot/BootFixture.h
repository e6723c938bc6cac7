#pragma once
// A clean start-up for each test: fresh engine, UI, settings and loaders; the app package and
// the persistent storage in a temporary folder; a content server on loopback; frames of 0.1 s.
// The screens' UI package is written as a bundle with the content tools.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "assets/bundles/ABManager.h"
#include "assets/version/AssetsVersion.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/device/AndroidBridge.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/UI.h"
#include "framework/core/MacroDefinition.h"
#include "framework/device/PlatformTool.h"
#include "framework/net/RepeatRequest.h"
#include "framework/settings/Language.h"
#include "framework/settings/LocalSetting.h"
#include "startup/loaders/ImageLoader.h"
#include "startup/loaders/LocalLoader.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tools/content/BundleWriter.h"

namespace boottest {

// The start screen and the login screen as the start-up code expects them.
inline constexpr const char* kScreens = R"json({
  "name": "appstart",
  "components": [
    { "name": "appstart", "width": 1280, "height": 720, "children": [
        { "name": "progressbar", "component": "bar", "y": 600 },
        { "name": "tips", "type": "richtext", "text": "see <a href=\"https://help.example\">help</a>" },
        { "name": "versionTxt", "type": "text", "fontSize": 18 },
        { "name": "bgImg", "type": "loader", "width": 1280, "height": 720 },
        { "name": "logo", "type": "loader", "width": 256, "height": 128 },
        { "name": "popup", "type": "component", "visible": false, "children": [
            { "name": "content", "type": "text" },
            { "name": "etermineBtn", "type": "button", "title": "yes" },
            { "name": "cancelBtn", "type": "button", "title": "no" } ] } ] },
    { "name": "review", "children": [ { "name": "tips", "type": "text", "text": "review build" } ] },
    { "name": "bar", "children": [
        { "name": "progerssBar", "type": "progressbar", "max": 100 },
        { "name": "tips", "type": "text" } ] },
    { "name": "login", "children": [
        { "name": "serverCb", "type": "combobox", "children": [ { "name": "title", "type": "text" } ] },
        { "name": "openidTxt", "type": "input" },
        { "name": "enterGameBtn", "type": "button", "title": "enter" },
        { "name": "offlineBtn", "type": "button", "title": "offline" } ] }
  ]
})json";

inline void ResetAll() {
  engine::Player::Reset();
  engine::Log::Reset();
  engine::Application::Reset();
  engine::ui::ResetAll();
  engine::AssetBundle::Reset();
  engine::AndroidRuntime::Reset();
  LocalSetting::Reset();
  Language::Reset();
  MacroDefinition::Reset();
  AppVersion::Reset();
  AssetsVersionControl::Reset();
  ABManager::Reset();
  PlatformTool::Reset();
  Game::ImageLoader::Reset();
  Game::LocalLoader::Reset();
  morvane::Framework::Http::RepeatRequest::ResetForTests();
}

class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0.1);
    auto& app = engine::Application::State();
    app.persistentDataPath = (dir.path() / "persistent").string();
    app.streamingAssetsPath = (dir.path() / "streaming").string();
    std::filesystem::create_directories(app.persistentDataPath);
    std::filesystem::create_directories(app.streamingAssetsPath);
  }
  void TearDown() override {
    engine::WebRequest::AbortAll();
    ResetAll();
    engine::Time::SetFixedFrameStep(0);
  }

  std::string Streaming() const { return engine::Application::StreamingAssetsPath(); }
  std::string Url(const std::string& path = "") const { return server.BaseUrl() + "/" + path; }

  // BaseSetting.ini in the app package: an [Option] section, then `sections` as written.
  void WriteSettings(const std::string& option, const std::string& sections) const {
    dir.Write("streaming/BaseSetting.ini", "[Option]\n" + option + "\n" + sections);
  }
  // A plain set-up: section "dev" of the content server, app version 1.0.0.
  void WriteDevSettings(const std::string& extraDev = "") const {
    WriteSettings("net=dev\nappVersion=1.0.0",
                  "[dev]\nAssetsUrl=" + Url("cdn/") + "\nVer=" + Url("version.json") + "\n" + extraDev +
                      "\n[test]\nAssetsUrl=" + Url("test/") + "\nVer=" + Url("test/version.json") + "\n");
  }
  void WriteLanguage(const std::string& checkTip = "checking") const {
    dir.Write("streaming/Lan.ini", "[region]\nlan=cn\ncn=zh\n[zh]\ncheckTip=" + checkTip + "\n");
  }

  // The screens' package as a bundle file (relative to the temporary folder).
  static morvane::tools::BundleWriter ScreensBundle(const std::string& name = "ui/appstart.ab",
                                                    const std::string& description = kScreens) {
    morvane::tools::BundleWriter w(name);
    w.AddText("ui/appstart/package.json", description);
    return w;
  }
  void WriteScreens(const std::string& rel = "streaming/res/ui/appstart.ab") const {
    ScreensBundle().Write(dir.path() / rel);
  }

  // Frames until the condition holds or the deadline passes (web requests finish on other
  // threads and report back through the frame loop).
  static bool FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      engine::Player::Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  morvane::test::TempDir dir;
  morvane::test::TempDir served;
  morvane::test::LoopbackServer server{served.path()};
};

}  // namespace boottest
