#include "startup/FrameManager.h"
#include "startup/Startup_lua.h"

namespace morvane::Framework {

using engine::lua::LuaFunction;

void OpenFrameManager(engine::lua::LuaState& state) {
  // Scripts reach the module through the module host; a fuller binding of the host opened
  // earlier is kept.
  if (!engine::lua::detail::FindClass(state.L(), typeid(ZFBase))) state.Class<ZFBase>("morvane.Framework.ZFBase");
  state.Class<FrameManager, ZFBase>("morvane.Framework.FrameManager")
      .Property(
          "StateChanged", [](FrameManager& m) { return m.StateChanged; },
          [](FrameManager& m, LuaFunction fn) {
            if (!fn) {
              m.StateChanged = nullptr;
              return;
            }
            // An error of the script reaches the module host, which logs it and goes on.
            m.StateChanged = [fn = std::move(fn)](FrameManager& self) { fn.Call<void>(&self); };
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
