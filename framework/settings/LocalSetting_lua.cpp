// Every member of the settings store is reachable from scripts, with the records it takes and
// gives: the [Option] record, a server section, the version document and the safe-area
// rectangle. The user settings table itself is handed out opaque: its reader is not a script
// class of its own.
#include "engine/lua/LuaState.h"
#include "framework/Framework_lua.h"
#include "framework/settings/LocalSetting.h"
#include "framework/settings/SettingRecords.h"

namespace morvane::Framework {

// Registers the reader and the records first and LocalSetting last, on the given state only. A
// repeated call on a state that already has the store changes nothing.
void OpenLocalSetting(engine::lua::LuaState& state) {
  // GetString stands for the whole set, as it belongs to the class registered last below. If that
  // binding is renamed, this probe has to follow, or a second call would register everything
  // again.
  if (state.Binds<LocalSetting>("GetString")) return;  // opened already
  // With no constructor or member bound here, a script can receive a reader through ini or Setting
  // but cannot build or query one by this registration.
  state.Class<INIReader>("morvane.Framework.INIReader");

  state.Class<morvane::Data::Rect>("morvane.Data.Rect")
      .Constructor<>()
      .Property("x", &morvane::Data::Rect::x)
      .Property("y", &morvane::Data::Rect::y)
      .Property("width", &morvane::Data::Rect::width)
      .Property("height", &morvane::Data::Rect::height);

  // These names repeat the keys of AssetsOption::IniFields, but the two lists are separate. A
  // field added to one alone is either read from the defaults and hidden from scripts, or visible
  // to scripts and never filled by name.
  state.Class<AssetsOption>("AssetsOption")
      .Constructor<>()
      .Property("net", &AssetsOption::net)
      .Property("aab", &AssetsOption::aab)
      .Property("log", &AssetsOption::log)
      .Property("noCheckAB", &AssetsOption::noCheckAB)
      .Property("appVersion", &AssetsOption::appVersion)
      .Property("uiVersion", &AssetsOption::uiVersion);

  // All fields are text, Ver included, so a script comparing two of them compares strings, not
  // numbers.
  state.Class<ServerSetting>("ServerSetting")
      .Constructor<>()
      .Property("Net", &ServerSetting::Net)
      .Property("Login", &ServerSetting::Login)
      .Property("Template", &ServerSetting::Template)
      .Property("AssetsUrl", &ServerSetting::AssetsUrl)
      .Property("Ver", &ServerSetting::Ver)
      .Property("ZoneKey", &ServerSetting::ZoneKey)
      .Property("SnKey", &ServerSetting::SnKey)
      .Property("Channel", &ServerSetting::Channel)
      .Property("Lua", &ServerSetting::Lua)
      .Property("RVServer", &ServerSetting::RVServer);

  // appversion is optional, so scripts must expect it to be absent, not just empty. The four
  // integers start at 0, so an unset one looks the same as a real zero.
  state.Class<AssetsVersion>("AssetsVersion")
      .Constructor<>()
      .Property("assversion", &AssetsVersion::assversion)
      .Property("firstpack", &AssetsVersion::firstpack)
      .Property("appversion", &AssetsVersion::appversion)
      .Property("codeversion", &AssetsVersion::codeversion)
      .Property("temp", &AssetsVersion::temp)
      .Property("inisize", &AssetsVersion::inisize)
      .Property("combine", &AssetsVersion::combine)
      .Property("cbsize", &AssetsVersion::cbsize);

  using S = LocalSetting;
  // Scripts look members up by the string literals, not the C++ identifiers. Changing a literal
  // still compiles but breaks the scripts that use it.
  state.Class<S>("LocalSetting")
      .StaticProperty("platform", &S::platform)
      .StaticProperty("bundleUrl", &S::bundleUrl)
      .StaticProperty("assetUrl", &S::assetUrl)
      .StaticProperty("versionUrl", &S::versionUrl)
      .StaticProperty("libsUrl", &S::libsUrl)
      .StaticProperty("baseurl", &S::baseurl)
      .StaticProperty("persistentDataPath", &S::persistentDataPath)
      .StaticProperty("streamPath", &S::streamPath)
      .StaticProperty("version", &S::version)
      .StaticProperty("assetsVersion", &S::assetsVersion)
      .StaticProperty("firstPack", &S::firstPack)
      .StaticProperty("codeVersion", &S::codeVersion)
      .StaticProperty("tempVersion", &S::tempVersion)
      .StaticProperty("AssetsPath", &S::AssetsPath)
      .StaticProperty("RecordPath", &S::RecordPath)
      .StaticProperty("ABSuffix", &S::ABSuffix)
      .StaticProperty("SafeArea", &S::SafeArea)
      .StaticProperty("ini", &S::ini)
      .StaticProperty("assetsOption", &S::assetsOption)
      .StaticProperty("NetScetion", &S::NetScetion)
      .StaticProperty("IsDebug", &S::IsDebug)
      .StaticProperty("IsEditor", &S::IsEditor)
      .StaticProperty("IsChannel", &S::IsChannel)
      .StaticProperty("SaveCall", &S::SaveCall)
      .StaticProperty("Changed", &S::Changed)
      .StaticProperty("Setting", [] {
        // Runs on each read of the property, before ini is looked at, and its own result is
        // dropped. The plain ini property skips this call.
        S::Setting();
        // The lambda declares no return type, so ini is returned by value, not as a reference to
        // the static.
        return S::ini;
      })
      .Static("InitialEnv", &S::InitialEnv)
      .Static("Initial", &S::Initial)
      .Static("GetString", &S::GetString)
      .Static("GetInt", &S::GetInt)
      .Static("GetUrl", &S::GetUrl)
      .Static("SetString", &S::SetString)
      .Static("SetInt", &S::SetInt)
      .Static("RemoveBlock", &S::RemoveBlock)
      .Static("Save", &S::Save)
      .Static("SetNetScetion", &S::SetNetScetion)
      .Static("InitialUrl", &S::InitialUrl)
      .Static("SetAssetsVersion", &S::SetAssetsVersion)
      .Static("GetAllSections", &S::GetAllSections)
      .Static("GetDefaultSectionIndex", &S::GetDefaultSectionIndex)
      .Static("SetOption", &S::SetOption)
      .Static("SetServer", &S::SetServer)
      .Static("Clear", &S::Clear);
}

}  // namespace morvane::Framework
