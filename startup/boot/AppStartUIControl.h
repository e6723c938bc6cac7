#pragma once
// The start screen, shown from the first frames until the scripts take over: a full-screen UI
// component with a progress bar, a tip line, a rich-text info line with links, a version text,
// a background image, an optional logo and a yes/no popup. The boot chain waits for
// InitComplete; the update components report progress through it; the scripts drive it and
// remove it with LoadComplete, after which every operation does nothing.
#include <functional>
#include <memory>
#include <string>

#include "engine/content/AssetBundle.h"
#include "engine/core/Component.h"
#include "engine/graphics/Texture.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/UI.h"
#include "framework/net/RepeatRequest.h"

class AppStartUIControl : public engine::Behaviour {
 public:
  AppStartUIControl();
  ~AppStartUIControl() override;

  std::string uiPackageName = "appstart";
  std::string uiPackagePath = "ui/appstart";
  std::string uiCompName = "appstart";

  engine::ui::UIObjectPtr goObj;
  std::shared_ptr<engine::ui::UIComponent> progressBar;
  std::shared_ptr<engine::ui::ProgressBar> pro;
  std::shared_ptr<engine::ui::TextField> tipTxt;
  std::shared_ptr<engine::ui::RichTextField> tipInfoTxt;
  std::shared_ptr<engine::ui::TextField> versionTxt;
  std::shared_ptr<engine::ui::Loader> bgImg;
  std::shared_ptr<engine::ui::UIComponent> popup;
  std::shared_ptr<engine::ui::Button> yes;
  std::shared_ptr<engine::ui::Button> no;
  std::shared_ptr<engine::ui::TextField> content;
  std::function<void()> popupSubmit;
  std::function<void()> popupCancel;
  engine::Handle<engine::AssetBundle> startBundle;
  std::function<void()> InitComplete;

  void Start() override;
  void OnDestroy() override;

  void GetBundleFromFile();
  void GetBundleFromServer();

  // Tip text, progress from 0 to 1 and the time in seconds the bar takes to get there; a bar
  // going backwards jumps at once.
  void UpdateProgress(const std::string& str, float p, float t);
  void ShowProgress();
  void HideProgress();
  void ShowUI();
  void HideUI();
  void InitVersion();
  // The server image "res/<name>.jpg" as the background.
  void InitBg(const std::string& imageName);
  // The app package's "res/<name>.png" as the logo; on failure the server image of that name
  // becomes the background.
  void SetLogo(const std::string& name);
  // Shows the yes/no popup; ignored while it is visible.
  void ShowPopup(const std::string& str, std::function<void()> submit, std::function<void()> cancel);
  void SetVisibleAppStartTips(bool isVisible);
  void SetVedioVisible(bool isVisible);
  void Adaptive();
  void ApplyFont();
  void LoadComplete();

  // True once LoadComplete has run.
  bool loadCompleted() const { return completed_; }
  // Requests made to the package server so far (the first and each repeat).
  int serverAttempts() const { return serverAttempts_; }

 private:
  void LoadBundleComplete();
  void InitUI();
  void InitPopup();
  void OnLinkClicked(const std::string& href);
  void ShowBackground(engine::Texture2D* texture);
  void ShowLogo(engine::Texture2D* texture);
  void ClearFields();
  // The texture request of the background or the logo; the previous one of the same kind is
  // dropped first.
  void RequestTexture(std::shared_ptr<engine::WebRequest>& slot, const std::string& url,
                      std::function<void(engine::Texture2D*)> done);

  std::string serverBundlePath_;
  std::shared_ptr<morvane::Framework::Http::RepeatRequest> bundleRequest_;
  std::shared_ptr<engine::WebRequest> bgRequest_;
  std::shared_ptr<engine::WebRequest> logoRequest_;
  engine::ui::UITexturePtr bgTexture_;
  engine::ui::UITexturePtr logoTexture_;
  int serverAttempts_ = 0;
  bool completed_ = false;
};
