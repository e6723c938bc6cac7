#pragma once
// Script bindings of the pipeline layer, each opened per class; OpenPipeline opens them all.
#include "engine/lua/LuaState.h"

namespace Lumeth::Rendering {

void OpenShadowUnitMono(engine::lua::LuaState& state);
void OpenPipeline(engine::lua::LuaState& state);

}  // namespace Lumeth::Rendering
