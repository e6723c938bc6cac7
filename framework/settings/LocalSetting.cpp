/*
 * Loads the user's settings over the packaged defaults and derives the storage paths and server
 * URLs from them. Initial sets the paths first, because the user file's name depends on them, then
 * reads both tables, picks the server section and lets InitialUrl compute the URLs and call the
 * listeners. Reads try the user table before the defaults; SetString changes the user table and
 * writes it out, while SetOption and SetServer change the defaults in memory only. All state is
 * static and has no lock.
 */
#include "framework/settings/LocalSetting.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "framework/core/MacroDefinition.h"
#include "framework/data/DataError.h"
#include "framework/data/NumberText.h"
#include "framework/device/JavaTool.h"
#include "framework/io/FileEx.h"

namespace fs = std::filesystem;
using morvane::Framework::INIReader;
using morvane::Framework::INISection;

namespace {

// Null means that the table, section or key is absent; an empty value still gives a non-null
// pointer.
const std::string* Lookup(const INIReader* reader, std::string_view block, std::string_view name) {
  if (reader == nullptr) return nullptr;
  const INISection* section = reader->FindSection(block);
  return section ? section->GetValue(name) : nullptr;
}

bool HasAny(std::string_view text, std::string_view chars) {
  return text.find_first_of(chars) != text.npos;
}

}  // namespace

// The engine's paths and editor flag are set by the host after the process starts, so they are
// taken when the settings are first used rather than at static initialisation.
void LocalSetting::TypeInit() {
  if (typeInitDone) return;
  typeInitDone = true;
  // A path assigned before the first use wins over the engine's.
  if (persistentDataPath.empty()) persistentDataPath = engine::Application::PersistentDataPath();
  if (streamPath.empty()) streamPath = engine::Application::StreamingAssetsPath();
  IsEditor = engine::Application::IsEditor();
}

void LocalSetting::InitialEnv() {
  MacroDefinition::platform = "android";
}

std::string LocalSetting::UserSettingsPath() {
  return persistentDataPath + "/" + platform + "setting.ini";
}

void LocalSetting::Initial() {
  TypeInit();
  InitialEnv();
  // Must precede the paths below: with "/data" and "android" the folder is "/data/android" and the
  // user file "/data/androidsetting.ini".
  platform = MacroDefinition::platform;

  const bool havePersistent = !persistentDataPath.empty();
  if (havePersistent) {
    AssetsPath = persistentDataPath + "/" + platform;
    fs::create_directories(AssetsPath);
    morvane::VirtualSystem::FileEx::RootFolder = AssetsPath;
    RecordPath = persistentDataPath + "/assets";
    fs::create_directories(RecordPath);
  } else {
    engine::Log::Error("LocalSetting: no persistent data path; settings stay in memory");
  }

  // Later calls keep the loaded tables, including unsaved changes, and only redo the paths, the
  // section and the URLs.
  if (!ini) {
    auto user = std::make_shared<INIReader>();
    if (havePersistent) user->LoadFromFile(UserSettingsPath());
    // Set before the listeners run at the end of Initial, so a listener that calls Setting gets
    // this table instead of starting Initial again.
    ini = std::move(user);

    defini.reset();
    // Off the device (or in the editor) the defaults are a plain file; on the device they lie
    // inside the app package.
    if (IsEditor || !engine::Application::IsAndroid()) {
      std::string path = streamPath + "/BaseSetting.ini";
      std::error_code ec;
      // The error_code form makes an unreadable path count as a missing file instead of throwing.
      if (fs::is_regular_file(path, ec)) {
        defini = std::make_shared<INIReader>();
        defini->LoadFromFile(path);
      }
    } else {
      engine::Log::Info("BaseSetting");
      if (auto bytes = JavaTool::ReadFile("BaseSetting.ini")) {
        defini = std::make_shared<INIReader>();
        defini->LoadData(std::span<const uint8_t>(*bytes));
      }
    }
    if (!defini) {
      engine::Log::Error("BaseSetting.ini is missing: the built-in defaults are empty");
      defini = std::make_shared<INIReader>();
    }

    auto option = std::make_shared<AssetsOption>();
    try {
      // The record is assigned only after a complete read, so an error part-way cannot leave
      // half-read options.
      if (auto read = defini->ReadObject<AssetsOption>("Option")) *option = std::move(*read);
    } catch (const morvane::Framework::DataError& e) {
      engine::Log::Error(std::string("BaseSetting.ini [Option]: ") + e.what() +
                         "; the options keep their defaults");
    }
    assetsOption = std::move(option);
  }

  // A "net" in the user file overrides the packaged one, and this replaces any section chosen
  // earlier with SetNetScetion.
  NetScetion = GetString("Option", "net").value_or("");
  InitialUrl();
}

INIReader& LocalSetting::Setting() {
  if (!ini) Initial();
  return *ini;
}

// An empty user value hides the default, because only a missing key falls through. Unlike Setting,
// this does not load anything: before Initial it finds nothing.
std::optional<std::string> LocalSetting::GetString(std::string_view block, std::string_view name) {
  if (const std::string* v = Lookup(ini.get(), block, name)) return *v;
  if (const std::string* v = Lookup(defini.get(), block, name)) return *v;
  return std::nullopt;
}

int32_t LocalSetting::GetInt(std::string_view block, std::string_view name) {
  auto text = GetString(block, name);
  return text ? morvane::Data::NumberOr<int32_t>(*text, 0) : 0;
}

std::optional<std::string> LocalSetting::GetUrl(std::string_view name) {
  return GetString(NetScetion, name);
}

// The checks protect the line format of the file. The key is trimmed first, so " #a" is refused as
// "#a"; "=" is refused in a key but allowed in a value.
const char* LocalSetting::Refusal(std::string_view block, std::string_view name, std::string_view value) {
  if (HasAny(block, "\r\n[]")) return "the section name holds a line break or a bracket";
  std::string_view key = morvane::Data::TrimSpace(name);
  if (key.empty()) return "the key is empty";
  if (HasAny(key, "\r\n=[]\\")) return "the key holds a line break, \"=\", a bracket or a backslash";
  if (key.front() == '#') return "the key would read back as a comment";
  if (HasAny(value, "\r\n")) return "the value holds a line break";
  return nullptr;
}

void LocalSetting::WriteUserFile() {
  if (persistentDataPath.empty())
    throw std::runtime_error("LocalSetting: no persistent data path to write to");
  Setting().WriteToFile(UserSettingsPath());
}

bool LocalSetting::SetString(std::string_view block, std::string_view name, std::string_view value) {
  if (const char* why = Refusal(block, name, value)) {
    engine::Log::Error("LocalSetting.SetString refused [" + std::string(block.substr(0, 64)) + "] " +
                       std::string(name.substr(0, 64)) + ": " + why);
    return false;
  }
  // Setting comes before WriteUserFile because it may run Initial, which fills in the path that
  // WriteUserFile requires. If the write raises, the new value is already in memory.
  Setting().FindOrCreateSection(block).Add(name, value);
  WriteUserFile();
  return true;
}

bool LocalSetting::SetInt(std::string_view block, std::string_view name, int value) {
  return SetString(block, name, std::to_string(value));
}

// Removes from memory only and marks the change for Save; when no user table is loaded it does
// nothing.
void LocalSetting::RemoveBlock(std::string_view block) {
  if (ini && ini->RemoveSection(block)) Changed = true;
}

void LocalSetting::Save() {
  if (!Changed) return;
  WriteUserFile();
  // Cleared only after the write, so a failed Save is tried again by the next one.
  Changed = false;
}

// The choice is not stored in the user file; a later Initial goes back to the configured "net".
void LocalSetting::SetNetScetion(std::string name) {
  NetScetion = std::move(name);
  InitialUrl();
}

void LocalSetting::InitialUrl() {
  IsChannel = GetInt(NetScetion, "Channel") == 1;
  baseurl = GetUrl("AssetsUrl").value_or("");
  // Plain concatenation: "base/" gives "base/assetsbundle/", so AssetsUrl has to bring its own
  // trailing slash.
  bundleUrl = baseurl + "assetsbundle/";
  // The version document's address comes from the package only: a user file cannot redirect it.
  const std::string* ver = Lookup(defini.get(), NetScetion, "Ver");
  versionUrl = ver ? *ver : std::string();
  // A copy: a listener may add or remove listeners.
  const auto listeners = sectionListeners;
  // Runs after all the URLs are set, so listeners see the new section complete. One removed during
  // the round is still called, and an exception from one does not stop the others.
  for (const auto& [id, listener] : listeners) {
    try {
      if (listener) listener();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("server section listener: ") + e.what());
    }
  }
}

int LocalSetting::AddSectionListener(std::function<void()> listener) {
  // Ids start at 1, so 0 can serve a caller as "no listener".
  sectionListeners.emplace_back(++nextSectionListener, std::move(listener));
  return nextSectionListener;
}

void LocalSetting::RemoveSectionListener(int id) {
  std::erase_if(sectionListeners, [id](const auto& entry) { return entry.first == id; });
}

void LocalSetting::SetAssetsVersion(std::shared_ptr<AssetsVersion> ver) {
  version = std::move(ver);
  if (!version) return;
  assetsVersion = version->assversion;
  firstPack = version->firstpack;
  tempVersion = version->temp;
  codeVersion = version->codeversion;
}

// Lists the sections of the defaults in table order; sections found only in the user file do not
// appear.
std::vector<std::string> LocalSetting::GetAllSections() {
  std::vector<std::string> out;
  if (!defini) return out;
  for (const auto& section : defini->sections)
    if (section.Name != "Option") out.push_back(section.Name);
  return out;
}

// The index counts without "Option": for the sections Option, A, B and net=B it is 1. It is also 0
// when "net" is missing or matches nothing, and a user's own "net" is not considered.
int32_t LocalSetting::GetDefaultSectionIndex() {
  const std::string* net = Lookup(defini.get(), "Option", "net");
  if (!net) return 0;
  auto all = GetAllSections();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == *net) return static_cast<int32_t>(i);
  return 0;
}

INIReader& LocalSetting::DefaultsForWrite() {
  if (!defini) defini = std::make_shared<INIReader>();
  return *defini;
}

void LocalSetting::SetOption(const AssetsOption& op) {
  INISection& option = DefaultsForWrite().FindOrCreateSection("Option");
  option.Add("net", op.net);
  option.Add("noCheckAB", op.noCheckAB ? "True" : "False");
  option.Add("appVersion", op.appVersion);
  option.Add("uiVersion", op.uiVersion);
  // A new object replaces the old one, so holders of the earlier options keep them unchanged.
  // NetScetion does not follow op.net here.
  assetsOption = std::make_shared<AssetsOption>(op);
}

// The URLs are not recomputed, even for the selected section; InitialUrl or SetNetScetion has to
// follow for that.
void LocalSetting::SetServer(const ServerSetting& setting) {
  INISection& section = DefaultsForWrite().FindOrCreateSection(setting.Net);
  section.Add("Login", setting.Login);
  section.Add("Template", setting.Template);
  section.Add("AssetsUrl", setting.AssetsUrl);
  section.Add("Ver", setting.Ver);
  section.Add("ZoneKey", setting.ZoneKey);
  section.Add("SnKey", setting.SnKey);
  section.Add("Channel", setting.Channel);
  section.Add("Lua", setting.Lua);
  section.Add("RVServer", setting.RVServer);
}

void LocalSetting::Clear() {
  // Makes the next Setting or Initial read both files again, which also discards defaults changed
  // through SetOption or SetServer.
  ini.reset();
}

void LocalSetting::Reset() {
  platform.clear();
  // The literals here repeat the initialisers in the class, so a changed first value has to be
  // changed in both places.
  bundleUrl = "http://127.0.0.1/assetsbundle/";
  assetUrl.clear();
  versionUrl.clear();
  libsUrl.clear();
  baseurl.clear();
  persistentDataPath.clear();
  streamPath.clear();
  version.reset();
  assetsVersion.clear();
  firstPack.clear();
  codeVersion.clear();
  tempVersion = 0;
  AssetsPath.clear();
  RecordPath.clear();
  ABSuffix = ".ab";
  SafeArea = {};
  ini.reset();
  defini.reset();
  assetsOption.reset();
  NetScetion = "内网win";
  IsDebug = false;
  IsEditor = false;
  IsChannel = false;
  SaveCall = nullptr;
  Changed = false;
  typeInitDone = false;
}
