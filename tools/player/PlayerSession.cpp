/*
 * Boots the client on a demo content folder, runs it frame by frame and reports what happened.
 * RunPlayer prepares the server, the app package and the persistent folder, builds the first scene
 * by hand, then loops until Lua's main has run and settled, an app update has ended the chain, or
 * time is up. Meanwhile a log listener, which may be called from several threads, fills the log
 * file and parts of the summary under one mutex. Engine state is collected before shutdown, while
 * server and file counts are taken after it. FormatSummary turns the result into text.
 */
#include "tools/player/PlayerSession.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/device/AndroidBridge.h"
#include "engine/lua/LuaClient.h"
#include "engine/net/WebRequest.h"
#include "assets/steps/AssetsAction.h"
#include "assets/steps/DownloadStep.h"
#include "framework/net/RepeatRequest.h"
#include "framework/settings/LocalSetting.h"
#include "startup/Startup_lua.h"
#include "startup/ZFRuntime.h"
#include "world/FrameworkPipeline.h"
#include "world/ZScene.h"
#include "world/ZSceneMgr.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/srp/ScriptableRendererData.h"
#include "engine/ui/Root.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/PipelineTypes.h"
#include "pipeline/UIBlitObject.h"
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

// Keys are paths relative to the root with forward slashes, so two snapshots of one folder can be
// compared entry by entry. A missing folder gives an empty map, and an error while walking ends
// the walk with what was gathered so far.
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

// Files already in the target are overwritten, so a run folder can be used again; files that exist
// only in the target stay. The error of creating the folder is not looked at by itself, since the
// copy reuses the same code and a failure there throws.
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
  // Called after every frame: until the screen and its three controls exist, it returns without
  // setting the flag, so the next frame tries again.
  if (!login || !login->enterBtn || !login->serverCb || !login->openidTxt) return;
  answered = true;
  // An empty section leaves the screen's own choice in place.
  if (!options.loginSection.empty()) login->serverCb->setValue(options.loginSection);
  login->openidTxt->setText(options.openId);
  login->enterBtn->Click();
}

bool ChainEndedAtAppUpdate() {
  GameRoot* root = GameRoot::Instance();
  auto* install = root ? root->GetComponent<AppInstallControl>() : nullptr;
  if (!install) return false;
  const auto outcome = install->outcome();
  // Every outcome other than None and Running counts as an end, so a failed update stops the run
  // as well as an installed one.
  return outcome != AppInstallControl::Outcome::None && outcome != AppInstallControl::Outcome::Running;
}

const char* TypeLabel(engine::LogType type) {
  switch (type) {
    case engine::LogType::Error: return "error: ";
    case engine::LogType::Assert: return "assert: ";
    case engine::LogType::Warning: return "warning: ";
    case engine::LogType::Exception: return "exception: ";
    case engine::LogType::Log: break;
  }
  return "";
}

std::string Megabytes(int64_t bytes) {
  char text[32];
  // Counts in units of 1024 * 1024 bytes: 1572864 bytes read as "1.5".
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// Where the start-up is, as one line: the stage, and for the downloads how far they are.
std::string StageNow(bool mainRan) {
  // Works from the name of the last step run. The text before the first colon is what ProgressLine
  // takes as the stage, so "update: checking ..." and "update: downloading ..." are one stage with
  // changing details; a new text needs its colon placed with that in mind.
  if (mainRan) return "Main ran";
  const auto& steps = GameRoot::StepsRun();
  const std::string last = steps.empty() ? std::string() : steps.back();
  if (last == "AddLuaClient") return "templates and Lua packs";
  if (last == "AppResVersionCheck") {
    auto step = AssetsAction::GetCurrentStep();
    if (auto download = std::dynamic_pointer_cast<::DownloadStep>(step)) {
      return "update: downloading " + std::to_string(download->downloadCount()) + "/" +
             std::to_string(download->maxCount()) + " files, " + Megabytes(download->downloadBytes()) + "/" +
             Megabytes(download->maxLength()) + " MB";
    }
    return step ? "update: checking the asset lists and files" : "update";
  }
  if (last == "AppInstall") return "app update: downloading the app package";
  if (last == "LoginComplete" || last == "InitControl" || last == "AppVersionCheck" || last == "ReviewServer")
    return "version document";
  return "start screen";
}

// One line per stage on standard error. On a terminal the line is rewritten in place while its
// figures change; elsewhere each stage's line is printed once, when the next stage begins.
class ProgressLine {
 public:
  ProgressLine(bool on, std::chrono::steady_clock::time_point started)
      : on_(on), terminal_(on && isatty(fileno(stderr)) != 0), started_(started) {}

  void Show(const std::string& line) {
    if (!on_ || line == line_) return;
    const bool newStage = Stage(line) != Stage(line_);
    if (terminal_) {
      const auto now = std::chrono::steady_clock::now();
      // Within a stage the terminal is redrawn at most every 200 ms. A change that comes sooner is
      // only remembered, so that End can still print the latest figures. A new stage is drawn at
      // once.
      if (!newStage && now - shown_ < std::chrono::milliseconds(200)) {
        line_ = line;
        return;
      }
      shown_ = now;
      // A new stage first moves to a fresh line, which leaves the previous one standing. The
      // carriage return then goes back to the first column, and the escape sequence clears what a
      // longer earlier text left behind.
      std::fprintf(stderr, "%s\r[%5.1f s] %s\033[K", newStage && !line_.empty() ? "\n" : "", Elapsed(), line.c_str());
    } else if (newStage && !line_.empty()) {
      // Prints the remembered line, not the new one: the stage that just ended, with its last
      // figures and the time at which it ended.
      std::fprintf(stderr, "[%5.1f s] %s\n", Elapsed(), line_.c_str());
    }
    line_ = line;
    std::fflush(stderr);
  }
  void End() {
    // Prints the stage still open, which Show has not yet written when the output is not a
    // terminal. Clearing the line afterwards makes a second call do nothing.
    if (!on_ || line_.empty()) return;
    if (terminal_)
      std::fprintf(stderr, "\r[%5.1f s] %s\033[K\n", Elapsed(), line_.c_str());
    else
      std::fprintf(stderr, "[%5.1f s] %s\n", Elapsed(), line_.c_str());
    line_.clear();
  }

 private:
  // Without a colon, find gives npos and the whole line is the stage.
  static std::string Stage(const std::string& line) { return line.substr(0, line.find(':')); }
  double Elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count(); }

  bool on_;
  bool terminal_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point shown_{};
  std::string line_;
};

// The download worker's lines: "<head><slot> 耗时 : <ms> uri : <address>".
bool ParseDownloadLine(const std::string& message, const std::string& head, DownloadNote& note) {
  // For "<head>2 耗时 : 350 uri : a/b.ab" the first " : " after the head leads to 350, where the
  // number reading stops at the space, and the text after " uri : " is the address "a/b.ab". The
  // note is left untouched unless the whole shape matches.
  if (message.rfind(head, 0) != 0) return false;
  const auto took = message.find(" : ", head.size());
  const auto uri = message.find(" uri : ", head.size());
  // The address marker itself contains " : ", so in a line without a time the first match falls
  // inside that marker and uri comes before took; such a line is refused.
  if (took == std::string::npos || uri == std::string::npos || uri < took) return false;
  note.uri = message.substr(uri + 7);
  note.milliseconds = std::atoll(message.c_str() + took + 3);
  return true;
}

}  // namespace

// The kernel keeps the high-water mark of the process's resident set (in KiB on Linux).
static int64_t PeakResidentBytes() {
  rusage usage{};
  // Zero stands for "not known", and FormatSummary then leaves out the memory line.
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// Sorts one error entry into the summary: download lines go to their own lists, and the rest to
// the error digest. It takes no lock itself; RunPlayer's listener calls it with the log mutex
// held.
void NoteLogEntry(PlayerSummary& summary, bool isError, const std::string& message) {
  if (!isError) return;
  DownloadNote note;
  // A successful download gets this far only when it was logged at an error level; those are the
  // ones listed as slow.
  if (ParseDownloadLine(message, "WebClient下载成功 ", note)) {
    summary.slowDownloads.push_back(note);
    return;
  }
  if (ParseDownloadLine(message, "WebClient下载失败 ", note)) {
    // Failures of one address share a note: two that took 300 ms and 900 ms become a count of 2
    // with 900 ms.
    for (auto& seen : summary.failedDownloads) {
      if (seen.uri != note.uri) continue;
      ++seen.count;
      seen.milliseconds = std::max(seen.milliseconds, note.milliseconds);
      return;
    }
    note.count = 1;
    summary.failedDownloads.push_back(note);
    return;
  }
  // A failed attempt of a Lua file the loader asks for again: its outcome is in the report of
  // repeated requests.
  if (message.rfind("Lua temp load fail : ", 0) == 0) return;
  summary.errors.Add(message);
}

// A request that has not succeeded but has no error recorded is left out, because there is no
// failure to report for it.
std::vector<RequestOutcome> PlayerSummary::Unrecovered() const {
  std::vector<RequestOutcome> out;
  for (const auto& r : repeated)
    if (!r.succeeded && !r.lastError.empty()) out.push_back(r);
  return out;
}

std::vector<RequestOutcome> PlayerSummary::Retried() const {
  std::vector<RequestOutcome> out;
  for (const auto& r : repeated)
    if (r.succeeded && r.attempts > 1) out.push_back(r);
  return out;
}

PlayerSummary RunPlayer(const PlayerOptions& given) {
  PlayerSummary summary;
  // Absolute folders: worker threads and the device bridge resolve them without the cwd.
  PlayerOptions options = given;
  options.content = fs::absolute(given.content);
  options.runDir = fs::absolute(given.runDir);
  const auto started = std::chrono::steady_clock::now();

  // A demo already in the folder is used as it is; it is written only when none is found.
  if (!DemoContent::Present(options.content)) DemoContent::Write(options.content);
  // Stays null when the caller names a server. The request and byte counts then keep their initial
  // values, as there is no local server to ask.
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
  // Written after the copy, because only now is the server's address known.
  WriteFileAtomic(app / "BaseSetting.ini", DemoContent::AppSettings(settings));
  std::error_code ec;
  fs::create_directories(persistent, ec);
  // Taken before the client starts, so files left by an earlier run in the same folder are not
  // counted as downloads of this one.
  const auto before = Snapshot(persistent);

  auto& state = engine::Application::State();
  state.persistentDataPath = persistent.string();
  state.streamingAssetsPath = app.string();
  state.platform = options.android ? engine::RuntimePlatform::Android : engine::RuntimePlatform::LinuxPlayer;
  state.isEditor = false;
  engine::Log::SetEcho(options.echoLog);
  // The whole log goes to a file in the run folder; the summary sorts out what went wrong.
  summary.logFile = options.runDir / "player.log";
  std::ofstream logFile(summary.logFile, std::ios::trunc);
  std::mutex logMutex;
  // The callback holds references to the summary, the file and the mutex, all locals of this
  // function, so it must be removed before the function returns. The lock keeps entries from
  // different threads from mixing in the file and in the summary's lists.
  const int listener = engine::Log::AddThreadedListener([&](const engine::LogEntry& e) {
    std::lock_guard lock(logMutex);
    if (logFile) logFile << TypeLabel(e.type) << e.message << '\n';
    const bool isError =
        e.type == engine::LogType::Error || e.type == engine::LogType::Exception || e.type == engine::LogType::Assert;
    // Only the first 500 bytes go to the summary, and they also decide which errors count as the
    // same kind; the file gets the whole message.
    NoteLogEntry(summary, isError, e.message.substr(0, 500));
    if (e.message.rfind("Main: ", 0) == 0) summary.scriptLines.push_back(e.message);
  });
  Framework::Http::RepeatRequest::ResetForTests();
  // Frames are a thirtieth of a second of game time, however fast they run.
  engine::Time::SetFixedFrameStep(1.0 / 30.0);

  InstallScriptBindings();
  // The project's graphics settings: the framework's passes, then the game's own feature hub and
  // the UI compositing pass.
  Lumeth::Rendering::RegisterPipelineTypes();
  engine::RenderPipelineAsset* pipeline = ZRender::InstallFrameworkPipeline();
  auto& features = pipeline->rendererDataList.front()->rendererFeatures;
  // Appended behind the framework's own features, in this order, and the renderer data is marked
  // dirty once the list is complete.
  features.emplace_back(engine::Object::New<Lumeth::Rendering::GlobalAdditionFeature>());
  features.emplace_back(engine::Object::New<UIBlitObject>());
  pipeline->rendererDataList.front()->SetDirty();

  // The first scene: the runtime object and the boot object, as the scene's author placed them.
  engine::SceneManager::CreateScene("boot");
  auto* runtimeObject = engine::GameObject::Create("ZFRuntime");
  runtimeObject->AddComponent<ZFRuntime>();
  auto* bootObject = engine::GameObject::Create("GameRoot");
  // The object is inactive while the component is added and closeLog is set, so the field has its
  // value before the object is activated.
  bootObject->SetActive(false);
  bootObject->AddComponent<GameRoot>()->closeLog = false;
  bootObject->SetActive(true);
  // The game camera of the first scene, kept across the scenes the scripts load.
  auto* cameraObject = engine::GameObject::Create("Main Camera");
  cameraObject->setTag(engine::Camera::MainCameraTag);
  // Every layer except the UI layer: the mask has all bits set but that one.
  cameraObject->AddComponent<engine::Camera>()->setCullingMask(~(1 << engine::ui::StageCamera::UILayer));
  engine::GameObject::DontDestroyOnLoad(cameraObject);

  // Counted from the start of RunPlayer, so writing the demo and copying the package use up part
  // of the allowed time.
  const auto deadline = started + std::chrono::duration<double>(options.timeoutSeconds);
  ProgressLine progress(options.progress, started);
  bool answered = false;
  // Negative means that main has not run yet. After that it holds the frames still to go: with
  // settleFrames at 2 and the camera drawing, the loop runs two more frames after the one in which
  // main was seen, and with 0 it ends in that same frame.
  int settle = -1;
  constexpr int kDrawWaitFrames = 1000;
  int drawWait = 0;
  while (true) {
    engine::Player::Frame();
    ++summary.frames;
    if (summary.frames == 1) StartDebugConsole(options.debugConsole);
    AnswerLogin(options, answered);
    auto* client = engine::lua::LuaClient::Instance();
    progress.Show(StageNow(client && client->mainRan()));
    if (settle < 0 && client && client->mainRan()) settle = options.settleFrames;
    if (settle == 0) break;
    // What the scripts load at start (a scene, a big world) takes frames of its own: until the
    // main camera draws, the count waits (for at most kDrawWaitFrames, so a run that draws
    // nothing still ends).
    bool waiting = false;
    if (settle > 0 && drawWait < kDrawWaitFrames) {
      engine::Camera* camera = engine::Camera::main();
      const auto& draws = engine::FrameRecord::Last().draws;
      // No main camera counts as not drawing. The wait is a total over the whole run and is not
      // reset when drawing starts, so frames without a draw can hold the countdown back 1000 times
      // at most.
      waiting = !camera || std::none_of(draws.begin(), draws.end(), [&](const auto& d) { return d.camera.get() == camera; });
      if (waiting) ++drawWait;
    }
    if (settle > 0 && !waiting) --settle;
    if (ChainEndedAtAppUpdate()) break;
    // Looked at after the other two ways out, so a run that finishes in the very frame that passes
    // the limit is not called timed out. The check comes between frames, so a long frame can
    // overrun the limit.
    if (std::chrono::steady_clock::now() >= deadline) {
      summary.timedOut = true;
      break;
    }
    // Downloads run on other threads; they are given the machine between frames.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

  progress.End();
  // From here to the shutdown the results are read from live objects and records; Quit must not
  // come before them.
  auto* client = engine::lua::LuaClient::Instance();
  summary.mainRan = client && client->mainRan();
  summary.assetAddress = LocalSetting::bundleUrl;
  for (const auto& r : Framework::Http::RepeatRequest::Report())
    summary.repeated.push_back({r.name, r.attempts, r.succeeded, r.lastError});
  if (GameRoot* root = GameRoot::Instance()) {
    if (auto* install = root->GetComponent<AppInstallControl>())
      summary.appUpdated = install->outcome() == AppInstallControl::Outcome::Installed;
  }
  // Without a main camera the list stays empty, and FormatSummary says that it ran no passes.
  if (engine::Camera* camera = engine::Camera::main())
    for (const auto* p : engine::FrameRecord::Last().PassesFor(camera))
      summary.mainCameraPasses.push_back(std::to_string(p->event) + " " + p->name);
  // What the last frame drew, per camera, from the frame record.
  for (const auto& d : engine::FrameRecord::Last().draws) {
    const std::string camera = d.camera ? d.camera->gameObject()->name() : std::string("(no camera)");
    // Cameras are grouped by name in the order of their first draw, so two cameras with the same
    // name share one entry.
    auto seen = std::find_if(summary.drawn.begin(), summary.drawn.end(), [&](const auto& c) { return c.camera == camera; });
    if (seen == summary.drawn.end()) seen = summary.drawn.insert(summary.drawn.end(), {camera, 0, 0});
    ++seen->draws;
    seen->instances += d.instanceCount;
  }
  summary.steps = GameRoot::StepsRun();
  summary.versionRequests = GameRoot::VersionRequests();
  for (const auto& call : engine::AndroidRuntime::Calls()) {
    // Of the recorded device calls only "CmdString" with at least one argument is kept. Its first
    // two arguments are joined by a space, and one that is not a string becomes empty text.
    if (call.method != "CmdString" || call.args.empty()) continue;
    std::string line = call.args[0].AsString().value_or("");
    if (call.args.size() > 1) line.append(" ").append(call.args[1].AsString().value_or(""));
    summary.deviceCommands.push_back(line);
  }

  // Shut down as the app does on quit: every behaviour told, the download workers joined.
  engine::Player::Quit();
  engine::WebRequest::AbortAll();
  // Removed only after the quit and the abort, so what they log still reaches the file. The file
  // is then closed under the mutex the callback uses.
  engine::Log::RemoveThreadedListener(listener);
  {
    std::lock_guard lock(logMutex);
    logFile.close();
  }
  engine::Time::SetFixedFrameStep(0);
  if (server) {
    // Stopped before its counters are read, so that they no longer change.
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
    // A file counts as written when it is new or when its size or time differs from the first
    // snapshot; a rewrite with the same size is thus noticed by its time.
    if (it != before.end() && it->second.size == stamp.size && it->second.time == stamp.time) continue;
    ++summary.filesWritten;
    summary.bytesWritten += static_cast<int64_t>(stamp.size);
  }
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  summary.peakResidentBytes = PeakResidentBytes();
  // The scene the scripts loaded goes while the engine is whole: left to the end of the
  // process, its world would be torn down after the statics it hands packs through.
  if (auto scene = ZRender::ZSceneMgr::Current) {
    // The local copy keeps the scene alive while Current is cleared, so Current is already empty
    // when Dispose runs.
    ZRender::ZSceneMgr::Current.reset();
    scene->Dispose();
  }
  return summary;
}

// Builds the report from the summary alone. Parts that have nothing to say, such as memory,
// retries or the log path, are left out, while the fixed lines like "drawn" and "errors" appear
// even when empty.
std::string FormatSummary(const PlayerSummary& s, std::size_t maxLines) {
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
  // The fixed format and the precision of 2 stay set on the stream, so the memory figure below
  // also gets two decimals.
  out << "  frames:      " << s.frames << " in " << std::fixed;
  out.precision(2);
  out << s.seconds << " s\n";
  if (s.peakResidentBytes > 0)
    out << "  memory:      peak resident " << (static_cast<double>(s.peakResidentBytes) / (1 << 20)) << " MiB\n";
  out << "  drawn:       ";
  if (s.drawn.empty()) out << "nothing";
  for (std::size_t i = 0; i < s.drawn.size(); ++i)
    out << (i ? "; " : "") << s.drawn[i].camera << " " << s.drawn[i].draws << " draws, " << s.drawn[i].instances
        << " instances";
  out << "\n";
  out << "  downloaded:  " << s.filesWritten << " files, " << s.bytesWritten << " bytes stored";
  if (!s.assetAddress.empty()) out << " from " << s.assetAddress;
  // Left out when both counts are zero, as they are with a server given by the caller.
  if (s.requests > 0 || s.filesServed > 0)
    out << "; server answered " << s.requests << " requests, " << s.filesServed << " with a body, " << s.bytesServed
        << " bytes";
  out << "\n";
  out << "  version:     " << s.versionRequests << " request(s) for the version document\n";
  out << "  passes:      ";
  for (std::size_t i = 0; i < s.mainCameraPasses.size(); ++i) out << (i ? " > " : "") << s.mainCameraPasses[i];
  if (s.mainCameraPasses.empty()) out << "(the main camera ran none)";
  out << "\n";
  for (const auto& c : s.deviceCommands) out << "  device:      " << c << "\n";
  for (const auto& l : s.scriptLines) out << "  script:      " << l << "\n";
  for (const auto& r : s.Retried())
    out << "  retried:     " << r.name << " (" << r.attempts << " attempts; last failure " << r.lastError << ")\n";
  // Shares the "retried" label with the repeated requests above, but comes from the failure lines
  // in the log.
  for (const auto& d : s.failedDownloads)
    out << "  retried:     " << d.uri << " (download failed " << d.count << (d.count == 1 ? " time" : " times")
        << ", queued again)\n";
  for (const auto& d : s.slowDownloads) out << "  slow:        " << d.uri << " (" << d.milliseconds << " ms)\n";
  for (const auto& r : s.Unrecovered())
    out << "  unrecovered: " << r.name << " after " << r.attempts << (r.attempts == 1 ? " attempt" : " attempts")
        << ", last error: " << r.lastError << "\n";
  out << "  errors:      " << s.errors.total();
  // Five errors of two kinds read as "5 (2 distinct)"; when no kind repeats, the total says
  // enough.
  if (s.errors.total() != static_cast<int>(s.errors.entries().size()))
    out << " (" << s.errors.entries().size() << " distinct)";
  out << "\n";
  std::size_t shown = 0;
  for (const auto& e : s.errors.entries()) {
    // Compares before counting: with maxLines at 2 and five kinds, two are printed and the third
    // pass writes "3 more" and stops. With maxLines at 0 only that closing line appears.
    if (shown++ == maxLines) {
      out << "    ... " << (s.errors.entries().size() - maxLines) << " more distinct entries in the log\n";
      break;
    }
    out << "    " << e.first;
    if (e.count > 1) out << " (" << e.count << " times)";
    out << "\n";
  }
  if (!s.logFile.empty()) out << "  log:         " << s.logFile.string() << "\n";
  return out.str();
}

}  // namespace morvane::tools
