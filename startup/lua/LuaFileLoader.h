#pragma once
// The script runtime's file loader. Every chunk the scripts load (the main script, each required
// module) is asked of it, and it answers from the developer override folder (debug builds with
// the switch on), then from the Lua packs of its bundle, then from the runtime's own loader.
//
// It also fetches the Lua templates at start-up: a JSON list of zip files from the template
// server of the current server section, each zip holding one Lua pack, cached under the
// persistent "temp" folder and reused by name on later starts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/ResourceLoader.h"
#include "framework/net/RepeatRequest.h"
#include "startup/lua/LuaBundle.h"

class LuaFileLoader : public engine::lua::ResourceLoader {
 public:
  // The template list as JSON: {"items": [names]}.
  struct FileNames {
    std::vector<std::string> items;
  };

  static constexpr int kListTimeout = 10;  // seconds per attempt
  static constexpr int kZipTimeout = 60;
  // The most a template's pack may unpack to.
  static constexpr uint64_t kMaxPackBytes = 256ull << 20;

  LuaFileLoader();
  ~LuaFileLoader() override;

  // The singleton, created on first use (and then the runtime's current loader).
  static LuaFileLoader& Instance();
  // Tests: drops the singleton (and its requests) and clears the switch.
  static void ResetForTests();

  // The developer override folder; honoured only when MacroDefinition::IsDebug is set too.
  static inline bool UsePersistentFile = false;

  // The packs; set by the boot chain.
  std::shared_ptr<LuaBundle> bundle;
  // Template zip downloads, for Prgreass; emptied when every template is in.
  std::vector<std::shared_ptr<morvane::Framework::Http::RepeatRequest>> m_Requests;

  // Every request is first reported to the debug console (sent only while it has a tool endpoint).
  std::optional<engine::lua::Chunk> ReadFile(const std::string& fileName) override;

  // Fetches the list, then every template it names (each from the cache when it is there), adds
  // each usable one to the bundle as a template pack, and calls callback once when every listed
  // template has counted as finished. A template that cannot be used is logged and counts as
  // finished. Web completions arrive on later frames of the player loop.
  void LoadTemps(std::function<void()> callback);
  // The average download progress (0 to 1) of the requests in flight; 0 when there are none.
  float Prgreass() const;
  // Stops and releases every request in m_Requests and empties the list.
  void DisposeAllRequest();

  // The steps, public for the start-up code and for tests.
  // The override file AssetsPath/Lua/<name>.lua, else the same with ".QVXNE" appended.
  std::optional<engine::lua::Chunk> LoadFromPersistent(const std::string& fileName);
  // Fetches the template list (repeated at once until a request succeeds with a list that
  // reads) and passes its names on.
  void RequestMd5(std::function<void(FileNames)> callback);
  // Fetches and loads one template, then calls done once.
  void LoadTempFromName(const std::string& fileName, std::function<void()> done);
  // The bytes of one template zip: from the cache, else downloaded (repeated at once until a
  // request succeeds); nothing when the downloaded file cannot be moved or read.
  void Download(const std::string& fileName, std::function<void(std::optional<std::string>)> callback);
  // The whole first entry of a zip archive; nothing (and an error in the log) for an archive
  // without entries, one that cannot be read, or an entry above kMaxPackBytes.
  static std::optional<std::string> Decompress(std::string_view compressedData);

  // The list's name on the template server, with its cache-busting query where there is one.
  static std::string ListName();
  // The template server of the current server section.
  static std::string TemplateUrl();
  // The cache folder of the templates.
  static std::string TempFolder();

 private:
  std::shared_ptr<morvane::Framework::Http::RepeatRequest> listRequest_;
  // Completions check it, so a loader that is gone is not touched.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
