// Scripts reach the module host: its constructor, Dispose, Pause, the lookups and release by
// type or name, the frame passes, the sub-thread switches and DisposeAll. The generic add, get
// and release stay native. IMission is bound as the base of the download record.
#include "engine/lua/LuaState.h"
#include "framework/Framework_lua.h"
#include "framework/core/IMission.h"
#include "framework/core/ZFBase.h"

namespace morvane::Framework {

void OpenZFBase(engine::lua::LuaState& state) {
  using engine::lua::TypeArg;
  if (state.Binds<ZFBase>("GetModuleByName")) return;  // opened already
  state.Class<ZFBase>("morvane.Framework.ZFBase")
      .Constructor<>()
      .Method("Dispose", &ZFBase::Dispose)
      .Property("Pause", &ZFBase::Pause, &ZFBase::SetPause)
      .Static("GetModuleByType", [](const TypeArg& type) { return ZFBase::GetModuleByName(type.name); })
      .Static("GetModuleByName", [](const std::string& name) { return ZFBase::GetModuleByName(name); })
      .Static("ReleaseModuleByName", [](const std::string& name) { return ZFBase::ReleaseModuleByName(name); })
      .Static("UpdateAll", &ZFBase::UpdateAll)
      .Static("LateUpdateAll", &ZFBase::LateUpdateAll)
      .Static("OpenSubThread", &ZFBase::OpenSubThread)
      .Static("CloseSubThread", &ZFBase::CloseSubThread)
      .Static("DisposeAll", &ZFBase::DisposeAll);

  // The runner's own callback (Completed) is left out: it runs on worker threads, where a
  // script function must never be called.
  state.Class<IMission>("morvane.Framework.IMission")
      .Property("State", [](const IMission& m) { return m.State.load(); },
                [](IMission& m, int32_t value) { m.State = value; })
      .Property("Name", &IMission::Name)
      .ReadOnly("Progress", &IMission::Progress);
}

}  // namespace morvane::Framework
