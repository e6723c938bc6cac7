#pragma once
// A client of the hot-update content set: the set served from the loopback server, one start of
// the client (runtime, preloading, language switch) stepped frame by frame, and the checks of an
// up-to-date client.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "assets/bundles/ABManager.h"
#include "resources/materials/ShaderManager.h"
#include "assets/steps/DownloadStep.h"
#include "assets/version/AssetsVersion.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Package.h"
#include "startup/AppLanguageCtrl.h"
#include "startup/AppPreloading.h"
#include "startup/ZFRuntime.h"
#include "startup/lua/LuaFileLoader.h"
#include "tests/assets/steps/StepsFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepFrames.h"
#include "tests/support/TempDir.h"
#include "tools/content/HotUpdateContent.h"

namespace morvane::test {

class HotUpdateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteServer(served.path());
    savedRequeue = DownloadStep::RequeueTicks;
    DownloadStep::RequeueTicks = 1'000'000;  // a tenth of a second between rounds of a failed file
  }
  void TearDown() override {
    Forget();
    DownloadStep::RequeueTicks = savedRequeue;
  }

  // Everything a process holds in memory, gone; the disk stays.
  void Forget() {
    AppPreloading::ResetForTests();
    LuaFileLoader::ResetForTests();
    ZRender::ShaderManager::ResetForTests();
    ABManager::Reset();
    engine::ui::Package::Reset();
    ResetUpdateState();
    ZFRuntime::ResetForTests();
    engine::AssetBundle::Reset();
  }

  // A fresh process for the client in `client`, its framework runtime running.
  engine::GameObject* Boot(const TempDir& client) {
    Forget();
    UseClientFolders(client.path(), "", content.BaseSetting(server.BaseUrl() + "/"));
    LocalSetting::SetAssetsVersion(ParseAssetsVersion(content.VersionJson()));
    auto* boot = engine::GameObject::Create("boot");
    boot->AddComponent<ZFRuntime>();
    engine::Player::Frame();
    return boot;
  }

  // One start of the client in `client`: the runtime, preloading, the language switch.
  void RunClient(const TempDir& client) {
    auto* boot = Boot(client);

    auto& preloading = AppPreloading::Instance();
    preloading.Start();
    bool complete = false;
    ASSERT_TRUE(StepFramesUntil([&] { return complete = complete || preloading.Update(); }, std::chrono::seconds(60)));
    bool switched = false;
    boot->AddComponent<AppLanguageCtrl>()->SwitchLan([&] { switched = true; });
    ASSERT_TRUE(StepFramesUntil([&] { return switched; }));
    // The variant warm-up runs on the runtime object, frame by frame.
    ASSERT_TRUE(ZRender::ShaderManager::bundle);
    ASSERT_TRUE(StepFramesUntil([&] { return !ZRender::ShaderManager::bundle->all.has_value(); }));
  }

  // Every listed file whole at its entry path, and nothing half-written anywhere.
  void ExpectUpToDate(const TempDir& client) {
    for (const auto& f : content.ClientFiles()) {
      EXPECT_EQ(ReadFileBytes(std::filesystem::path(LocalSetting::AssetsPath) / f.path), std::string(f.bytes.begin(), f.bytes.end()))
          << f.path;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(client.path())) {
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
  }

  void ExpectLoaded() {
    auto& lua = LuaFileLoader::Instance();
    ASSERT_TRUE(lua.bundle);
    for (const auto& [name, text] : content.mainChunks) {
      auto chunk = lua.bundle->Find(name);
      ASSERT_TRUE(chunk) << name;
      EXPECT_EQ(chunk->view(), text);
    }
    for (const auto& [name, text] : content.templateChunks) {
      auto chunk = lua.bundle->Find(name);
      ASSERT_TRUE(chunk) << name;
      EXPECT_EQ(chunk->view(), text);
    }
    EXPECT_TRUE(ABManager::manifest);
    ASSERT_TRUE(ZRender::ShaderManager::basisShaders);
    ASSERT_TRUE(ZRender::ShaderManager::shaderList);
    EXPECT_TRUE(ZRender::ShaderManager::shaderList->FindA("game/lit"));
    EXPECT_EQ(engine::ui::Package::branch(), content.language);
    EXPECT_EQ(engine::ui::Package::strings().Get("login/login/title"), std::optional<std::string>("Welcome"));
    EXPECT_EQ(LocalSetting::GetInt("Package", "loadedIndex"), 0);  // files were fetched this start
  }

  morvane::tools::HotUpdateContent content = morvane::tools::HotUpdateContent::Demo();
  TempDir served;
  LoopbackServer server{served.path()};
  int64_t savedRequeue = 0;
};

}  // namespace morvane::test
