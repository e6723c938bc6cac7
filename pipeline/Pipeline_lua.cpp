#include "pipeline/Pipeline_lua.h"

namespace Lumeth::Rendering {

void OpenPipeline(engine::lua::LuaState& state) { OpenShadowUnitMono(state); }

}  // namespace Lumeth::Rendering
