// morvane-player: boots the runtime as a phone would, headless, and says what happened.
// Run it with --help for its options, exit statuses and files.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <filesystem>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "tools/player/DemoContent.h"
#include "tools/player/PlayerSession.h"

namespace {

// Text only: the defaults demo-content and demo-run are set separately at the top of main, so a
// change to either belongs in both places.
constexpr const char* kHelp =
    "usage: morvane-player [options]\n"
    "\n"
    "Boots the runtime headless, as a phone does: start screen, login screen (answered from the\n"
    "options), version document, app version, resource update, Lua templates and packs, then the\n"
    "Lua client's Main. A summary follows on standard output.\n"
    "\n"
    "options:\n"
    "  --content DIR        the demo content (default demo-content; written there when missing)\n"
    "  --run DIR            the run folder (default demo-run): the app package copy in app/, the\n"
    "                       persistent storage in persistent/ (kept, so a second run downloads\n"
    "                       nothing) and the whole engine log of the last run in player.log\n"
    "  --server URL         use this content server instead of serving DIR/server on loopback\n"
    "  --section NAME       the server section to start with (default local; one of the sections\n"
    "                       of the settings: local, test, store, review)\n"
    "  --channel            a channel build: section store, no login screen, review server when\n"
    "                       the app is newer than the server's\n"
    "  --app-version V      the app package's version (default 1.0.0, the server's); an older one\n"
    "                       downloads the server's app and hands it to the installer\n"
    "  --login-section NAME the login screen's server choice (default: its preselected one)\n"
    "  --openid ID          the login screen's user id (default player)\n"
    "  --android            run as on an Android device (commands to the plug-in are recorded)\n"
    "  --timeout SECONDS    give up after this long (default 120)\n"
    "  --log                echo the engine log on standard output\n"
    "  --progress           one progress line per stage on standard error (the default when\n"
    "                       standard error is a terminal)\n"
    "  --quiet              no progress lines\n"
    "  --help, -h           this text\n"
    "\n"
    "exit status:\n"
    "  0  Main ran, or the app update was handed to the installer, with nothing left failed\n"
    "     (requests a later attempt recovered and slow downloads are listed, not counted)\n"
    "  1  Main did not run, the time ran out, a request never succeeded or an error was logged\n"
    "  2  bad arguments\n";

// Returns 2, the bad-arguments status, so that main can end with return Usage(...).
int Usage(const std::string& why) {
  std::fprintf(stderr, "morvane-player: %s\n(morvane-player --help describes the options)\n", why.c_str());
  return 2;
}

}  // namespace

// Collects the arguments into one PlayerOptions, checks the section names on the final values,
// then runs the session. Plain options overwrite their field from left to right, so of two --run
// the later wins.
int main(int argc, char** argv) {
  morvane::tools::PlayerOptions options;
  options.content = "demo-content";
  options.runDir = "demo-run";
  // The terminal test is just the starting value: --progress and --quiet overwrite it, so --quiet
  // --progress ends at 1.
  int progress = isatty(fileno(stderr)) != 0 ? 1 : 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the current one and moves i onto it, so the loop does not read it
    // as an option. When there is none it returns false with i unchanged, the && in the branch
    // fails and the chain runs on to the final else.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    bool bad = false;
    if (morvane::tools::ParseDebugConsoleArg(args, i, options.debugConsole, bad)) {
      if (bad) return Usage("--debug-console takes ADDR:PORT and --debug-key a key of 0x and eight lowercase hex digits");
    } else if (a == "--content" && value(v)) {
      options.content = v;
    } else if (a == "--run" && value(v)) {
      options.runDir = v;
    } else if (a == "--server" && value(v)) {
      options.serverUrl = v;
    } else if (a == "--section" && value(v)) {
      options.section = v;
    } else if (a == "--channel") {
      // Writes the same field as --section, so --channel --section test starts with test.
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
      // from_chars stops at the first character it cannot use, so the whole text must have been
      // consumed: "10s" yields 10 but stops at the s and is refused, as are "0" and "-5".
      if (ec != std::errc() || end != v.data() + v.size() || seconds <= 0)
        return Usage("--timeout takes a number of seconds above 0, not \"" + v + "\"");
      options.timeoutSeconds = seconds;
    } else if (a == "--log") {
      options.echoLog = true;
    } else if (a == "--progress") {
      progress = 1;
    } else if (a == "--quiet") {
      progress = 0;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else {
      // An option whose value is missing lands here too, which is why the first message names both
      // causes: a closing --run gets it, while --run=x or a bare word is called an unknown
      // argument.
      return Usage(a.rfind("--", 0) == 0 && a.find('=') == std::string::npos && a != "--"
                       ? "unknown option or missing value: " + a
                       : "unknown argument: " + a);
    }
  }
  options.progress = progress != 0;
  const auto sections = morvane::tools::DemoContent::Sections();
  for (const std::string* name : {&options.section, &options.loginSection}) {
    // An empty login section leaves the choice to the login screen. The test compares addresses,
    // so an empty --section is still looked up.
    if (name->empty() && name == &options.loginSection) continue;
    bool known = false;
    std::string list;
    for (const auto& s : sections) {
      known = known || s == *name;
      list += (list.empty() ? "" : ", ") + s;
    }
    if (!known) return Usage("no server section \"" + *name + "\" in the settings; they have " + list);
  }
  if (!morvane::tools::DemoContent::Present(options.content)) {
    std::error_code ec;
    // Nothing is written at this point. exists takes an error code because this runs outside the
    // try block; a query that fails reads as not existing.
    std::fprintf(stderr, "morvane-player: %s %s; writing the demo content there\n", options.content.string().c_str(),
                 std::filesystem::exists(options.content, ec) ? "holds no demo content" : "does not exist");
  }
  try {
    const auto summary = morvane::tools::RunPlayer(options);
    std::fputs(morvane::tools::FormatSummary(summary).c_str(), stdout);
    return summary.ok() ? 0 : 1;
  } catch (const std::exception& e) {
    // A session ended by an exception shares status 1 with a summary that is not ok, but its
    // reason goes to standard error.
    std::fprintf(stderr, "morvane-player: %s\n", e.what());
    return 1;
  }
}
