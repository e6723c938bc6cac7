// Every member of the app-version state is reachable from scripts, and AppState as a table of
// its values.
#include "assets/AssetsLua.h"
#include "assets/version/AppVersion.h"
#include "engine/lua/LuaState.h"

void BindAppVersionLua(engine::lua::LuaState& state) {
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
