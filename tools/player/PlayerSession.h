#pragma once
// One run of the headless player: the app package and the persistent storage in a run folder,
// a content server (the demo's, served on loopback, or a given one), the first scene with the
// boot object and the runtime object, and frames until the Lua client's "Main" has run, the
// chain has ended at the app update, or the time is up. The login screen is answered from the
// options. What happened is summed up at the end.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/player/DebugConsoleOption.h"

namespace morvane::tools {

struct PlayerOptions {
  std::filesystem::path content;  // the demo content (written there when missing)
  std::filesystem::path runDir;   // app package copy and persistent storage (kept across runs)
  std::string serverUrl;          // a content server to use instead of serving content/server
  std::string section = "local";  // the server section the app starts with ([Option] net)
  std::string appVersion;         // the app package's version; empty: the demo's
  std::string loginSection;       // the login screen's choice; empty: its default
  std::string openId = "player";  // the login screen's user id
  bool android = false;           // run as on an Android device (the plug-in's calls are recorded)
  double timeoutSeconds = 120;
  int settleFrames = 30;          // frames run after "Main" so that its first loads can finish
  bool echoLog = false;
  DebugConsoleOption debugConsole;  // started once the runtime has started
};

struct PlayerSummary {
  bool mainRan = false;
  bool appUpdated = false;  // the chain ended with the app package downloaded and handed over
  bool timedOut = false;
  std::string serverUrl;
  std::vector<std::string> steps;
  int frames = 0;
  double seconds = 0;
  int64_t requests = 0;     // answered by the player's own server (0 with a given server)
  int64_t filesServed = 0;
  int64_t bytesServed = 0;
  int64_t filesWritten = 0;  // files new or changed in the asset and template folders
  int64_t bytesWritten = 0;
  int versionRequests = 0;
  std::vector<std::string> errors;          // error and exception entries of the engine log
  std::vector<std::string> deviceCommands;  // commands sent to the Android plug-in
  std::vector<std::string> scriptLines;     // what "Main" printed

  bool ok() const { return (mainRan || appUpdated) && errors.empty() && !timedOut; }
};

// Runs the player once in this process (the process's engine state is its own for the run).
PlayerSummary RunPlayer(const PlayerOptions& options);
std::string FormatSummary(const PlayerSummary& summary);

}  // namespace morvane::tools
