// Every member of the SDK bridge is reachable from scripts. The callback is called for its
// effect: a script error in it is logged and the message is done with.
#include "engine/lua/LuaState.h"
#include "startup/SDKTool.h"
#include "startup/StartupLua.h"

void BindSDKToolLua(engine::lua::LuaState& state) {
  using Game::SDKTool;
  using engine::lua::LuaFunction;
  state.Class<SDKTool>("Game.SDKTool")
      .StaticProperty("Instance", [] { return SDKTool::Instance(); }, [](SDKTool* tool) { SDKTool::SetInstance(tool); })
      .Property("callback", [](const SDKTool& tool) { return tool.callback; },
                [](SDKTool& tool, LuaFunction fn) {
                  if (fn)
                    tool.callback = [fn = std::move(fn)](const std::string& param) { fn.Invoke(param); };
                  else
                    tool.callback = nullptr;
                })
      .Method("CallToSDK", &SDKTool::CallToSDK)
      .Method("ReceiveFromSDK", &SDKTool::ReceiveFromSDK)
      .Static("RestartApp", &SDKTool::RestartApp);
}
