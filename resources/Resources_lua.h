#pragma once
// Script bindings of the resources layer, opened per class; OpenResources opens them all.
namespace engine::lua {
class LuaState;
}

namespace morvane::Animation {
void OpenBaseClip(engine::lua::LuaState& state);
void OpenBakedAnimator(engine::lua::LuaState& state);
}  // namespace morvane::Animation

void OpenParticleSystemController(engine::lua::LuaState& state);  // particles/ParticleSystemController_lua.cpp

namespace morvane::Resources {
void OpenResources(engine::lua::LuaState& state);
}
