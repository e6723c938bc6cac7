/*
 * Shows the login form and turns its two inputs, server section and user id, into stored settings.
 * Start builds the form from the UI package, wires the enter button and lets FillData preselect
 * the values of the last login. OnEnter checks the input, saves it, takes the form down, brings
 * the start screen's progress bar back and runs callback, which is how the caller learns that the
 * choice is made.
 */
#include "startup/boot/AppLoginControl.h"

#include <random>

#include "engine/core/Log.h"
#include "framework/settings/LocalSetting.h"
#include "startup/boot/AppStartUIControl.h"

namespace Game {
namespace {

int DefaultRandomNumber() {
  static std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(1, 99)(engine);
}

void ReapplyFormat(engine::ui::TextField& text) { text.setTextFormat(text.textFormat()); }

}  // namespace

void AppLoginControl::Start() {
  if (auto* start = GetComponent<AppStartUIControl>()) start->HideProgress();
  auto made = engine::ui::Package::CreateObject(uiPackageName, uiCompName);
  appLogin = made ? made->As<engine::ui::UIComponent>() : nullptr;
  if (appLogin) {
    auto root = engine::ui::UIRoot::Instance();
    appLogin->MakeFullScreen();
    appLogin->AddRelation(root, engine::ui::RelationType::Size);
    root->AddChild(appLogin);
    serverCb = appLogin->GetChild<engine::ui::ComboBox>("serverCb");
    openidTxt = appLogin->GetChild<engine::ui::TextInput>("openidTxt");
    enterBtn = appLogin->GetChild<engine::ui::Button>("enterGameBtn");
    offlineBtn = appLogin->GetChild<engine::ui::Button>("offlineBtn");
  } else if (made) {
    // Created but not a component: the form cannot use it, so it is disposed here.
    made->Dispose();
  }
  if (offlineBtn) offlineBtn->setVisible(false);
  engine::Handle<AppLoginControl> self(this);
  if (enterBtn) {
    enterBtn->onClick.Add([self] {
      if (auto* login = self.get()) login->OnEnter();
    });
  }
  if (offlineBtn) offlineBtn->onClick.Add([] {});
  FillData();
}

void AppLoginControl::FillData() {
  const auto sections = LocalSetting::GetAllSections();
  if (serverCb) {
    serverCb->setItems(sections);
    serverCb->setValues(sections);
    serverCb->setSelectedIndex(LocalSetting::GetDefaultSectionIndex());
  }
  auto openId = LocalSetting::GetString("game", Local_OpenId_Key);
  // Without a stored id one such as "rnd42" is offered; it is saved only when OnEnter runs, so an
  // abandoned form draws a new number next time.
  if (!openId || openId->empty()) openId = "rnd" + std::to_string(RandomNumber ? RandomNumber() : DefaultRandomNumber());
  if (openidTxt) openidTxt->setText(*openId);
  auto last = LocalSetting::GetString("game", Local_Last_Select_Server);
  // Overrides the default index set above; a remembered section that is no longer in the list
  // leaves the default selected.
  if (serverCb && last && !last->empty()) {
    for (std::size_t i = 0; i < sections.size(); ++i) {
      if (sections[i] == *last) {
        serverCb->setSelectedIndex(static_cast<int>(i));
        break;
      }
    }
  }
}

void AppLoginControl::OnEnter() {
  const std::string section = serverCb ? serverCb->value() : std::string();
  const std::string openId = openidTxt ? openidTxt->text() : std::string();
  if (section.empty()) {
    engine::Log::Error("请选择服务器!");
    return;
  }
  if (openId.empty()) {
    engine::Log::Error("请输入OpenId!");
    return;
  }
  // Both checks come first, so an empty field stores nothing and the form stays open.
  LocalSetting::SetNetScetion(section);
  LocalSetting::SetString("game", Local_OpenId_Key, openId);
  LocalSetting::SetString("game", Local_Last_Select_Server, section);
  if (appLogin) appLogin->Dispose();
  appLogin = nullptr;
  serverCb = nullptr;
  openidTxt = nullptr;
  enterBtn = nullptr;
  offlineBtn = nullptr;
  if (auto* start = GetComponent<AppStartUIControl>()) {
    start->ShowProgress();
    start->InitVersion();
  }
  // Called through a copy, so callback may be replaced or cleared while it runs.
  if (auto cb = callback) cb();
}

void AppLoginControl::ApplyFont() {
  if (!appLogin) return;
  // With no children the loop ends at once, 0 + 1 < 0 being false, where size() - 1 would wrap
  // round to a huge number.
  const auto& children = appLogin->children();
  // The last child is not visited.
  for (std::size_t i = 0; i + 1 < children.size(); ++i) {
    const auto& child = children[i];
    if (auto text = std::dynamic_pointer_cast<engine::ui::TextField>(child)) {
      ReapplyFormat(*text);
    } else if (auto combo = std::dynamic_pointer_cast<engine::ui::ComboBox>(child)) {
      if (auto t = combo->GetTextField()) ReapplyFormat(*t);
    } else if (auto button = std::dynamic_pointer_cast<engine::ui::Button>(child)) {
      if (auto t = button->GetTextField()) ReapplyFormat(*t);
    }
  }
}

}  // namespace Game
