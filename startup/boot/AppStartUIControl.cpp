/*
 * Loads the start screen's UI package, from a file or from the server, and runs the screen until
 * LoadComplete tears it down. Both sources meet in LoadBundleComplete, which creates the screen,
 * looks up its widgets and then calls InitComplete. Progress, popup, logo and background calls
 * work on those widgets and do nothing while they are missing. completed_ is the shared end mark:
 * once LoadComplete sets it, late calls to them return early. Callbacks of requests and clicks
 * hold a handle to the component and look it up when they run, since it may be destroyed first.
 */
#include "startup/boot/AppStartUIControl.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/WebRequestMedia.h"
#include "framework/core/MacroDefinition.h"
#include "framework/settings/Language.h"
#include "framework/settings/LocalSetting.h"
#include "startup/boot/BootUrls.h"
#include "startup/loaders/LocalLoader.h"

using engine::ui::Button;
using engine::ui::Loader;
using engine::ui::ProgressBar;
using engine::ui::RichTextField;
using engine::ui::TextField;
using engine::ui::UIComponent;
using engine::ui::UIRoot;

AppStartUIControl::AppStartUIControl() = default;

AppStartUIControl::~AppStartUIControl() = default;

void AppStartUIControl::Start() {
  if (!MacroDefinition::AllowAccessFile) {
    GetBundleFromServer();
    return;
  }
  Language::SetDefLanguage();
  GetBundleFromFile();
}

void AppStartUIControl::OnDestroy() {
  // Nothing may arrive for a screen that is gone.
  if (bundleRequest_) bundleRequest_->Dispose();
  bundleRequest_.reset();
  for (auto* slot : {&bgRequest_, &logoRequest_}) {
    if (*slot) (*slot)->Dispose();
    slot->reset();
  }
}

void AppStartUIControl::GetBundleFromFile() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string local = LocalSetting::AssetsPath + "/" + uiPackagePath;
  engine::AssetBundle* bundle = nullptr;
  if (!LocalSetting::AssetsPath.empty() && fs::is_regular_file(local, ec)) {
    // A downloaded package replaces one that is loaded already.
    if (auto* loaded = Game::LocalLoader::FindAssetsBundle(uiPackageName)) loaded->Unload(false);
    bundle = engine::AssetBundle::LoadFromFile(local);
  } else {
    bundle = engine::AssetBundle::LoadFromFile(LocalSetting::streamPath + "/res/" + uiPackagePath + LocalSetting::ABSuffix);
  }
  if (bundle) {
    try {
      engine::ui::Package::AddPackage(bundle);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("AppStartUIControl: ") + e.what());
    }
  }
  LoadBundleComplete();
}

void AppStartUIControl::GetBundleFromServer() {
  // Built once and kept, so a repeated request asks for the same path. With uiVersion "7" the
  // address ends in uiPackagePath + "_7.ab", without one in uiPackagePath + ".ab".
  if (serverBundlePath_.empty()) {
    serverBundlePath_ = uiPackagePath;
    if (LocalSetting::assetsOption && !LocalSetting::assetsOption->uiVersion.empty())
      serverBundlePath_ += "_" + LocalSetting::assetsOption->uiVersion;
  }
  const std::string url = LocalSetting::baseurl + "res/" + serverBundlePath_ + ".ab";
  engine::Handle<AppStartUIControl> self(this);
  morvane::Framework::Http::RepeatRequest::Options options;
  options.url = url;
  bundleRequest_ = morvane::Framework::Http::RepeatRequest::Send(
      options,
      [self](engine::WebRequest& request) {
        AppStartUIControl* screen = self.get();
        if (!screen) return;
        ++screen->serverAttempts_;
        const auto* body = request.handlerAs<engine::DownloadHandlerBuffer>();
        auto* bundle = body ? engine::AssetBundle::LoadFromMemory(body->data()) : nullptr;
        // Moving the finished request into a local empties bundleRequest_ for the new one
        // GetBundleFromServer may store, and keeps the old one alive until this callback returns,
        // since request is still read below.
        auto finished = std::move(screen->bundleRequest_);
        if (!bundle) {
          // Not a bundle: as good as a failed download, so it is asked for again.
          engine::Log::Error("AppStartUIControl: " + request.url() + " is not an asset bundle");
          screen->GetBundleFromServer();
          return;
        }
        screen->startBundle = bundle;
        try {
          engine::ui::Package::AddPackage(bundle);
        } catch (const std::exception& e) {
          engine::Log::Error(std::string("AppStartUIControl: ") + e.what());
        }
        screen->LoadBundleComplete();
      },
      [self](engine::WebRequest&) {
        if (auto* screen = self.get()) ++screen->serverAttempts_;
      });
}

// The order matters: InitUI finds versionTxt and bgImg, without which InitVersion and InitBg
// return at once, and InitComplete comes last so its listener meets a screen with its widgets in
// place. The background may still be loading then. If no object can be made, InitComplete is not
// called.
void AppStartUIControl::LoadBundleComplete() {
  // A "StartUI" entry in the current section picks another component of the package, so it must be
  // read before CreateObject.
  if (auto s = LocalSetting::GetString(LocalSetting::NetScetion, "StartUI"); s && !s->empty()) uiCompName = *s;
  goObj = engine::ui::Package::CreateObject(uiPackageName, uiCompName);
  if (!goObj) return;
  auto root = UIRoot::Instance();
  root->AddChild(goObj);
  goObj->SetSize(root->width(), root->height());
  goObj->AddRelation(root, engine::ui::RelationType::Size);
  goObj->setVisible(true);
  InitUI();
  InitPopup();
  InitVersion();
  InitBg("loading");
  if (InitComplete) InitComplete();
}

void AppStartUIControl::InitUI() {
  auto screen = goObj ? goObj->As<UIComponent>() : nullptr;
  if (!screen) return;
  progressBar = screen->GetChild<UIComponent>("progressbar");
  if (progressBar) {
    pro = progressBar->GetChild<ProgressBar>("progerssBar");
    tipTxt = progressBar->GetChild<TextField>("tips");
  }
  // A different child from the "tips" inside the progress bar above: that one shows the progress
  // text, this one holds clickable links.
  tipInfoTxt = screen->GetChild<RichTextField>("tips");
  versionTxt = screen->GetChild<TextField>("versionTxt");
  bgImg = screen->GetChild<Loader>("bgImg");
  if (pro) pro->setValue(0);
  if (tipTxt) tipTxt->setText(Language::GetValue("checkTip").value_or(""));
  if (tipInfoTxt) {
    engine::Handle<AppStartUIControl> self(this);
    tipInfoTxt->onClickLink.Add([self](engine::ui::EventContext& ctx) {
      if (auto* s = self.get()) s->OnLinkClicked(ctx.data);
    });
    tipInfoTxt->setLinkColor(engine::Color(1.0f, 1.0f, 0.9411765f, 1.0f));
  }
}

// Wires the buttons once; ShowPopup only swaps the text and the two functions that the handlers
// look up at click time.
void AppStartUIControl::InitPopup() {
  auto screen = goObj ? goObj->As<UIComponent>() : nullptr;
  popup = screen ? screen->GetChild<UIComponent>("popup") : nullptr;
  if (!popup) return;
  yes = popup->GetChild<Button>("etermineBtn");
  no = popup->GetChild<Button>("cancelBtn");
  content = popup->GetChild<TextField>("content");
  engine::Handle<AppStartUIControl> self(this);
  if (yes) {
    yes->onClick.Add([self] {
      AppStartUIControl* s = self.get();
      if (!s || !s->popup) return;
      // Hidden first, because ShowPopup ignores calls while the popup is visible and submit may
      // want to open the next one. The copy keeps the running function alive when that ShowPopup
      // or LoadComplete overwrites popupSubmit.
      s->popup->setVisible(false);
      if (auto submit = s->popupSubmit) submit();
    });
  }
  if (no) {
    no->onClick.Add([self] {
      AppStartUIControl* s = self.get();
      if (!s || !s->popup) return;
      s->popup->setVisible(false);
      if (auto cancel = s->popupCancel) cancel();
    });
  }
  popup->setVisible(false);
}

void AppStartUIControl::OnLinkClicked(const std::string& href) {
  // Only web pages: a link is text of the screen's package, not a command for the system.
  if (Boot::IsWebUrl(href)) {
    engine::Application::OpenURL(href);
  } else {
    engine::Log::Warning("AppStartUIControl: link not opened (not an http or https address): " + href.substr(0, 200));
  }
}

void AppStartUIControl::UpdateProgress(const std::string& str, float p, float t) {
  if (completed_ || !goObj) return;
  if (auto parent = goObj->parent()) goObj->setWidth(parent->width());
  if (tipTxt) tipTxt->setText(str);
  if (!pro) return;
  // p is a fraction: 0.5 aims at 50. A bar at 80 drops to 50 at once, while one at 10 tweens there
  // over t.
  const double target = static_cast<double>(p) * 100.0;
  if (pro->value() > target) {
    pro->setValue(target);
  } else {
    pro->TweenValue(target, t);
  }
}

void AppStartUIControl::ShowProgress() {
  if (completed_) return;
  if (progressBar) progressBar->setVisible(true);
  if (versionTxt) versionTxt->setVisible(true);
}

void AppStartUIControl::HideProgress() {
  if (completed_) return;
  if (progressBar) progressBar->setVisible(false);
  if (versionTxt) versionTxt->setVisible(false);
}

void AppStartUIControl::ShowUI() {
  if (!completed_ && goObj) goObj->setVisible(true);
}

void AppStartUIControl::HideUI() {
  if (!completed_ && goObj) goObj->setVisible(false);
}

// Also called by AppLoginControl::OnEnter after the section switch, as the text is a snapshot and
// does not follow the settings. Without assetsOption the app part stays blank.
void AppStartUIControl::InitVersion() {
  if (completed_ || !versionTxt) return;
  const std::string app = LocalSetting::assetsOption ? LocalSetting::assetsOption->appVersion : std::string();
  versionTxt->setText("app:" + app + "\nres: " + LocalSetting::assetsVersion);
}

// Starts an image download held in slot and passes done the texture, or null when it failed. A new
// request for the same slot disposes the one before, so two quick calls do not compete for one
// widget. done is skipped when the screen or the request is gone.
void AppStartUIControl::RequestTexture(std::shared_ptr<engine::WebRequest>& slot, const std::string& url,
                                       std::function<void(engine::Texture2D*)> done) {
  if (slot) slot->Dispose();
  auto request = engine::WebRequestTexture::GetTexture(url);
  slot = request;
  // Weak, so that the callback does not keep its own request alive; the lock below holds it while
  // done empties the slot.
  std::weak_ptr<engine::WebRequest> weak = request;
  engine::Handle<AppStartUIControl> self(this);
  request->SendWebRequest()->AddCompleted([self, weak, done = std::move(done)](engine::AsyncOperation&) {
    auto req = weak.lock();
    AppStartUIControl* s = self.get();
    if (!req || !s) return;
    engine::Texture2D* texture = nullptr;
    if (auto* handler = req->handlerAs<engine::DownloadHandlerTexture>();
        handler && req->result() == engine::WebRequestResult::Success)
      texture = handler->texture();
    // The texture is taken out before the request is disposed; from here on it is up to done,
    // which shows or destroys it.
    req->Dispose();
    done(texture);
  });
}

// The name "loading" asks for "res/loading.jpg" under baseurl; a failure leaves the present
// background as it is.
void AppStartUIControl::InitBg(const std::string& imageName) {
  if (completed_ || !bgImg || imageName.empty()) return;
  engine::Handle<AppStartUIControl> self(this);
  RequestTexture(bgRequest_, LocalSetting::baseurl + "res/" + imageName + ".jpg", [self](engine::Texture2D* tex) {
    if (auto* s = self.get()) {
      s->bgRequest_.reset();
      if (tex) s->ShowBackground(tex);
    }
  });
}

// Takes over the texture: it is shown or, when the screen closed while it was loading, destroyed.
// InitBg leaves the previous image in place until its successor is here.
void AppStartUIControl::ShowBackground(engine::Texture2D* texture) {
  if (completed_ || !bgImg) {
    engine::Object::Destroy(texture);
    return;
  }
  if (bgTexture_) bgTexture_->Dispose();
  bgTexture_ = engine::ui::UITexture::Create(texture, true);
  bgImg->setTexture(bgTexture_);
}

void AppStartUIControl::SetLogo(const std::string& name) {
  if (completed_ || !goObj) return;
  auto screen = goObj->As<UIComponent>();
  auto logo = screen ? screen->GetChild<Loader>("logo") : nullptr;
  if (!logo) return;
  if (name.empty()) {
    logo->setUrl("");
    logo->setTexture(nullptr);
    if (logoTexture_) logoTexture_->Dispose();
    logoTexture_.reset();
    return;
  }
  engine::Handle<AppStartUIControl> self(this);
  // The name "spring" is first sought as "res/spring.png" under streamPath; if that fails, InitBg
  // tries the server's "res/spring.jpg" as the background, not in the logo widget.
  RequestTexture(logoRequest_, Boot::FileUrl(LocalSetting::streamPath + "/res/" + name + ".png"),
                 [self, name](engine::Texture2D* tex) {
                   AppStartUIControl* s = self.get();
                   if (!s) return;
                   s->logoRequest_.reset();
                   if (tex) {
                     s->ShowLogo(tex);
                   } else {
                     s->InitBg(name);
                   }
                 });
}

void AppStartUIControl::ShowLogo(engine::Texture2D* texture) {
  auto screen = !completed_ && goObj ? goObj->As<UIComponent>() : nullptr;
  auto logo = screen ? screen->GetChild<Loader>("logo") : nullptr;
  if (!logo) {
    engine::Object::Destroy(texture);
    return;
  }
  if (logoTexture_) logoTexture_->Dispose();
  logoTexture_ = engine::ui::UITexture::Create(texture, true);
  logo->setTexture(logoTexture_);
}

// A popup that is already open wins: the new text and both functions are dropped, so neither
// function will run.
void AppStartUIControl::ShowPopup(const std::string& str, std::function<void()> submit, std::function<void()> cancel) {
  if (completed_ || !popup || popup->visible()) return;
  popup->setVisible(true);
  if (content) content->setText(str);
  popupSubmit = std::move(submit);
  popupCancel = std::move(cancel);
}

void AppStartUIControl::SetVisibleAppStartTips(bool isVisible) {
  if (completed_ || !goObj) return;
  // Looks on the screen itself, so this is the text held in tipInfoTxt, not the tip in the
  // progress bar.
  auto screen = goObj->As<UIComponent>();
  if (auto tips = screen ? screen->GetChild<TextField>("tips") : nullptr) tips->setVisible(isVisible);
}

// The film belongs to the scene, not to the screen: it stays switchable after the screen is gone.
void AppStartUIControl::SetVedioVisible(bool isVisible) {
  auto* go = engine::GameObject::Find("Vedio");
  if (!go) return;
  if (auto* player = go->GetComponent<engine::VideoPlayer>()) player->setEnabled(isVisible);
}

void AppStartUIControl::Adaptive() {
  if (completed_ || !goObj) return;
  auto root = UIRoot::Instance();
  // Moves the screen up by half of the root's offset, with the root's scale divided out: y 40 at
  // scale 2 gives 40 / 2 * -0.5 = -10. A scale of 0 is skipped to avoid the division.
  if (root->y() > 0 && root->scaleY() != 0) goObj->setY(root->y() / root->scaleY() * -0.5f);
}

void AppStartUIControl::ApplyFont() {
  if (completed_) return;
  for (const std::shared_ptr<TextField>& text :
       {tipTxt, versionTxt, std::static_pointer_cast<TextField>(tipInfoTxt)}) {
    // Fields the package lacks are null, and the cast of a null pointer stays null.
    if (!text) continue;
    engine::ui::TextFormat format = text->textFormat();
    format.font = engine::ui::Config::defaultFont();
    text->setTextFormat(format);
  }
}

void AppStartUIControl::ClearFields() {
  goObj.reset();
  progressBar.reset();
  pro.reset();
  tipTxt.reset();
  tipInfoTxt.reset();
  versionTxt.reset();
  bgImg.reset();
  popup.reset();
  yes.reset();
  no.reset();
  content.reset();
  popupSubmit = nullptr;
  popupCancel = nullptr;
}

void AppStartUIControl::LoadComplete() {
  engine::Log::Info("AppStartUIControl 加载完毕!");
  if (completed_) return;
  // Set before the teardown, so that calls arriving during or after it return early and a second
  // LoadComplete ends above.
  completed_ = true;
  // Stopped first, so no late image arrives for widgets that are about to go.
  for (auto* slot : {&bgRequest_, &logoRequest_}) {
    if (*slot) (*slot)->Dispose();
    slot->reset();
  }
  if (goObj) {
    goObj->RemoveFromParent();
    engine::ui::Package::RemovePackage(uiPackageName);
    goObj->Dispose();
  }
  // The screen's own images go with it; the package's own textures belong to its bundle.
  for (auto* tex : {&bgTexture_, &logoTexture_}) {
    if (*tex) (*tex)->Dispose();
    tex->reset();
  }
  ClearFields();
  // Comes last, after the screen and its widget references are gone, because the screen draws with
  // the bundle's textures.
  if (auto* bundle = startBundle.get()) bundle->Unload(true);
  startBundle = nullptr;
}
