#pragma once
// Script bindings of the world layer, each opened per class; OpenWorld opens them all.
#include "engine/lua/LuaState.h"

namespace ZRender {

void OpenZSceneMgr(engine::lua::LuaState& state);
void OpenZRenderModule(engine::lua::LuaState& state);
void OpenCustomRender(engine::lua::LuaState& state);
void OpenBoneMeshRender(engine::lua::LuaState& state);
void OpenWorld(engine::lua::LuaState& state);

}  // namespace ZRender
