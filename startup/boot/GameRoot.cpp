/*
 * Runs the boot sequence as a chain in which each stage adds a component or sends a request and
 * leaves a callback that starts the next. Awake claims the single instance and enters LaunchGame;
 * from there control returns through the start screen, the login, the version document and the
 * resource check until StartScripts adds the script client. The callbacks hold a Handle to the
 * boot object and do nothing once it is gone. The instance, the recorded steps and the request
 * count live in one static state outside the component.
 */
#include "startup/boot/GameRoot.h"

#include <algorithm>
#include <utility>

#include "assets/version/AssetsVersion.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaClient.h"
#include "engine/net/WebRequestMedia.h"
#include "engine/ui/UI.h"
#include "framework/device/PlatformTool.h"
#include "framework/settings/LocalSetting.h"
#include "startup/boot/AppComponents.h"
#include "startup/boot/AppInstallControl.h"
#include "startup/boot/AppLoginControl.h"
#include "startup/boot/AppStartUIControl.h"
#include "startup/boot/AppVersionControl.h"
#include "startup/boot/BootUrls.h"
#include "startup/loaders/ImageLoader.h"
#include "startup/loaders/LocalLoader.h"
#include "startup/lua/LuaFileLoader.h"

namespace {

// Kept apart from the component so that the static accessors work without a live boot object and
// the recorded steps outlast it.
struct BootState {
  engine::Handle<GameRoot> instance;
  std::vector<std::string> steps;
  int versionRequests = 0;
};

BootState& S() {
  // Built on first use, so it does not depend on the initialization order of other statics.
  static BootState s;
  return s;
}

}  // namespace

GameRoot* GameRoot::Instance() { return S().instance.get(); }
const std::vector<std::string>& GameRoot::StepsRun() { return S().steps; }
int GameRoot::VersionRequests() { return S().versionRequests; }

void GameRoot::ResetForTests() { S() = BootState{}; }

void GameRoot::Step(std::string name) {
  engine::Log::Info("GameRoot: " + name);
  S().steps.push_back(std::move(name));
}

void GameRoot::Awake() {
  // A second boot object, for example after its scene is loaded again, removes itself before it
  // changes engine settings or starts another chain.
  if (Instance() != nullptr) {
    engine::Object::Destroy(gameObject());
    return;
  }
  S().instance = this;
  engine::GameObject::DontDestroyOnLoad(gameObject());
  // Set before LaunchGame, so closeLog also covers the messages that Step writes.
  engine::Log::SetEnabled(!closeLog);
  engine::Application::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
  engine::Application::SetTargetFrameRate(30);
  engine::Application::SetRunInBackground(true);
  engine::Application::SetBackgroundLoadingPriority(engine::ThreadPriority::High);
  engine::Application::SetMultiTouchEnabled(false);
  LaunchGame();
}

void GameRoot::OnDestroy() {
  // Requests still under way are disposed with the boot object, since their results would have no
  // chain to continue.
  if (versionRequest_) versionRequest_->Dispose();
  versionRequest_.reset();
  if (fontRequest_) fontRequest_->Dispose();
  fontRequest_.reset();
}

void GameRoot::LaunchGame() {
  Step("LaunchGame");
  // Settings come first because later stages read IsChannel and versionUrl from them. SetUI
  // precedes SetLogin so that the loader extension is registered before the start screen is added.
  LocalSetting::Initial();
  SetUI();
  SetLua();
  SetLogin();
}

void GameRoot::SetUI() {
  // The start-up code unloads the screens' bundles itself.
  engine::ui::Config::setUnloadBundleWithPackage(false);
  engine::ui::Config::SetLoaderExtension<Game::ImageLoader>();
}

void GameRoot::SetLua() {
  Step("SetLua");
  LuaFileLoader::Instance().bundle = std::make_shared<LuaBundle>();
}

void GameRoot::SetLogin() {
  Step("SetLogin");
  auto* start = gameObject()->AddComponent<AppStartUIControl>();
  // The callback is stored in another component, so it captures a handle and checks it instead of
  // relying on a raw this.
  engine::Handle<GameRoot> self(this);
  start->InitComplete = [self] {
    if (GameRoot* root = self.get()) root->OnStartScreenReady();
  };
}

void GameRoot::OnStartScreenReady() {
  Step("StartScreenReady");
  // Channel builds show no login screen here and go straight to the version request; otherwise the
  // login component's callback makes the same call.
  if (LocalSetting::IsChannel) {
    LoginComplete();
    return;
  }
  Step("ShowLogin");
  auto* login = gameObject()->AddComponent<Game::AppLoginControl>();
  engine::Handle<GameRoot> self(this);
  login->callback = [self] {
    if (GameRoot* root = self.get()) root->LoginComplete();
  };
}

void GameRoot::LoginComplete() {
  Step("LoginComplete");
  engine::Handle<GameRoot> self(this);
  GetNetVersion([self] {
    if (GameRoot* root = self.get()) root->InitControl();
  });
}

void GameRoot::GetNetVersion(std::function<void()> callback) {
  engine::Handle<GameRoot> self(this);
  // Every attempt, the repeats of a failed one included, asks with a new time value.
  auto urlOfAttempt = [] {
    // The address is read from the settings at each attempt, so a request made after a section
    // switch uses the value current by then. The tick count makes every address differ, which
    // keeps a cached answer from being served.
    const std::string url = LocalSetting::versionUrl + "?time=" + std::to_string(engine::Time::UtcNowTicks());
    engine::Log::Info("GetNetVersion url: " + url);
    ++S().versionRequests;
    return url;
  };
  // Only one version request is kept; starting a new one drops the previous one together with its
  // callback.
  if (versionRequest_) versionRequest_->Dispose();
  morvane::Framework::Http::RepeatRequest::Options options;
  options.name = "version document";
  versionRequest_ = morvane::Framework::Http::RepeatRequest::SendEachTo(
      urlOfAttempt, options, [self, callback = std::move(callback)](engine::WebRequest& request) mutable {
        GameRoot* root = self.get();
        if (!root) return;
        const std::string text = request.text();
        if (text.empty()) engine::Log::Error(request.url());
        engine::Log::Info("info : " + text);
        auto version = text.empty() ? nullptr : ParseAssetsVersion(text);
        if (!version) {
          // An empty or unreadable document is no answer: it is asked for again, with a new
          // time value, as a failed request is.
          engine::Log::Error("GetNetVersion: the version document of " + request.url() + " is empty or unreadable");
          // The callback moves into the parameter before the new call disposes of the current
          // request, so it survives the retry. The return matters: after the move this lambda no
          // longer owns a usable callback.
          root->GetNetVersion(std::move(callback));
          return;
        }
        // The document is stored before the callback runs, because the next stage compares
        // versions from LocalSetting.
        LocalSetting::SetAssetsVersion(std::move(version));
        if (callback) callback();
      });
}

void GameRoot::InitControl() {
  Step("InitControl");
  gameObject()->AddComponent<AppUpdateControl>();
  gameObject()->AddComponent<AppQuitControl>();
  gameObject()->AddComponent<PlatformTool>()->Initial();
  Game::LocalLoader::LoadBuildInIni();
  // In the editor the chain ends here: neither the version comparison nor the resource check
  // follows, and this path adds no script client.
  if (engine::Application::IsEditor()) return;
  AppVersionCheck();
}

void GameRoot::AppVersionCheck() {
  Step("AppVersionCheck");
  // A missing option set or version document counts as an empty version string, so the comparison
  // still gets two valid arguments.
  const std::string builtin = LocalSetting::assetsOption ? LocalSetting::assetsOption->appVersion : std::string();
  const std::string server = LocalSetting::version ? LocalSetting::version->appversion : std::string();
  engine::Log::Info("Buildin Version: " + builtin + " Current Version: " + server);
  const auto state = static_cast<AppState>(AppVersion::SetAppVersion(builtin, server));
  // Only a build outside a channel stops here for the app update. A channel build in the same
  // state falls through to the resource check, as does a build outside a channel that is in
  // review.
  if (state == AppState::NeedUpdate && !LocalSetting::IsChannel) {
    Step("AppInstall");
    gameObject()->AddComponent<AppInstallControl>();
    return;
  }
  if (state == AppState::InReview && LocalSetting::IsChannel) {
    const std::string section = LocalSetting::GetString(LocalSetting::NetScetion, "RVServer").value_or("");
    engine::Log::Info("InReview RVServer: " + section);
    const auto sections = LocalSetting::GetAllSections();
    if (section.empty() || std::find(sections.begin(), sections.end(), section) == sections.end()) {
      // Switching to a section the settings do not have would leave no version address to
      // ask; the resource check runs against the current server instead.
      engine::Log::Error("InReview: the review server section \"" + section + "\" is not in the settings");
      AppResVersionCheck();
      return;
    }
    Step("ReviewServer");
    LocalSetting::SetNetScetion(section);
    engine::Handle<GameRoot> self(this);
    // The second document continues at AppResVersionCheck instead of InitControl, so the start-up
    // components are not added twice and the app version is not compared again.
    GetNetVersion([self] {
      if (GameRoot* root = self.get()) root->AppResVersionCheck();
    });
    return;
  }
  AppResVersionCheck();
}

void GameRoot::AppResVersionCheck() {
  Step("AppResVersionCheck");
  auto* control = gameObject()->AddComponent<AppVersionControl>();
  engine::Handle<GameRoot> self(this);
  // The control calls OnComplete from work that begins in its Update and guards it with a flag, so
  // the script client is added once per control.
  control->OnComplete = [self] {
    if (GameRoot* root = self.get()) root->StartScripts();
  };
}

void GameRoot::StartScripts() {
  Step("AddLuaClient");
  gameObject()->AddComponent<engine::lua::LuaClient>();
}

void GameRoot::SetWebFont() {
  if (fontRequest_) fontRequest_->Dispose();
  fontRequest_ = engine::WebRequestAssetBundle::GetAssetBundle(
      Boot::FileUrl(engine::Application::StreamingAssetsPath() + "/res/font.ab"));
  // The completion holds only a weak reference, so it does not keep its own request alive; a
  // request replaced or released in the meantime is ignored.
  std::weak_ptr<engine::WebRequest> weak = fontRequest_;
  engine::Handle<GameRoot> self(this);
  fontRequest_->SendWebRequest()->AddCompleted([self, weak](engine::AsyncOperation&) {
    auto request = weak.lock();
    GameRoot* root = self.get();
    if (!request || !root) return;
    auto* handler = request->handlerAs<engine::DownloadHandlerAssetBundle>();
    engine::AssetBundle* bundle = handler ? handler->assetBundle() : nullptr;
    if (request->result() != engine::WebRequestResult::Success || !bundle) return;
    auto* font = bundle->LoadAsset<engine::Font>("simhei");
    engine::Log::Info(font ? "字体加载成功" : "字体加载失败");
    if (!font) return;
    auto uiFont = std::make_shared<engine::ui::UIFont>("simhei", font);
    engine::ui::FontRegistry::RegisterFont(uiFont, "KaiTi");
    engine::ui::FontRegistry::RegisterFont(uiFont, "FZShengSKSJW_Cu");
    engine::ui::Config::setDefaultFont("KaiTi");
    // Screens that already exist are told to apply the font; either may be absent, since channel
    // builds have no login component.
    if (auto* start = root->GetComponent<AppStartUIControl>()) start->ApplyFont();
    if (auto* login = root->GetComponent<Game::AppLoginControl>()) login->ApplyFont();
  });
}
