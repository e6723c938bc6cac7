#include "tools/player/PlayerSession.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/device/AndroidBridge.h"
#include "engine/lua/LuaClient.h"
#include "engine/net/WebRequest.h"
#include "startup/Startup_lua.h"
#include "startup/ZFRuntime.h"
#include "world/FrameworkPipeline.h"
#include "startup/boot/AppInstallControl.h"
#include "startup/boot/AppLoginControl.h"
#include "startup/boot/GameRoot.h"
#include "tools/content/BundleWriter.h"
#include "tools/player/DemoContent.h"
#include "tools/player/StaticFileServer.h"

namespace morvane::tools {
namespace {

namespace fs = std::filesystem;

struct FileStamp {
  uintmax_t size = 0;
  fs::file_time_type time{};
};

std::map<std::string, FileStamp> Snapshot(const fs::path& root) {
  std::map<std::string, FileStamp> out;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    FileStamp s;
    s.size = it->file_size(ec);
    s.time = it->last_write_time(ec);
    out[fs::relative(it->path(), root, ec).generic_string()] = s;
  }
  return out;
}

void CopyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) throw std::runtime_error("cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
}

// Answers the login screen once, as a developer would: the chosen section, then the id.
void AnswerLogin(const PlayerOptions& options, bool& answered) {
  if (answered) return;
  GameRoot* root = GameRoot::Instance();
  auto* login = root ? root->GetComponent<Game::AppLoginControl>() : nullptr;
  if (!login || !login->enterBtn || !login->serverCb || !login->openidTxt) return;
  answered = true;
  if (!options.loginSection.empty()) login->serverCb->setValue(options.loginSection);
  login->openidTxt->setText(options.openId);
  login->enterBtn->Click();
}

bool ChainEndedAtAppUpdate() {
  GameRoot* root = GameRoot::Instance();
  auto* install = root ? root->GetComponent<AppInstallControl>() : nullptr;
  if (!install) return false;
  const auto outcome = install->outcome();
  return outcome != AppInstallControl::Outcome::None && outcome != AppInstallControl::Outcome::Running;
}

}  // namespace

PlayerSummary RunPlayer(const PlayerOptions& given) {
  PlayerSummary summary;
  // Absolute folders: worker threads and the device bridge resolve them without the cwd.
  PlayerOptions options = given;
  options.content = fs::absolute(given.content);
  options.runDir = fs::absolute(given.runDir);
  const auto started = std::chrono::steady_clock::now();

  if (!DemoContent::Present(options.content)) DemoContent::Write(options.content);
  std::unique_ptr<StaticFileServer> server;
  summary.serverUrl = options.serverUrl;
  if (summary.serverUrl.empty()) {
    server = std::make_unique<StaticFileServer>(options.content / "server");
    summary.serverUrl = server->BaseUrl();
  } else if (summary.serverUrl.back() != '/') {
    summary.serverUrl += '/';
  }

  // The app package: the demo's, with settings naming this server.
  const fs::path app = options.runDir / "app";
  const fs::path persistent = options.runDir / "persistent";
  CopyTree(options.content / "app", app);
  DemoContent::Settings settings;
  settings.baseUrl = summary.serverUrl;
  settings.section = options.section;
  if (!options.appVersion.empty()) settings.appVersion = options.appVersion;
  WriteFileAtomic(app / "BaseSetting.ini", DemoContent::AppSettings(settings));
  std::error_code ec;
  fs::create_directories(persistent, ec);
  const auto before = Snapshot(persistent);

  auto& state = engine::Application::State();
  state.persistentDataPath = persistent.string();
  state.streamingAssetsPath = app.string();
  state.platform = options.android ? engine::RuntimePlatform::Android : engine::RuntimePlatform::LinuxPlayer;
  state.isEditor = false;
  engine::Log::SetEcho(options.echoLog);
  std::mutex logMutex;
  const int listener = engine::Log::AddThreadedListener([&](const engine::LogEntry& e) {
    std::lock_guard lock(logMutex);
    if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception || e.type == engine::LogType::Assert)
      summary.errors.push_back(e.message.substr(0, 500));
    if (e.message.rfind("Main: ", 0) == 0) summary.scriptLines.push_back(e.message);
  });
  // Frames are a thirtieth of a second of game time, however fast they run.
  engine::Time::SetFixedFrameStep(1.0 / 30.0);

  InstallScriptBindings();
  ZRender::InstallFrameworkPipeline();  // the project's graphics settings

  // The first scene: the runtime object and the boot object, as the scene's author placed them.
  engine::SceneManager::CreateScene("boot");
  auto* runtimeObject = engine::GameObject::Create("ZFRuntime");
  runtimeObject->AddComponent<ZFRuntime>();
  auto* bootObject = engine::GameObject::Create("GameRoot");
  bootObject->SetActive(false);
  bootObject->AddComponent<GameRoot>()->closeLog = false;
  bootObject->SetActive(true);

  const auto deadline = started + std::chrono::duration<double>(options.timeoutSeconds);
  bool answered = false;
  int settle = -1;
  while (true) {
    engine::Player::Frame();
    ++summary.frames;
    if (summary.frames == 1) StartDebugConsole(options.debugConsole);
    AnswerLogin(options, answered);
    auto* client = engine::lua::LuaClient::Instance();
    if (settle < 0 && client && client->mainRan()) settle = options.settleFrames;
    if (settle == 0) break;
    if (settle > 0) --settle;
    if (ChainEndedAtAppUpdate()) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      summary.timedOut = true;
      break;
    }
    // Downloads run on other threads; they are given the machine between frames.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

  auto* client = engine::lua::LuaClient::Instance();
  summary.mainRan = client && client->mainRan();
  if (GameRoot* root = GameRoot::Instance()) {
    if (auto* install = root->GetComponent<AppInstallControl>())
      summary.appUpdated = install->outcome() == AppInstallControl::Outcome::Installed;
  }
  summary.steps = GameRoot::StepsRun();
  summary.versionRequests = GameRoot::VersionRequests();
  for (const auto& call : engine::AndroidRuntime::Calls()) {
    if (call.method != "CmdString" || call.args.empty()) continue;
    std::string line = call.args[0].AsString().value_or("");
    if (call.args.size() > 1) line.append(" ").append(call.args[1].AsString().value_or(""));
    summary.deviceCommands.push_back(line);
  }

  // Shut down as the app does on quit: every behaviour told, the download workers joined.
  engine::Player::Quit();
  engine::WebRequest::AbortAll();
  engine::Log::RemoveThreadedListener(listener);
  engine::Time::SetFixedFrameStep(0);
  if (server) {
    server->Stop();
    const auto stats = server->stats();
    summary.requests = stats.requests;
    summary.filesServed = stats.files;
    summary.bytesServed = stats.bytes;
  }
  for (const auto& [path, stamp] : Snapshot(persistent)) {
    // Downloads land in the asset and template folders; the settings file at the top and the
    // bundle-use records are the client's own writing.
    if (path.find('/') == std::string::npos || path.rfind("assets/", 0) == 0) continue;
    auto it = before.find(path);
    if (it != before.end() && it->second.size == stamp.size && it->second.time == stamp.time) continue;
    ++summary.filesWritten;
    summary.bytesWritten += static_cast<int64_t>(stamp.size);
  }
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return summary;
}

std::string FormatSummary(const PlayerSummary& s) {
  std::ostringstream out;
  out << "morvane-player summary\n";
  out << "  result:      "
      << (s.ok() ? (s.mainRan ? "Main ran" : "app update downloaded and handed to the installer")
                 : (s.timedOut ? "timed out" : "failed"))
      << "\n";
  out << "  server:      " << s.serverUrl << "\n";
  out << "  steps:       ";
  for (std::size_t i = 0; i < s.steps.size(); ++i) out << (i ? " > " : "") << s.steps[i];
  out << "\n";
  out << "  frames:      " << s.frames << " in " << std::fixed;
  out.precision(2);
  out << s.seconds << " s\n";
  out << "  downloaded:  " << s.filesWritten << " files, " << s.bytesWritten << " bytes stored";
  if (s.requests > 0 || s.filesServed > 0)
    out << "; server answered " << s.requests << " requests, " << s.filesServed << " with a body, " << s.bytesServed
        << " bytes";
  out << "\n";
  out << "  version:     " << s.versionRequests << " request(s) for the version document\n";
  for (const auto& c : s.deviceCommands) out << "  device:      " << c << "\n";
  for (const auto& l : s.scriptLines) out << "  script:      " << l << "\n";
  out << "  errors:      " << s.errors.size() << "\n";
  for (const auto& e : s.errors) out << "    " << e << "\n";
  return out.str();
}

}  // namespace morvane::tools
