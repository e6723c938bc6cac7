#pragma once
// The player's demo: what a content server holds and what the app package carries, so the
// runtime can boot from its first scene to the Lua client's "Main".
//
//   <out>/server/  the content server: the hot-update set (version document, list, bundles,
//                  text files, the zipped main Lua pack with "Main.lua", the Lua templates and
//                  their list under the names of developer and channel builds, the small big
//                  world "demoworld" of DemoWorld that Main.lua loads), the
//                  start screen's background "res/loading.jpg", and the review server's version
//                  document "review/version.json"; the published app "apks/app1.0.0.apk"; the
//                  same asset files under "review/" and "test/", the asset addresses of the
//                  review section and the login section "test"
//   <out>/app/     the app package without its settings: the start and login screens' UI
//                  package "res/ui/appstart.ab", the language table "Lan.ini" and the built-in
//                  INI "res/buildin.ini"
//
// The settings of the app package name the server's address, so the player writes them when it
// knows where the server is (AppSettings).
#include <filesystem>
#include <string>
#include <vector>

namespace morvane::tools {

struct DemoContent {
  // The app version both the app package and the server's document carry.
  static constexpr const char* AppVersion = "1.0.0";

  // Writes the whole demo under `out` (atomically file by file).
  static void Write(const std::filesystem::path& out);
  // True when `out` holds a demo written by Write.
  static bool Present(const std::filesystem::path& out);

  struct Settings {
    std::string baseUrl;            // the content server, "http://host:port/"
    std::string section = "local";  // the server section the app starts with
    std::string appVersion = AppVersion;
  };
  // BaseSetting.ini for the app package: the sections "local" and "test" (developer builds with
  // the login screen), "store" (a channel build whose review section is "review") and "review".
  static std::string AppSettings(const Settings& settings);
  // The server sections AppSettings writes, in order.
  static std::vector<std::string> Sections();

  // The text Main.lua logs once it has run (the player and the tests look for it).
  static constexpr const char* MainRanLine = "Main: the client is running";
};

}  // namespace morvane::tools
