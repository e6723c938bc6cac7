/*
 * Exposes the Java bridge to scripts, opening the engine types first because the class is
 * registered with engine::Behaviour as its base; Instance can be read and assigned through the
 * static accessors.
 */
#include "engine/lua/EngineTypes.h"
#include "startup/SDKTool.h"
#include "startup/Startup_lua.h"

namespace Game {

void OpenSDKTool(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  state.Class<SDKTool, engine::Behaviour>("Game.SDKTool")
      .Method("CallToSDK", &SDKTool::CallToSDK)
      .Method("ReceiveFromSDK", &SDKTool::ReceiveFromSDK)
      .Static("RestartApp", &SDKTool::RestartApp)
      .StaticProperty(
          "Instance", [] { return SDKTool::Instance(); }, [](SDKTool* instance) { SDKTool::SetInstance(instance); })
      .Property("callback", &SDKTool::callback);
}

}  // namespace Game
