// Scripts add the shadow unit to an object, find it and switch it on and off.
#include "engine/core/GameObject.h"
#include "engine/lua/EngineTypes.h"
#include "engine/lua/LuaState.h"
#include "pipeline/Pipeline_lua.h"
#include "pipeline/ShadowUnitMono.h"

namespace Lumeth::Rendering {

void OpenShadowUnitMono(engine::lua::LuaState& state) {
  if (state.Binds<ShadowUnitMono>("Register")) return;  // opened already
  engine::lua::OpenEngineTypes(state);
  state.Class<ShadowUnitMono, engine::Behaviour>("Lumeth.Rendering.ShadowUnitMono")
      .Static("Add", [](engine::GameObject* go) { return go ? go->AddComponent<ShadowUnitMono>() : nullptr; })
      .Static("Get", [](engine::GameObject* go) { return go ? go->GetComponent<ShadowUnitMono>() : nullptr; })
      .Method("Register", &ShadowUnitMono::Register)
      .Method("UnRegister", &ShadowUnitMono::UnRegister);
}

}  // namespace Lumeth::Rendering
