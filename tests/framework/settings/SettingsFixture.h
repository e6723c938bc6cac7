#pragma once
// A clean settings world per test: engine paths in temporary folders, no loaded tables, the
// app's own tool class, and the framework switches at their defaults.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/device/AndroidBridge.h"
#include "engine/device/AppToolPlugin.h"
#include "framework/core/MacroDefinition.h"
#include "framework/data/FileBytes.h"
#include "framework/device/JavaTool.h"
#include "framework/io/FileEx.h"
#include "framework/settings/Language.h"
#include "framework/settings/LocalSetting.h"
#include "tests/support/TempDir.h"

namespace morvane::test {

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    engine::Application::State().persistentDataPath = persistent.str();
    engine::Application::State().streamingAssetsPath = stream.str();
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    LocalSetting::Reset();
    Language::Reset();
    MacroDefinition::Reset();
    VirtualSystem::FileEx::Reset();
    Framework::SetAtomicWriteHook({});
    JavaTool::Reset();
    engine::AndroidRuntime::Reset();
    engine::Application::Reset();
    engine::Log::Reset();
  }
  // A tool class whose "ReadFile" answers from `files` (null for names it does not hold).
  static void InstallPackage(std::function<engine::AndroidValue(const std::string&)> files) {
    auto plugin = std::make_shared<engine::AndroidPlugin>(engine::kAppToolClass);
    plugin->Define("ReadFile", [files](const engine::AndroidArgs& a) { return files(*a.at(0).AsString()); });
    engine::AndroidRuntime::Install(plugin);
  }
  static engine::AndroidValue Bytes(const std::string& text) {
    return engine::AndroidValue::Bytes(text.begin(), text.end());
  }
  std::string UserFile() const { return persistent.Read("androidsetting.ini"); }

  TempDir persistent;
  TempDir stream;
};

}  // namespace morvane::test
