/*
 * Keeps three pieces of process-wide state behind the shader class: the list of live shaders, the
 * table that turns property names into ids, and the global values and keywords. A global write is
 * noted in the frame record, changes the store or keyword list and drops the cached snapshot,
 * which globalState() rebuilds when next asked. A new kind of global write has to do all three, or
 * later draws would go on sharing a stale snapshot. The id table has its own lock; the globals
 * have none, so calls on them must not overlap between threads.
 */
#include "engine/graphics/Shader.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Texture.h"

namespace engine {
namespace {
// Plain pointers in construction order, added by the constructor and erased by the destructor, so
// no entry outlives its shader. As a local static it is built on first use, which also covers a
// shader created during static initialisation.
std::vector<Shader*>& Live() {
  static std::vector<Shader*> live;
  return live;
}

// `is_transparent` here, together with equal_to<> in the map, lets find() take a string_view
// without building a std::string for the lookup.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Property ids: one lock guards the table; it is held only for the lookup or insert.
struct IdTable {
  std::mutex mutex;
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> ids;
  // Indexed by id, so the next id is the current size. Entries are never removed or reordered,
  // which is what keeps an id valid.
  std::vector<std::string> names;
  bool fullLogged = false;
};

IdTable& Ids() {
  static IdTable t;
  return t;
}

struct Globals {
  ShaderPropertyStore values;
  std::vector<std::string> keywords;
  std::shared_ptr<const GlobalShaderState> state;  // null after a write: made again when asked
};

Globals& G() {
  static Globals g;
  return g;
}

// Shared by the setters other than the texture one. The type of V picks the store call at compile
// time; a new value type needs its own branch before the final else, which takes matrix arrays.
template <class V>
void WriteGlobal(int id, V value) {
  if (id < 0) return;
  // Copied before the store call, because the array branches move `value` away.
  ShaderValue recorded{value};
  FrameRecord::AddGlobal(GlobalWrite{Shader::IDToName(id), GlobalWriteKind::Value, recorded, {}, 0});
  G().state.reset();
  auto& store = G().values;
  if constexpr (std::is_same_v<V, float>) store.SetFloat(id, value);
  else if constexpr (std::is_same_v<V, int>) store.SetInt(id, value);
  else if constexpr (std::is_same_v<V, Vector4>) store.SetVector(id, value);
  else if constexpr (std::is_same_v<V, Color>) store.SetColor(id, value);
  else if constexpr (std::is_same_v<V, Matrix4x4>) store.SetMatrix(id, value);
  else if constexpr (std::is_same_v<V, std::vector<float>>) store.SetFloatArray(id, std::move(value));
  else if constexpr (std::is_same_v<V, std::vector<Vector4>>) store.SetVectorArray(id, std::move(value));
  else store.SetMatrixArray(id, std::move(value));
}
}  // namespace

int Shader::PropertyToID(std::string_view name) {
  auto& t = Ids();
  std::lock_guard lock(t.mutex);
  if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
  if (t.names.size() >= static_cast<std::size_t>(MaxPropertyIDs)) {
    // Logged for the first refused name only; later ones get -1 silently. Names already in the
    // table are found above and keep working when it is full.
    if (!t.fullLogged) Log::Error("shader property ids exhausted; '" + std::string(name) + "' gets none");
    t.fullLogged = true;
    return -1;
  }
  // The first name gets 0, the second 1, and so on. Both containers must grow together under the
  // lock, or ids and names would drift apart.
  const int id = static_cast<int>(t.names.size());
  t.names.emplace_back(name);
  t.ids.emplace(std::string(name), id);
  return id;
}

std::string Shader::IDToName(int id) {
  auto& t = Ids();
  std::lock_guard lock(t.mutex);
  if (id < 0 || static_cast<std::size_t>(id) >= t.names.size()) return {};
  return t.names[static_cast<std::size_t>(id)];
}

void Shader::SetGlobalFloat(int id, float v) { WriteGlobal(id, v); }
void Shader::SetGlobalInt(int id, int v) { WriteGlobal(id, v); }
void Shader::SetGlobalVector(int id, const Vector4& v) { WriteGlobal(id, v); }
void Shader::SetGlobalColor(int id, const Color& v) { WriteGlobal(id, v); }
void Shader::SetGlobalMatrix(int id, const Matrix4x4& v) { WriteGlobal(id, v); }
void Shader::SetGlobalFloatArray(int id, std::vector<float> v) { WriteGlobal(id, std::move(v)); }
void Shader::SetGlobalVectorArray(int id, std::vector<Vector4> v) { WriteGlobal(id, std::move(v)); }
void Shader::SetGlobalMatrixArray(int id, std::vector<Matrix4x4> v) { WriteGlobal(id, std::move(v)); }

void Shader::SetGlobalTexture(int id, Texture* t) {
  if (id < 0) return;
  // Kept apart from WriteGlobal because the record holds a handle while the store is given the raw
  // pointer.
  FrameRecord::AddGlobal(GlobalWrite{IDToName(id), GlobalWriteKind::Value, TextureValue{Handle<Texture>(t)}, {}, 0});
  G().values.SetTexture(id, t);
  G().state.reset();
}

// Reads follow the store's rules: -1 or an id never set gives the default, and a global set as an
// int can be read as a float.
float Shader::GetGlobalFloat(int id) { return G().values.GetFloat(id); }
int Shader::GetGlobalInt(int id) { return G().values.GetInt(id); }
Vector4 Shader::GetGlobalVector(int id) { return G().values.GetVector(id); }
Color Shader::GetGlobalColor(int id) { return G().values.GetColor(id); }
Matrix4x4 Shader::GetGlobalMatrix(int id) { return G().values.GetMatrix(id); }
Texture* Shader::GetGlobalTexture(int id) { return G().values.GetTexture(id); }
std::vector<float> Shader::GetGlobalFloatArray(int id) { return G().values.GetFloatArray(id); }
std::vector<Vector4> Shader::GetGlobalVectorArray(int id) { return G().values.GetVectorArray(id); }
const ShaderPropertyStore& Shader::globals() { return G().values; }

void Shader::EnableKeyword(std::string_view keyword) {
  // Noted even when the keyword is already on. The check below keeps a keyword in the list once,
  // so enabling twice and disabling once leaves it off.
  FrameRecord::AddGlobal(GlobalWrite{std::string(keyword), GlobalWriteKind::KeywordOn, 1, {}, 0});
  auto& k = G().keywords;
  if (std::find(k.begin(), k.end(), keyword) == k.end()) k.emplace_back(keyword);
  G().state.reset();
}

void Shader::DisableKeyword(std::string_view keyword) {
  FrameRecord::AddGlobal(GlobalWrite{std::string(keyword), GlobalWriteKind::KeywordOff, 0, {}, 0});
  std::erase(G().keywords, keyword);
  G().state.reset();
}

bool Shader::IsKeywordEnabled(std::string_view keyword) {
  const auto& k = G().keywords;
  return std::find(k.begin(), k.end(), keyword) != k.end();
}

std::vector<std::string> Shader::enabledGlobalKeywords() { return G().keywords; }

void Shader::ResetGlobalsForTests() {
  G().values.Clear();
  G().keywords.clear();
  G().state.reset();
}

std::shared_ptr<const GlobalShaderState> Shader::globalState() {
  auto& g = G();
  // Copies the values and keywords once per run of unchanged state. Two draws with no write
  // between them get the same object; a write drops only the cached pointer, so those draws keep
  // the old state and the next one gets a new copy.
  if (!g.state) g.state = std::make_shared<const GlobalShaderState>(GlobalShaderState{g.values.values(), g.keywords});
  return g.state;
}

uint32_t Shader::GetPropertyFlags(int index) const {
  // FindPropertyIndex gives -1 for an unknown name, so this check also makes IsHDRProperty false
  // for it.
  if (index < 0 || index >= GetPropertyCount()) return 0;
  return properties_[static_cast<std::size_t>(index)].flags;
}

bool Shader::IsHDRProperty(std::string_view name) const {
  return (GetPropertyFlags(FindPropertyIndex(name)) & static_cast<uint32_t>(ShaderPropertyFlags::HDR)) != 0;
}

bool Shader::HasProperty(int id) const {
  // Properties are declared by name, so the id is turned back into one first. An id never handed
  // out gives an empty name and therefore false.
  const std::string name = IDToName(id);
  return !name.empty() && HasProperty(std::string_view(name));
}

Shader::Shader() { Live().push_back(this); }

// Delegates so that the shader enters the live list exactly once.
Shader::Shader(std::string name) : Shader() { setName(std::move(name)); }

Shader::~Shader() { std::erase(Live(), this); }

// Names may repeat; the list is in construction order, so the oldest match wins.
Shader* Shader::Find(std::string_view name) {
  for (Shader* s : Live()) {
    if (s->IsAlive() && s->name() == name) return s;
  }
  return nullptr;
}

std::string Shader::FindPassTagValue(int passIndex, std::string_view tag) const {
  if (passIndex < 0 || passIndex >= passCount()) return {};
  for (const auto& [k, v] : passes_[static_cast<std::size_t>(passIndex)].tags)
    if (k == tag) return v;
  return {};
}

int Shader::FindPass(std::string_view passName) const {
  for (std::size_t i = 0; i < passes_.size(); ++i)
    if (passes_[i].name == passName) return static_cast<int>(i);
  return -1;
}

void Shader::SetTag(std::string key, std::string value) {
  // Overwrites in place, so a key occurs once and keeps its position, and GetTag can stop at its
  // first match.
  for (auto& [k, v] : tags_) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  tags_.emplace_back(std::move(key), std::move(value));
}

std::string Shader::GetTag(std::string_view key) const {
  for (const auto& [k, v] : tags_)
    if (k == key) return v;
  return {};
}

int Shader::FindPropertyIndex(std::string_view name) const {
  // AddProperty does not check for duplicates; of two properties with the same name, the one
  // declared first is found.
  for (std::size_t i = 0; i < properties_.size(); ++i)
    if (properties_[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace engine
