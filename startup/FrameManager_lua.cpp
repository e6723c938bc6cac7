#include "engine/lua/ScriptCallback.h"
#include "framework/Framework_lua.h"
#include "startup/FrameManager.h"
#include "startup/Startup_lua.h"

namespace morvane::Framework {

using engine::lua::LuaFunction;

void OpenFrameManager(engine::lua::LuaState& state) {
  // Scripts reach the module through the module host.
  OpenZFBase(state);
  if (state.Binds<FrameManager>("StateChanged")) return;  // opened already
  state.Class<FrameManager, ZFBase>("morvane.Framework.FrameManager")
      .Property(
          "StateChanged", [](FrameManager& m) { return m.StateChanged; },
          [](FrameManager& m, LuaFunction fn) {
            if (!fn) {
              m.StateChanged = nullptr;
              return;
            }
            // An error of the script reaches the module host, which logs it and goes on. The
            // module host's sub-thread may free the module last: the function is released on
            // the main thread.
            auto held = engine::lua::ReleasedOnMainThread(std::move(fn));
            m.StateChanged = [held](FrameManager& self) { held->Call<void>(&self); };
          })
      .ReadOnly("CurrentFPS", &FrameManager::CurrentFPS)
      .ReadOnly("AverageFPS", &FrameManager::AverageFPS)
      .ReadOnly("AverageGpuFPS", &FrameManager::AverageGpuFPS)
      .ReadOnly("AverageCpuFrameTime", &FrameManager::AverageCpuFrameTime)
      .ReadOnly("AverageGpuFrameTime", &FrameManager::AverageGpuFrameTime)
      .Property("StatisticsPerTime", &FrameManager::StatisticsPerTime)
      .Property("maxNumFrames", &FrameManager::MaxNumFrames, &FrameManager::SetMaxNumFrames)
      .ReadOnly("AllowDynamicResolution", &FrameManager::AllowDynamicResolution);
}

}  // namespace morvane::Framework
