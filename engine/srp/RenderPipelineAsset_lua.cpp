/*
 * Binds the installed pipeline asset and two of its settings to a Lua state, at most once per
 * state.
 */
#include "engine/srp/RenderPipelineAsset_lua.h"

#include "engine/lua/EngineTypes.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineAsset.h"

namespace engine {

void OpenRenderPipelineAsset(lua::LuaState& state) {
  lua::OpenEngineTypes(state);
  // Tests the property bound last, so a hit means the whole class below is there.
  if (state.Binds<RenderPipelineAsset>("cloudDownsamplePower")) return;  // opened already
  state.Class<RenderPipelineAsset, Object>("engine.RenderPipelineAsset")
      .StaticProperty("current", [] { return RenderPipeline::asset(); })
      .Property("renderScale", &RenderPipelineAsset::renderScale)
      .Property("cloudDownsamplePower", &RenderPipelineAsset::cloudDownsamplePower);
}

}  // namespace engine
