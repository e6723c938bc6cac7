/*
 * Turns one line of text from the link into a change in the running scene. A message on channel
 * 130 passes through Handle and HandleDebugMsg, which hand the text either to the callback kept in
 * ProLua or to Cmd. Cmd splits the line at spaces, picks a branch by the first word and lets the
 * lookup functions turn the remaining words into objects, types, materials and vectors. Those
 * lookups report failure as nullptr, so each branch tests the result before touching the scene.
 * The "active" and "activescript" branches can also store their flag in LocalSetting.
 */
#include "debugconsole/StringDataProc.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "assets/loaders/PrefabLoader.h"
#include "debugconsole/DebugDataProc.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/Instantiate.h"
#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/CoreTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/Renderer.h"
#include "framework/data/NumberText.h"
#include "framework/device/DevicePerformanceUtil.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"

namespace NetLog {
namespace {

using engine::GameObject;
using engine::Vector3;

// Empty pieces are kept, so the result has at least one element even for empty text, and callers
// may read element 0 unchecked. "a..b" split at '.' gives "a", "" and "b"; likewise a doubled
// space in a command shifts the later words by one.
std::vector<std::string> SplitAll(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Only ASCII letters change; bytes of multi-byte characters pass through as they are.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int ParseIntOr(std::string_view text, int fallback) { return morvane::Data::NumberOr<int>(text, fallback); }

// The bytes of a fog colour word: 0 when it does not parse, 255 when absent.
float FogByte(const std::vector<std::string>& words, std::size_t i) {
  // 1.0f is 255 already scaled, so "fogcolor 128" gives red 128/255, about 0.5, with green and
  // blue at 1.
  if (i >= words.size()) return 1.0f;
  uint8_t b = 0;
  if (morvane::Data::ParseInteger<uint8_t>(words[i], b) != morvane::Data::NumberResult::Ok) b = 0;
  return static_cast<float>(b) / 255.0f;
}

bool PersistentFileExists(const std::string& name) {
  const auto path = morvane::SafePath::Resolve(engine::Application::PersistentDataPath(), name);
  if (!path) return false;
  // The error_code overload makes a file system failure come back as false instead of an
  // exception.
  std::error_code ec;
  return std::filesystem::exists(*path, ec);
}

// The object of word 1, the vector of word 2 (zero when absent) and whether word 3 says world.
struct PoseArgs {
  // Stays nullptr when the word is missing or names no object, so test it before using the pose.
  GameObject* go = nullptr;
  Vector3 v = Vector3::zero;
  bool world = false;
};

PoseArgs ReadPose(const std::vector<std::string>& words) {
  PoseArgs a;
  if (words.size() < 2) return a;
  a.go = StringDataProc::FindObjectByPath(words[1]);
  // GetVector3 writes only the components it is given and v starts at zero, so "1,2" yields (1, 2,
  // 0).
  if (words.size() > 2) StringDataProc::GetVector3(words[2], a.v);
  a.world = words.size() > 3 && Lower(words[3]) == "w";
  return a;
}

void SetActiveScript(const std::vector<std::string>& words) {
  if (words.size() < 2) return;
  const engine::TypeInfo* type = StringDataProc::FindType(words[1]);
  if (!type) return;
  const bool hasFlag = words.size() > 2;
  const std::string flag = hasFlag ? Lower(words[2]) : std::string();
  // Anything but "false" enables, including a missing word; the missing word differs only in that
  // nothing is stored below.
  const bool enable = flag != "false";
  for (GameObject* go : GameObject::AllGameObjects()) {
    for (const auto& c : go->components()) {
      auto* behaviour = dynamic_cast<engine::Behaviour*>(c.get());
      if (!behaviour || !behaviour->IsAlive()) continue;
      // The lookup uses the component's runtime type, so naming a base type also switches
      // components of the types derived from it.
      const engine::TypeInfo* own = engine::TypeRegistry::FindByCppType(typeid(*behaviour));
      if (own && engine::TypeRegistry::IsA(own->name, type->name)) behaviour->setEnabled(enable);
    }
  }
  // The key is the word as typed, not the name of the type it resolved to.
  if (hasFlag) LocalSetting::SetString("activescript", words[1], flag);
}

// Overwrites the shader and properties of one of the renderer's materials with those of a bundle
// material; the renderer keeps the same material object.
void SwapMaterial(const std::vector<std::string>& words) {
  if (words.size() < 3) return;
  GameObject* go = StringDataProc::FindObjectByPath(words[1]);
  engine::Material* source = StringDataProc::FindMat(words[2]);
  if (!go || !source) return;
  auto* renderer = go->GetComponent<engine::Renderer>();
  if (!renderer) return;
  int index = words.size() > 3 ? ParseIntOr(words[3], 0) : 0;
  if (index < 0) index = 0;
  const auto own = renderer->materials();
  if (own.empty()) return;
  // An index past the end falls back to the first material: with two materials, "5" picks number
  // 0, as do a negative or unreadable index.
  engine::Material* target = static_cast<std::size_t>(index) < own.size() ? own[index] : own.front();
  if (!target) return;
  target->setShader(source->shader());
  target->CopyPropertiesFromMaterial(*source);
  // Comes last because both calls above still read from source.
  engine::Resources::UnloadAsset(source);
}

// "host:8000:x" gives address "host" and port 8000, as the port text ends at the second colon.
// Without a colon the whole word is the address and the port stays 9998; port text that is not a
// number becomes 0.
void ConnectTo(const std::vector<std::string>& words) {
  if (words.size() < 2) return;
  const std::string& word = words[1];
  const auto colon = word.find(':');
  const std::string address = word.substr(0, colon);
  int32_t port = 9998;
  if (colon != std::string::npos) {
    const auto rest = std::string_view(word).substr(colon + 1);
    port = morvane::Data::NumberOr<int32_t>(rest.substr(0, rest.find(':')), 0);
  }
  if (port < 0 || port > 65535) return;
  DebugDataProc::Connect(address, port);
}

}  // namespace

// Built on first use, so it can be assigned from other static initialisers. It is empty until
// someone assigns it, and calling an empty std::function throws, hence the test before each call.
std::function<void(const std::string&)>& StringDataProc::ProLua() {
  static std::function<void(const std::string&)> proLua;
  return proLua;
}

void StringDataProc::Handle(DebugMsg& msg) {
  if (msg.CmdType == 130) HandleDebugMsg(msg.Cmd.value, msg.Args);
}

void StringDataProc::HandleDebugMsg(uint32_t cmd, const std::optional<std::string>& text) {
  if (cmd == 3) {
    if (text && ProLua()) ProLua()(*text);
  } else if (cmd == 2) {
    if (text) Cmd(*text);
  }
}

void StringDataProc::Cmd(const std::string& line) {
  // Tested on the raw line before splitting, so the Lua text keeps its spaces and case. Five
  // characters are dropped, the prefix and one separator: "func print(1)" passes on "print(1)".
  // The size test is needed because substr(5) throws on a four-character line.
  if (line.starts_with("func")) {
    if (line.size() >= 5 && ProLua()) ProLua()(line.substr(5));
    return;
  }
  const auto words = SplitAll(line, ' ');
  // Only the command word ignores case here; branches that want it for arguments lower them
  // themselves. "FOG off" turns fog off, but "fog OFF" turns it on.
  const std::string command = Lower(words[0]);
  if (command == "fogcolor") {
    engine::RenderSettings::fogColor = engine::Color(FogByte(words, 1), FogByte(words, 2), FogByte(words, 3), 1.0f);
  } else if (command == "fog") {
    engine::RenderSettings::fog = !(words.size() > 1 && words[1] == "off");
  } else if (command == "quality") {
    if (words.size() < 2) return;
    if (words[1] == "0") DevicePerformanceUtil::SetQualitySettings(QualityLevel::Low);
    else if (words[1] == "1") DevicePerformanceUtil::SetQualitySettings(QualityLevel::Mid);
    else if (words[1] == "2") DevicePerformanceUtil::SetQualitySettings(QualityLevel::High);
  } else if (command == "restart") {
    engine::SceneManager::LoadScene("gameroot");
  } else if (command == "moveto") {
    const auto a = ReadPose(words);
    if (!a.go) return;
    if (a.world) a.go->transform()->setPosition(a.v);
    else a.go->transform()->setLocalPosition(a.v);
  } else if (command == "angle") {
    const auto a = ReadPose(words);
    if (!a.go) return;
    auto* t = a.go->transform();
    const auto turn = engine::Quaternion::Euler(a.v.x, a.v.y, a.v.z);
    // Composes the turn with the current rotation, so repeating the command keeps turning;
    // "angleto" replaces the angles instead.
    if (a.world) t->setRotation(t->rotation() * turn);
    else t->setLocalRotation(t->localRotation() * turn);
  } else if (command == "angleto") {
    const auto a = ReadPose(words);
    if (!a.go) return;
    if (a.world) a.go->transform()->setEulerAngles(a.v);
    else a.go->transform()->setLocalEulerAngles(a.v);
  } else if (command == "scaleto") {
    const auto a = ReadPose(words);
    if (a.go) a.go->transform()->setLocalScale(a.v);
  } else if (command == "scale") {
    const auto a = ReadPose(words);
    // Adds to the scale rather than multiplying: (1, 1, 1) with "1,1,1" becomes (2, 2, 2). Scale
    // is local, so the world word has no effect in either scale command.
    if (a.go) a.go->transform()->setLocalScale(a.go->transform()->localScale() + a.v);
  } else if (command == "destroy") {
    if (words.size() < 2) return;
    if (auto* go = FindObjectByPath(words[1])) engine::Object::Destroy(go);
  } else if (command == "active") {
    if (words.size() < 2) return;
    GameObject* go = FindObjectByPath(words[1]);
    if (!go) return;
    // Without a flag the object is shown and nothing is stored.
    if (words.size() < 3) {
      go->SetActive(true);
      return;
    }
    const std::string flag = Lower(words[2]);
    // A key or value the settings file cannot hold is refused there (with its error line); the
    // object still changes.
    LocalSetting::SetString("active", words[1], flag);
    go->SetActive(flag != "false");
  } else if (command == "activescript") {
    SetActiveScript(words);
  } else if (command == "mat") {
    SwapMaterial(words);
  } else if (command == "loadprefab") {
    if (words.size() < 2) return;
    // The callback captures nothing, so it does not depend on words still existing when the loader
    // runs it.
    PrefabLoader::LoadWithKey(words[1], [](GameObject* original, const std::string&) {
      if (original) engine::Instantiate(original, nullptr);
    });
  } else if (command == "connect") {
    ConnectTo(words);
  } else if (command == "openlog") {
    DebugDataProc::OpenLog();
  } else if (command == "closelog") {
    DebugDataProc::CloseLog();
  } else if (command == "snap") {
    snap = true;
    if (words.size() > 1) snapUrl = words[1];
  } else if (command == "upload") {
    if (words.size() > 1) (void)PersistentFileExists(words[1]);
  } else if (command == "abbrecord") {
    if (auto user = LocalSetting::GetString("UserData", "Name")) (void)PersistentFileExists(*user + ".txt");
  }
}

GameObject* StringDataProc::FindObjectByPath(std::string_view path) {
  const auto parts = SplitAll(path, '.');
  GameObject* root = nullptr;
  for (GameObject* go : GameObject::AllGameObjects()) {
    // The parent test keeps a nested object of the same name from being taken as the root; the
    // first match wins.
    if (go->name() == parts[0] && !go->transform()->parent()) {
      root = go;
      break;
    }
  }
  if (!root) return nullptr;
  engine::Transform* t = root->transform();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    engine::Transform* next = t->Find(parts[i]);
    if (!next) {
      // The name was tried first, so a child called "2" beats the child at index 2. Text that is
      // not a number becomes -1 and fails the range test.
      const int index = ParseIntOr(parts[i], -1);
      if (index < 0 || index >= t->childCount()) return nullptr;
      next = t->GetChild(index);
    }
    t = next;
  }
  return t->gameObject();
}

const engine::TypeInfo* StringDataProc::FindType(std::string_view text) {
  // Runs before each lookup so that the core types are registered by the time the registry is
  // searched.
  engine::RegisterCoreTypes();
  const auto parts = SplitAll(text, ':');
  if (parts.size() >= 2) {
    // A module by that name narrows the search to its types; no such module: the whole process.
    if (engine::TypeRegistry::HasModule(parts[0])) return engine::TypeRegistry::FindInModule(parts[0], parts[1]);
    return engine::TypeRegistry::FindByAnyName(parts[1]);
  }
  return engine::TypeRegistry::FindByAnyName(text);
}

engine::Material* StringDataProc::FindMat(std::string_view text) {
  const auto parts = SplitAll(text, '-');
  if (parts.size() < 2) return nullptr;
  for (auto* bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
    // The first bundle with a matching name settles the result, even if it yields no material.
    // Pieces after a second '-' are ignored.
    if (bundle->name() == parts[0]) return bundle->LoadAsset<engine::Material>(parts[1]);
  }
  return nullptr;
}

void StringDataProc::GetVector3(std::string_view text, Vector3& vector) {
  const auto parts = SplitAll(text, ',');
  float* slots[3] = {&vector.x, &vector.y, &vector.z};
  // Missing parts leave their component as the caller set it: "5" changes x alone, while ",2"
  // writes 0 to x and 2 to y.
  for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
    float v = morvane::Data::NumberOr<float>(parts[i], 0.0f);
    *slots[i] = std::isfinite(v) ? v : 0.0f;
  }
}

}  // namespace NetLog
