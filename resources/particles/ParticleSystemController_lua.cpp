// The members of the particle controller that scripts reach.
#include "engine/lua/EngineTypes.h"
#include "engine/lua/LuaState.h"
#include "resources/Resources_lua.h"
#include "resources/particles/ParticleSystemController.h"

// Binds the controller class and its preset enum into a Lua state. The engine types are opened
// first because the class is declared with engine::Behaviour as its base.
void OpenParticleSystemController(engine::lua::LuaState& state) {
  // The SetPriority binding serves as the mark that this state has been through here.
  if (state.Binds<ParticleSystemController>("SetPriority")) return;  // opened already
  engine::lua::OpenEngineTypes(state);
  // Registered as plain integers, the same form in which PriorityPreset and CurrentPreset return
  // the preset, so scripts can compare them directly.
  state.Enum("ParticlePriorityPreset", {{"ForceUpdate", static_cast<int>(ParticlePriorityPreset::ForceUpdate)},
                                        {"High", static_cast<int>(ParticlePriorityPreset::High)},
                                        {"Normal", static_cast<int>(ParticlePriorityPreset::Normal)}});
  // Scripts can assign only TimeScale; the preset changes through SetPriority. A script calling
  // OnDestroy takes the effect off the manager's list.
  state.Class<ParticleSystemController, engine::Behaviour>("ParticleSystemController")
      .Method("SetPriority", &ParticleSystemController::SetPriority)
      .Method("Simulate", &ParticleSystemController::Simulate)
      .Method("OnDestroy", [](ParticleSystemController& c) { c.OnDestroy(); })
      .Property("TimeScale", &ParticleSystemController::TimeScale)
      .ReadOnly("CalculatedPriority", [](ParticleSystemController& c) { return c.CalculatedPriority; })
      .ReadOnly("PriorityPreset", [](ParticleSystemController& c) { return static_cast<int>(c.PriorityPreset()); })
      .ReadOnly("CurrentPreset", [](ParticleSystemController& c) { return static_cast<int>(c.CurrentPreset()); })
      .ReadOnly("RequiredSimulationTime", [](ParticleSystemController& c) { return c.RequiredSimulationTime(); });
}
