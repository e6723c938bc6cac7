#pragma once
// Script bindings of the resources layer. Each binding file beside its classes opens one part;
// OpenResources opens them all.
#include "engine/lua/LuaState.h"

void OpenParticleSystemController(engine::lua::LuaState& state);  // particles/ParticleSystemController_lua.cpp
void OpenResources(engine::lua::LuaState& state);
