// morvane-player: boots the runtime as a phone would, headless, and says what happened.
//
//   morvane-player [--content DIR] [--run DIR] [--server URL] [--section NAME] [--channel]
//                  [--app-version V] [--login-section NAME] [--openid ID] [--android]
//                  [--timeout SECONDS] [--log] [--debug-console ADDR:PORT --debug-key KEY]
//
// Without --server the demo content (written to --content when missing) is served on loopback.
// The run folder keeps the app package copy and the persistent storage between runs, so a
// second run finds everything downloaded already. Exit status 0 when Main ran (or the chain
// ended with the app update handed over) without an error in the log; 1 otherwise; 2 for
// wrong arguments.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/player/PlayerSession.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: morvane-player [--content DIR] [--run DIR] [--server URL] [--section NAME] [--channel]\n"
               "                      [--app-version V] [--login-section NAME] [--openid ID] [--android]\n"
               "                      [--timeout SECONDS] [--log]\n"
               "                      [--debug-console ADDR:PORT --debug-key KEY]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  morvane::tools::PlayerOptions options;
  options.content = "demo-content";
  options.runDir = "demo-run";
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    bool bad = false;
    if (morvane::tools::ParseDebugConsoleArg(args, i, options.debugConsole, bad)) {
      if (bad) return Usage();
    } else if (a == "--content" && value(v)) {
      options.content = v;
    } else if (a == "--run" && value(v)) {
      options.runDir = v;
    } else if (a == "--server" && value(v)) {
      options.serverUrl = v;
    } else if (a == "--section" && value(v)) {
      options.section = v;
    } else if (a == "--channel") {
      options.section = "store";
    } else if (a == "--app-version" && value(v)) {
      options.appVersion = v;
    } else if (a == "--login-section" && value(v)) {
      options.loginSection = v;
    } else if (a == "--openid" && value(v)) {
      options.openId = v;
    } else if (a == "--android") {
      options.android = true;
    } else if (a == "--timeout" && value(v)) {
      double seconds = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
      if (ec != std::errc() || end != v.data() + v.size() || seconds <= 0) return Usage();
      options.timeoutSeconds = seconds;
    } else if (a == "--log") {
      options.echoLog = true;
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      return Usage();
    }
  }
  try {
    const auto summary = morvane::tools::RunPlayer(options);
    std::fputs(morvane::tools::FormatSummary(summary).c_str(), stdout);
    return summary.ok() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvane-player: %s\n", e.what());
    return 1;
  }
}
