/*
 * Opens the engine's pipeline asset bindings, then this layer's, on one state.
 */
#include "pipeline/Pipeline_lua.h"

#include "engine/srp/RenderPipelineAsset_lua.h"

namespace Lumeth::Rendering {

void OpenPipeline(engine::lua::LuaState& state) {
  engine::OpenRenderPipelineAsset(state);
  OpenShadowUnitMono(state);
}

}  // namespace Lumeth::Rendering
