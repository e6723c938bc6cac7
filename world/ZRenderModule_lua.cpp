// Scripts reach the render module: constructor, sub-frame actions, Dispose, ForceUpdateCamera
// and the pause switch.
#include "engine/lua/LuaState.h"
#include "framework/Framework_lua.h"
#include "world/World_lua.h"
#include "world/ZRenderModule.h"

namespace ZRender {

using engine::lua::LuaFunction;

void OpenZRenderModule(engine::lua::LuaState& state) {
  morvane::Framework::OpenZFBase(state);
  if (state.Binds<ZRenderModule>("AddSubAction")) return;  // opened already
  using morvane::Framework::ZFBase;
  state.Class<ZRenderModule, ZFBase>("ZRender.ZRenderModule")
      .Constructor<>()
      .Static("Module", [] { return ZFBase::GetModule<ZRenderModule>(); })
      .Method("AddSubAction",
              [](ZRenderModule& m, LuaFunction fn) {
                auto action = std::make_shared<std::function<void()>>([fn] { fn.Call<void>(); });
                m.AddSubAction(action);
                return static_cast<int>(m.SubActionCount());
              })
      .Method("Dispose", &ZRenderModule::Dispose)
      .Method("ForceUpdateCamera", &ZRenderModule::ForceUpdateCamera)
      .Property("Pause", [](const ZRenderModule& m) { return m.Pause(); }, [](ZRenderModule& m, bool v) { m.SetPause(v); });
}

}  // namespace ZRender
