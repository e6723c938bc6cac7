#pragma once
// The engine's content classes that loaders hand to scripts (asset bundles, textures, text
// assets, sound clips) and the UI's image loader and textures, bound under "engine." beside the
// basic engine types, which are opened first. A state that has them already is left as it is.
#include "engine/lua/LuaState.h"

namespace engine::lua {

void OpenContentTypes(LuaState& state);

}  // namespace engine::lua
