#pragma once
// The script-facing loaders over real bundles: a content folder written with the content
// tools into the download folder, the bundle manager wired to it, and a Lua state with the
// loaders bound, so tests call them the way the scripts do and read the answers back.
#include <gtest/gtest.h>

#include <string>

#include "assets/loaders/AssetsLoader.h"
#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "engine/lua/LuaState.h"
#include "engine/ui/UI.h"
#include "startup/Startup_lua.h"
#include "startup/loaders/AudioLoader.h"
#include "startup/loaders/ImageLoader.h"
#include "startup/loaders/LocalLoader.h"
#include "startup/loaders/SingleAssetLoader.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tools/content/MediaWriter.h"

namespace loadertest {

class LoaderTest : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    ResetLoaders();
    engine::ui::Config::SetLoaderExtension<Game::ImageLoader>();
    lua = std::make_unique<engine::lua::LuaState>();
    Game::OpenLoaders(*lua);
  }
  void TearDown() override {
    lua.reset();
    ResetLoaders();
    BundleTest::TearDown();
  }
  static void ResetLoaders() {
    Game::ImageLoader::Reset();
    Game::LocalLoader::Reset();
    Game::SingleAssetLoader::Reset();
    Game::AudioLoader::Reset();
    Game::UILoader::Reset();
    PrefabLoader::Reset();
    SceneAssets::Reset();
    AssetsLoader::Reset();
    engine::ui::ResetAll();
  }

  // Every bundle of `content` in the download folder, listed.
  void PublishLocal() {
    for (const auto& k : content.Keys()) PutLocal(k);
    Publish();
  }
  void AddTexture(const std::string& key, int w = 2, int h = 2) {
    morvane::tools::BundleWriter b;
    std::vector<uint8_t> px(static_cast<std::size_t>(w * h * 4), 128);
    b.AddTexture("assets/" + key + ".png", w, h, px);
    content.AddBundle(key, b);
  }
  void AddSound(const std::string& key) {
    const float samples[] = {0.0f, 0.5f, -0.5f, 0.25f};
    morvane::tools::BundleWriter b;
    b.AddAudioClip("assets/" + key + ".wav", morvane::tools::WavPcm16(samples, 1, 8000));
    content.AddBundle(key, b);
  }

  void Run(const std::string& code) { ASSERT_TRUE(lua->DoString(code, "test")) << code; }
  template <class T>
  T Global(const std::string& name) {
    return lua->Globals().Get<T>(name);
  }
  // Frames until the Lua expression is true.
  bool UntilLua(const std::string& expression) {
    return FramesUntil([&] {
      lua->Run("__until = (" + expression + ") and true or false");
      return Global<bool>("__until");
    });
  }

  std::unique_ptr<engine::lua::LuaState> lua;
};

}  // namespace loadertest
