/*
 * Opens the script bindings of every layer in one fixed order and installs that sequence as a
 * client opener. The engine types and the framework come first, since later classes name theirs as
 * bases, as FrameManager does with ZFBase.
 */
#include "startup/Startup_lua.h"

#include <stdexcept>

#include "assets/Assets_lua.h"
#include "engine/lua/EngineTypes.h"
#include "engine/lua/LuaClient.h"
#include "framework/Framework_lua.h"
#include "pipeline/Pipeline_lua.h"
#include "resources/Resources_lua.h"
#include "startup/ZFRuntime.h"
#include "toolkit/LogUtils.h"
#include "toolkit/Toolkit_lua.h"
#include "world/World_lua.h"

void OpenScriptBindings(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  morvane::Framework::OpenFramework(state);
  OpenAssets(state);
  morvane::Resources::OpenResources(state);
  ZRender::OpenWorld(state);
  Lumeth::Rendering::OpenPipeline(state);
  Game::OpenToolkitLists(state);
  Game::OpenToolkitHelpers(state);
  morvane::Framework::OpenFrameManager(state);
  Game::OpenSDKTool(state);
  Game::OpenLoaders(state);
  OpenAppStartUIControl(state);
}

int InstallScriptBindings() {
  // The toolkit sits below the runtime, so its debug switch reaches the runtime through a hook.
  Game::LogUtils::SetStartDebugHook([] {
    // Looked up at each call, so the hook may be set before a runtime exists; calling it without
    // one throws.
    ZFRuntime* runtime = ZFRuntime::Instance();
    if (!runtime) throw std::runtime_error("LogUtils.StartDebug: there is no framework runtime");
    runtime->StartDebug();
  });
  static int installed = 0;
  // The id survives between calls; zero means there is no earlier opener to remove.
  if (installed) engine::lua::LuaClient::RemoveOpener(installed);
  installed = engine::lua::LuaClient::AddOpener(&OpenScriptBindings);
  return installed;
}
