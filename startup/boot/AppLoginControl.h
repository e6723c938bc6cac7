#pragma once
// The developer login screen of non-channel builds: pick a server section of the built-in
// settings and type a user id; both are stored in the user settings, the server section is
// switched, and the boot chain goes on to fetch that section's version document.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UI.h"

namespace Game {

class AppLoginControl : public engine::Behaviour {
 public:
  static inline const std::string Local_OpenId_Key = "historyOpenId";
  static inline const std::string Local_Last_Select_Server = "lastSelectServer";

  std::string uiPackageName = "appstart";
  std::string uiCompName = "login";
  std::shared_ptr<engine::ui::UIComponent> appLogin;
  std::function<void()> callback;
  std::shared_ptr<engine::ui::ComboBox> serverCb;
  std::shared_ptr<engine::ui::TextInput> openidTxt;
  std::shared_ptr<engine::ui::Button> enterBtn;
  std::shared_ptr<engine::ui::Button> offlineBtn;

  void Start() override;
  // Re-applies the text format of each text-bearing child so that a changed default font
  // takes effect (the last child is left as it is).
  void ApplyFont();

  // The enter button's click: stores the choice and hands back to the boot chain.
  void OnEnter();

  // Where the first-start user id number comes from (1 to 99); tests fix it.
  static inline std::function<int()> RandomNumber;

 private:
  void FillData();
};

}  // namespace Game
