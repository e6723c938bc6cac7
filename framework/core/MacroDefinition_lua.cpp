// Every build switch is a plain static that scripts read and write.
#include "engine/lua/LuaState.h"
#include "framework/Framework_lua.h"
#include "framework/core/MacroDefinition.h"

namespace morvane::Framework {

// Hands the binder the address of each public static under the name scripts use. A switch added to
// the struct reaches scripts only once it has an entry here too, and Reset needs its default as
// well.
void OpenMacroDefinition(engine::lua::LuaState& state) {
  using M = MacroDefinition;
  // One property stands for the whole class, since the chain below registers them together; if
  // IsDebug is renamed or dropped, this probe has to change with it.
  if (state.Binds<M>("IsDebug")) return;  // opened already
  state.Class<M>("MacroDefinition")
      .StaticProperty("platform", &M::platform)
      .StaticProperty("IsDebug", &M::IsDebug)
      .StaticProperty("AllowCullThread", &M::AllowCullThread)
      .StaticProperty("AllowMultiThread", &M::AllowMultiThread)
      .StaticProperty("AllowAccessFile", &M::AllowAccessFile)
      .StaticProperty("UseVFS", &M::UseVFS)
      .StaticProperty("AllowSystemNet", &M::AllowSystemNet)
      .StaticProperty("IsEditor", &M::IsEditor)
      .StaticProperty("AllowTcp", &M::AllowTcp)
      .StaticProperty("LogType", &M::LogType)
      .StaticProperty("wxplatform", &M::wxplatform)
      .StaticProperty("LowMemory", &M::LowMemory)
      .StaticProperty("AllowGpuInstance", &M::AllowGpuInstance)
      .StaticProperty("QualityLevel", &M::QualityLevel)
      .StaticProperty("UISceneRolePoolNum", &M::UISceneRolePoolNum)
      .StaticProperty("PoolNum", &M::PoolNum)
      .StaticProperty("AllowCS", &M::AllowCS)
      .StaticProperty("isTest", &M::isTest)
      .StaticProperty("ShaderLevel", &M::ShaderLevel);
}

}  // namespace morvane::Framework
