// Every member of the app-version state is reachable from scripts, and AppState as a table of
// its values.
#include "assets/Assets_lua.h"
#include "assets/version/AssetsVersion.h"
#include "engine/lua/LuaState.h"

void OpenAppVersion(engine::lua::LuaState& state) {
  if (state.Binds<AppVersion>("CompareNumber")) return;  // opened already
  state.Enum("AppState", {{"NeedUpdate", static_cast<int>(AppState::NeedUpdate)},
                          {"InReview", static_cast<int>(AppState::InReview)},
                          {"IsLatest", static_cast<int>(AppState::IsLatest)}});
  state.Class<AppVersion>("AppVersion")
      .StaticProperty("network_app_version", &AppVersion::network_app_version)
      .StaticProperty("appState", &AppVersion::appState)
      .StaticProperty("OverseasKey", &AppVersion::OverseasKey)
      .StaticProperty("IsInReview", &AppVersion::IsInReview)
      .StaticProperty("IsInOverseas", &AppVersion::IsInOverseas)
      .Static("SetAppVersion", &AppVersion::SetAppVersion)
      .Static("CompareNumber", &AppVersion::CompareNumber);
}
