/*
 * Fills the empty entries of the ZFRuntime hook table with functions that forward to this
 * program's modules.
 */
#include "startup/boot/RuntimeWiring.h"

#include "assets/loaders/SceneAssets.h"
#include "engine/lua/LuaClient.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"
#include "startup/ZFRuntime.h"

namespace Boot {

void InstallRuntimeHooks() {
  using morvane::Framework::ZFBase;
  using morvane::Framework::Http::HttpManager;
  auto& hooks = ZFRuntime::Hooks();
  if (!hooks.addHttpManager) {
    // bundleUrl is read when the hook runs, not when it is installed, so the settings may be
    // loaded in between.
    hooks.addHttpManager = [] { ZFBase::AddModule<HttpManager>()->SetBaseAddress(LocalSetting::bundleUrl); };
  }
  if (!hooks.releaseHttpManager) {
    hooks.releaseHttpManager = [] {
      if (ZFBase::GetModule<HttpManager>()) ZFBase::ReleaseModule<HttpManager>();
    };
  }
  if (!hooks.unloadSceneCache) hooks.unloadSceneCache = [](int32_t inUse) { SceneAssets::UnloadCache(inUse); };
  if (!hooks.levelWasLoaded) {
    hooks.levelWasLoaded = [](int32_t level) {
      // Levels loaded before the script client exists are simply not reported.
      if (auto* client = engine::lua::LuaClient::Instance()) client->OnLevelLoaded(level);
    };
  }
  if (!hooks.isChannel) hooks.isChannel = [] { return LocalSetting::IsChannel; };
}

}  // namespace Boot
