#pragma once
// Scripts reach the pipeline's settings asset: the one installed (`current`), its render scale
// and its cloud downsample power.
#include "engine/lua/LuaState.h"

namespace engine {

void OpenRenderPipelineAsset(lua::LuaState& state);

}  // namespace engine
