/*
 * Finds the bytes of each script the runtime asks for, and fills the bundle with template packs at
 * start-up. LoadTemps drives the second part: RequestMd5 obtains the list, LoadTempFromName
 * handles each name through Download and Decompress, and a shared counter calls back after the
 * last one. A template that fails still counts, so one bad file does not hold up the start.
 * Completions that arrive later check a weak reference to alive_ before they touch the loader. The
 * bundle should be set before the templates arrive, since without it their contents are dropped.
 */
#include "startup/lua/LuaFileLoader.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <span>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "debugconsole/DebugDataProc.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Player.h"
#include "engine/io/Zip.h"
#include "framework/core/MacroDefinition.h"
#include "framework/data/FileBytes.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::lua::Chunk;
using morvane::Framework::Http::RepeatRequest;

namespace {

// Hands out the slot rather than the loader, so ResetForTests can empty it and the next Instance
// call builds a fresh one.
std::unique_ptr<LuaFileLoader>& Stored() {
  static std::unique_ptr<LuaFileLoader> instance;
  return instance;
}

std::string WithoutLuaExtension(std::string name) {
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  return name;
}

// The list's names, or nothing when the text is not a JSON array of strings.
std::optional<LuaFileLoader::FileNames> ParseList(const std::string& text) {
  // The bare array is wrapped into an object, so ["a.zip"] is parsed as {"items":["a.zip"]}.
  // Exceptions are switched off; broken text, such as an HTML page, comes back as a discarded
  // value.
  nlohmann::json doc = nlohmann::json::parse("{\"items\":" + text + "}", nullptr, false);
  if (doc.is_discarded() || !doc["items"].is_array()) return std::nullopt;
  LuaFileLoader::FileNames names;
  for (const auto& item : doc["items"]) {
    // One entry of another type rejects the whole list, and RequestMd5 then asks again.
    if (!item.is_string()) return std::nullopt;
    names.items.push_back(item.get<std::string>());
  }
  return names;
}

// The error_code overload does not throw on a file system error, and a file that is already gone
// is no error.
void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

LuaFileLoader::LuaFileLoader() = default;

// alive_ goes first, so a completion that still runs while the requests are disposed sees an
// expired loader and returns.
LuaFileLoader::~LuaFileLoader() {
  alive_.reset();
  for (auto& request : m_Requests) request->Dispose();
  if (listRequest_) listRequest_->Dispose();
}

LuaFileLoader& LuaFileLoader::Instance() {
  auto& stored = Stored();
  if (!stored) stored = std::make_unique<LuaFileLoader>();
  return *stored;
}

void LuaFileLoader::ResetForTests() {
  Stored().reset();
  UsePersistentFile = false;
}

std::optional<Chunk> LuaFileLoader::ReadFile(const std::string& fileName) {
  NetLog::DebugDataProc::RecordLua(fileName);
  if (UsePersistentFile && MacroDefinition::IsDebug) {
    if (auto bytes = LoadFromPersistent(fileName)) return bytes;
  }
  // The bundle gives each chunk away once. A second request for the same module therefore passes
  // on to the runtime's own loader, unless another pack holds the name too.
  if (bundle) {
    if (auto bytes = bundle->Find(fileName)) return bytes;
  }
  return ResourceLoader::ReadFile(fileName);
}

std::optional<Chunk> LuaFileLoader::LoadFromPersistent(const std::string& fileName) {
  // A name already carrying ".lua" asks for the same file as one without it.
  const std::string name = WithoutLuaExtension(fileName) + ".lua";
  const std::string root = LocalSetting::AssetsPath + "/Lua";
  for (const std::string& candidate : {name, name + ".QVXNE"}) {
    std::optional<std::string> path = morvane::SafePath::Resolve(root, candidate);
    // A refused name ends the search at once instead of trying the second candidate; ReadFile then
    // goes on to the bundle.
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) continue;
    try {
      if (auto bytes = morvane::Framework::ReadFileBytes(*path)) return Chunk(std::move(*bytes));
    } catch (const std::exception& e) {
      // An unreadable file is logged, and the loop still tries the next candidate.
      Log::Error("cannot read " + *path + ": " + e.what());
    }
  }
  return std::nullopt;
}

// On a channel build with tempVersion 3 the name is "temp_md5_zip_3.json" without a query. With
// tempVersion 1, or on any other build, it is "temp_md5_zip_1.json?r=" and the current ticks.
std::string LuaFileLoader::ListName() {
  const std::string ticks = std::to_string(engine::Time::UtcNowTicks());
  if (LocalSetting::IsChannel) {
    std::string name = "temp_md5_zip_" + std::to_string(LocalSetting::tempVersion) + ".json";
    if (LocalSetting::tempVersion == 1) name += "?r=" + ticks;
    return name;
  }
  return "temp_md5_zip_1.json?r=" + ticks;
}

// File names are appended to this value directly, so the setting has to end with its own
// separator. A missing setting gives an empty string, which LoadTemps logs.
std::string LuaFileLoader::TemplateUrl() {
  return LocalSetting::GetString(LocalSetting::NetScetion, "Template").value_or("");
}

std::string LuaFileLoader::TempFolder() { return engine::Application::PersistentDataPath() + "/temp"; }

void LuaFileLoader::LoadTemps(std::function<void()> callback) {
  if (TemplateUrl().empty())
    Log::Error("no template server (\"Template\") in server section " + LocalSetting::NetScetion);
  // Shared, because `complete` is copied into one closure per template and all copies must see
  // that the callback has been used.
  auto pending = std::make_shared<std::function<void()>>(std::move(callback));
  std::weak_ptr<int> alive = alive_;
  RequestMd5([this, alive, pending](FileNames names) {
    // A name listed twice is one template: two downloads into one file would tread on each other.
    std::vector<std::string> unique;
    std::unordered_set<std::string> seen;
    for (auto& name : names.items) {
      if (seen.insert(name).second)
        unique.push_back(std::move(name));
      else
        Log::Warning("Lua template " + name + " is listed twice");
    }
    auto complete = [this, alive, pending] {
      if (*pending) {
        // Moved out and cleared before the call, so a callback that leads back here cannot run
        // twice.
        auto call = std::move(*pending);
        *pending = nullptr;
        try {
          call();
        } catch (const std::exception& e) {
          Log::Error(engine::MessageAndTrace(e));
        }
      }
      // The callback may have destroyed the loader, so this is checked after it and not before.
      if (!alive.expired()) DisposeAllRequest();
    };
    // With no templates nothing would ever count up to the total, and the callback would never
    // come.
    if (unique.empty()) {
      complete();
      return;
    }
    auto finished = std::make_shared<size_t>(0);
    // Fixed before the loop, because a cached template finishes inside its LoadTempFromName call.
    // With three names, a cached first one makes the count 1 of 3 while the other two have not
    // started.
    const size_t total = unique.size();
    for (const auto& name : unique) {
      LoadTempFromName(name, [finished, total, complete] {
        if (++*finished == total) complete();
      });
    }
  });
}

// Averages over downloads only; templates served from the cache never enter m_Requests. One
// finished request without a current attempt, one at 0.5 and one between attempts give 1.5 / 3 =
// 0.5.
float LuaFileLoader::Prgreass() const {
  if (m_Requests.empty()) return 0.0f;
  float sum = 0;
  for (const auto& request : m_Requests) {
    if (auto attempt = request->request())
      sum += attempt->downloadProgress();
    else if (request->succeeded())
      sum += 1.0f;
  }
  return sum / static_cast<float>(m_Requests.size());
}

void LuaFileLoader::DisposeAllRequest() {
  // The list is emptied before any Dispose runs, so code reached from there finds no half-disposed
  // requests in it.
  auto requests = std::move(m_Requests);
  m_Requests.clear();
  for (auto& request : requests) request->Dispose();
  // This may run inside one of their own completions: they are freed on the next frame.
  if (!requests.empty()) engine::Player::Post([requests] {});
}

void LuaFileLoader::RequestMd5(std::function<void(FileNames)> callback) {
  // Built again on each call, so a repeat after an unreadable answer carries a new tick value
  // where the name has a query.
  const std::string url = TemplateUrl() + ListName();
  std::weak_ptr<int> alive = alive_;
  // A request replaced from inside its own completion lives on until the next frame.
  if (listRequest_) engine::Player::Post([old = std::move(listRequest_)] {});
  listRequest_ = RepeatRequest::Send(
      {url, "", kListTimeout, "script template list"},
      [this, alive, url, callback](engine::WebRequest& done) {
        if (alive.expired()) return;
        std::string text = done.text();
        Log::Info(text);
        std::optional<FileNames> names = ParseList(text);
        if (!names) {
          // A portal page or a cut answer: not the list, so it is asked for again.
          Log::Error("Lua temp list is not a JSON array of file names: " + url);
          RequestMd5(callback);
          return;
        }
        // Clears listRequest_ before the callback, which may start a new list request. The posted
        // closure keeps the old request, and with it the running completion, alive until later.
        engine::Player::Post([old = std::move(listRequest_)] {});
        callback(std::move(*names));
      },
      [url](engine::WebRequest& failed) {
        Log::Warning("Lua temp list load fail : " + url + ", Error: " + failed.error());
      });
}

void LuaFileLoader::LoadTempFromName(const std::string& fileName, std::function<void()> done) {
  auto once = std::make_shared<std::function<void()>>(std::move(done));
  auto finish = [once] {
    // Clearing the function before calling it makes finish harmless when it is called again, so
    // one template cannot be counted twice.
    if (!*once) return;
    auto call = std::move(*once);
    *once = nullptr;
    call();
  };
  morvane::SafePath::Refusal why;
  // The normalized name, not the listed one, is used for the address, the cache path and the pack.
  std::optional<std::string> name = morvane::SafePath::Normalize(fileName, &why);
  if (!name) {
    Log::Error("refused Lua template name '" + fileName + "': " + morvane::SafePath::Describe(why));
    finish();
    return;
  }
  // `this` is captured without a check of its own: Download calls back either directly or after
  // testing alive_.
  Download(*name, [this, pack = *name, finish](std::optional<std::string> bytes) {
    // A file that could not be read gives no pack at all, not an empty one.
    if (!bytes) {
      finish();
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::string> unpacked = Decompress(*bytes);
    Log::Info("Lua temp decompress time : " + std::to_string((std::chrono::steady_clock::now() - start).count()));
    // Usable means that it unpacked and, where there is a bundle, that it was read without a
    // fault. Without a bundle the cached file is kept.
    bool usable = unpacked.has_value();
    if (unpacked && bundle) {
      try {
        bundle->AddCode(pack, *unpacked);
      } catch (const std::exception& e) {
        Log::Error("Lua template " + pack + " cannot be read: " + e.what());
        usable = false;
      }
    }
    if (!usable) {
      // Dropped from the cache, so the next start fetches it again instead of failing on it.
      if (auto path = morvane::SafePath::Resolve(TempFolder(), pack)) RemoveQuietly(*path);
    }
    finish();
  });
}

void LuaFileLoader::Download(const std::string& fileName, std::function<void(std::optional<std::string>)> callback) {
  const std::string url = TemplateUrl() + fileName;
  std::optional<std::string> resolved = morvane::SafePath::Resolve(TempFolder(), fileName);
  if (!resolved) {
    callback(std::nullopt);
    return;
  }
  const std::string local = *resolved;
  Log::Info("Lua temp url : " + url + " filePath : " + local);

  std::error_code ec;
  // A cached file is recognised by name alone and its contents are not compared with the server's,
  // so a changed template needs a new name to be fetched.
  if (fs::exists(local, ec)) {
    Log::Info("Lua temp load from cache");
    try {
      if (auto bytes = morvane::Framework::ReadFileBytes(local)) {
        callback(std::move(bytes));
        return;
      }
      throw std::runtime_error("the file went away");
    } catch (const std::exception& e) {
      Log::Error(std::string("Error reading cached file: ") + e.what());
      // Clears whatever occupies the path, even a directory, and then falls through to the
      // download below.
      fs::remove_all(local, ec);
    }
  }

  // The body goes to local + ".tmp" and replaces the cached file only once it is whole.
  std::weak_ptr<int> alive = alive_;
  // Kept in m_Requests so that Prgreass can measure it and DisposeAllRequest can stop it.
  m_Requests.push_back(RepeatRequest::Send(
      {url, local, kZipTimeout, {}},
      [this, alive, url, local, callback](engine::WebRequest&) {
        if (alive.expired()) return;
        std::optional<std::string> bytes;
        try {
          bytes = morvane::Framework::ReadFileBytes(local);
          if (!bytes) throw std::runtime_error("no file at " + local);
          Log::Info("Lua temp load success and read from file: " + url);
        } catch (const std::exception& e) {
          Log::Error(std::string("Error moving or reading file: ") + e.what());
          // Passing nothing on still completes the template; without that call LoadTemps would
          // wait forever.
          bytes.reset();
        }
        callback(std::move(bytes));
      },
      [url](engine::WebRequest& failed) {
        Log::Error("Lua temp load fail : " + url + ", Error: " + failed.error());
      }));
}

std::optional<std::string> LuaFileLoader::Decompress(std::string_view compressedData) {
  try {
    std::span<const uint8_t> archive(reinterpret_cast<const uint8_t*>(compressedData.data()), compressedData.size());
    // libzip reads no bytes at all as an empty archive; an archive has at least its end record.
    if (archive.empty()) throw engine::zip::ZipError("no data");
    if (engine::zip::EntryCount(archive) < 1) {
      Log::Error("Zip 文件中没有条目");
      return std::nullopt;
    }
    // Only the first entry is read and further ones are ignored. The size limit keeps a small
    // archive from unpacking into unbounded memory.
    std::vector<uint8_t> entry = engine::zip::ReadEntry(archive, 0, kMaxPackBytes);
    return std::string(entry.begin(), entry.end());
  } catch (const std::exception& e) {
    Log::Error(std::string("Zip 解压失败: ") + e.what());
    return std::nullopt;
  }
}
