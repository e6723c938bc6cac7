/*
 * Registers the bindings of all layers in a Lua state, framework first, and installs that
 * registration as one client opener.
 */
#include "startup/StartupLua.h"

#include "assets/AssetsLua.h"
#include "engine/lua/LuaClient.h"
#include "framework/FrameworkLua.h"

void RegisterStartupLua(engine::lua::LuaState& state) {
  BindSDKToolLua(state);
  BindFrameManagerLua(state);
}

void RegisterAllLua(engine::lua::LuaState& state) {
  morvane::Framework::RegisterFrameworkLua(state);
  RegisterAssetsLua(state);
  RegisterStartupLua(state);
}

int InstallScriptBindings() {
  static int installed = 0;
  // Zero means nothing is installed yet.
  if (installed) engine::lua::LuaClient::RemoveOpener(installed);
  installed = engine::lua::LuaClient::AddOpener(&RegisterAllLua);
  return installed;
}
