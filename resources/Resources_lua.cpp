#include "resources/Resources_lua.h"

void OpenResources(engine::lua::LuaState& state) { OpenParticleSystemController(state); }
