/*
 * Registers the resources layer's script bindings on one Lua state: the engine and content types
 * first, then the layer's own classes.
 */
#include "resources/Resources_lua.h"

#include "engine/lua/ContentTypes.h"
#include "engine/lua/EngineTypes.h"
#include "engine/lua/LuaState.h"

namespace morvane::Resources {

void OpenResources(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  engine::lua::OpenContentTypes(state);
  Animation::OpenBaseClip(state);
  Animation::OpenBakedAnimator(state);
  OpenParticleSystemController(state);
}

}  // namespace morvane::Resources
