// Script bindings of the start screen (every public operation of it is the scripts').
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/lua/ContentTypes.h"
#include "startup/Startup_lua.h"
#include "startup/boot/AppStartUIControl.h"
#include "startup/boot/GameRoot.h"

using engine::lua::LuaState;

// Registers the start screen under the names the scripts use. The strings are the contract with
// the scripts: renaming a C++ member needs only the pointer changed here, while changing a string,
// its odd spelling included, breaks the scripts that use it.
void OpenAppStartUIControl(LuaState& state) {
  engine::lua::OpenContentTypes(state);
  // InitComplete is writable, and GameRoot stores its own continuation there in SetLogin; a script
  // that assigns it before it has run replaces the step that leads on to the login. goObj and
  // bgImg can only be read.
  state.Class<AppStartUIControl, engine::Behaviour>("AppStartUIControl")
      // The start screen on the boot object, or nil (the scripts' way to reach it).
      .Static("Find",
              []() -> AppStartUIControl* {
                // Instance is null until a GameRoot has run Awake, and the component exists only
                // from SetLogin on, so both cases have to end in nil.
                GameRoot* root = GameRoot::Instance();
                return root ? root->GetComponent<AppStartUIControl>() : nullptr;
              })
      .Property("uiPackageName", &AppStartUIControl::uiPackageName)
      .Property("uiPackagePath", &AppStartUIControl::uiPackagePath)
      .Property("uiCompName", &AppStartUIControl::uiCompName)
      .Property("InitComplete", &AppStartUIControl::InitComplete)
      .ReadOnly("goObj", [](AppStartUIControl& s) { return s.goObj; })
      .ReadOnly("bgImg", [](AppStartUIControl& s) { return s.bgImg; })
      .Method("UpdateProgress", &AppStartUIControl::UpdateProgress)
      .Method("ShowProgress", &AppStartUIControl::ShowProgress)
      .Method("HideProgress", &AppStartUIControl::HideProgress)
      .Method("ShowUI", &AppStartUIControl::ShowUI)
      .Method("HideUI", &AppStartUIControl::HideUI)
      .Method("InitVersion", &AppStartUIControl::InitVersion)
      .Method("InitBg", &AppStartUIControl::InitBg)
      .Method("SetLogo", &AppStartUIControl::SetLogo)
      .Method("ShowPopup", &AppStartUIControl::ShowPopup)
      .Method("SetVisibleAppStartTips", &AppStartUIControl::SetVisibleAppStartTips)
      .Method("SetVedioVisible", &AppStartUIControl::SetVedioVisible)
      .Method("Adaptive", &AppStartUIControl::Adaptive)
      .Method("ApplyFont", &AppStartUIControl::ApplyFont)
      .Method("LoadComplete", &AppStartUIControl::LoadComplete);
}
