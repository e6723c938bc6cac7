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
#include "tools/player/LogDigest.h"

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
  bool progress = false;          // one line per stage on standard error while it runs
};

// What became of one request the start-up repeats until it succeeds.
struct RequestOutcome {
  std::string name;
  int32_t attempts = 0;
  bool succeeded = false;
  std::string lastError;  // the last failed attempt's status or transport error; empty if none
};

// A download of the update that took its time, or that failed and was queued again.
struct DownloadNote {
  std::string uri;
  int64_t milliseconds = 0;  // slow: the time it took; failed: the longest failed round
  int count = 0;             // failed: rounds that failed
};

struct PlayerSummary {
  bool mainRan = false;
  bool appUpdated = false;  // the chain ended with the app package downloaded and handed over
  bool timedOut = false;
  std::string serverUrl;
  std::vector<std::string> steps;
  // The passes the main camera ran in the last frame, in order, as "event name".
  std::vector<std::string> mainCameraPasses;
  int frames = 0;
  double seconds = 0;
  int64_t peakResidentBytes = 0;  // the process's peak resident memory at the end of the run
  int64_t requests = 0;     // answered by the player's own server (0 with a given server)
  int64_t filesServed = 0;
  int64_t bytesServed = 0;
  int64_t filesWritten = 0;  // files new or changed in the asset and template folders
  int64_t bytesWritten = 0;
  int versionRequests = 0;
  std::vector<std::string> deviceCommands;  // commands sent to the Android plug-in
  std::vector<std::string> scriptLines;     // what "Main" printed
  std::vector<RequestOutcome> repeated;     // every repeated request, in the order of first sends
  std::vector<DownloadNote> slowDownloads;    // succeeded, after 2 s or more
  std::vector<DownloadNote> failedDownloads;  // rounds that failed; the update queues them again
  // Error and exception entries of the engine log that no later attempt answers for.
  LogDigest errors;
  std::filesystem::path logFile;  // the whole engine log of the run
  std::string assetAddress;       // where the asset bundles came from (the section's address)
  // The last frame's draws per camera (in the order the cameras first drew), from the frame record.
  struct CameraDraws {
    std::string camera;
    int draws = 0;
    int64_t instances = 0;
  };
  std::vector<CameraDraws> drawn;

  // Requests that never succeeded although the server was asked (a request dropped before
  // its first answer is not one).
  std::vector<RequestOutcome> Unrecovered() const;
  // Requests a later attempt recovered.
  std::vector<RequestOutcome> Retried() const;
  // Main ran (or the app update was handed over) in time, with nothing left failed.
  bool ok() const { return (mainRan || appUpdated) && !timedOut && errors.empty() && Unrecovered().empty(); }
};

// Runs the player once in this process (the process's engine state is its own for the run).
PlayerSummary RunPlayer(const PlayerOptions& options);
// Sorts one engine log entry into the summary: slow and failed download rounds, repeated
// requests' failures (their outcome is in `repeated`), the rest as errors.
void NoteLogEntry(PlayerSummary& summary, bool isError, const std::string& message);
// At most `maxLines` distinct error lines are printed; the log file holds the rest.
std::string FormatSummary(const PlayerSummary& summary, std::size_t maxLines = 20);

}  // namespace morvane::tools
