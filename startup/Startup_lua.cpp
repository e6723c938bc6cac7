#include "startup/Startup_lua.h"

#include "assets/Assets_lua.h"
#include "engine/lua/EngineTypes.h"
#include "engine/lua/LuaClient.h"
#include "framework/Framework_lua.h"
#include "resources/Resources_lua.h"
#include "toolkit/Toolkit_lua.h"
#include "world/World_lua.h"

void OpenScriptBindings(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  morvane::Framework::OpenFramework(state);
  OpenAssets(state);
  morvane::Resources::OpenResources(state);
  ZRender::OpenWorld(state);
  Game::OpenToolkitLists(state);
  morvane::Framework::OpenFrameManager(state);
  Game::OpenSDKTool(state);
  Game::OpenLoaders(state);
  OpenAppStartUIControl(state);
}

int InstallScriptBindings() {
  static int installed = 0;
  if (installed) engine::lua::LuaClient::RemoveOpener(installed);
  installed = engine::lua::LuaClient::AddOpener(&OpenScriptBindings);
  return installed;
}
