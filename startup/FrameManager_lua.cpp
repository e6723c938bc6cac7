// Scripts find the frame-statistics module by its type name through the module host, set its
// StateChanged function, write its frame cap and read its statistics. The module may be freed
// last by the module host's sub-thread, so the script function is released on the main thread.
#include "engine/lua/LuaState.h"
#include "engine/lua/ScriptCallback.h"
#include "startup/FrameManager.h"
#include "startup/StartupLua.h"

void BindFrameManagerLua(engine::lua::LuaState& state) {
  using engine::lua::LuaFunction;
  using morvane::Framework::FrameManager;
  state.Class<FrameManager, morvane::Framework::ZFBase>("morvane.Framework.FrameManager")
      .Property("StateChanged", [](const FrameManager& m) { return m.StateChanged; },
                [](FrameManager& m, LuaFunction fn) {
                  if (!fn) {
                    m.StateChanged = nullptr;
                    return;
                  }
                  auto held = engine::lua::ReleasedOnMainThread(std::move(fn));
                  m.StateChanged = [held](FrameManager& module) { held->Invoke(&module); };
                })
      .Property("maxNumFrames",
                [](const FrameManager&) -> int64_t { throw engine::lua::LuaError("maxNumFrames can only be set"); },
                &FrameManager::SetMaxNumFrames)
      .ReadOnly("AllowDynamicResolution", &FrameManager::AllowDynamicResolution)
      .ReadOnly("CurrentFPS", &FrameManager::CurrentFPS)
      .ReadOnly("AverageFPS", &FrameManager::AverageFPS)
      .ReadOnly("AverageGpuFPS", &FrameManager::AverageGpuFPS)
      .ReadOnly("AverageCpuFrameTime", &FrameManager::AverageCpuFrameTime)
      .ReadOnly("AverageGpuFrameTime", &FrameManager::AverageGpuFrameTime);
}
