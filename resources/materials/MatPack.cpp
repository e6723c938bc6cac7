/*
 * Builds materials from a packed table on first request and answers once their textures have
 * arrived. Load fills the raw tables and Initial derives property ids, shaders and empty slots
 * from them, so they run in that order before a request. LoadMatAsync starts Build, Build requests
 * textures, and LoadTexCallback counts the answers until waiting requests may finish. A slot's
 * state drives this: 0 is unbuilt, 1 waits for textures, 2 is ready and 3 has failed.
 */
#include "resources/materials/MatPack.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "framework/core/CLog.h"
#include "framework/data/DataError.h"
#include "resources/materials/ShaderManager.h"
#include "resources/packs/PackWait.h"
#include "resources/packs/TexPack.h"

namespace ZFramework::Data {

namespace {

// The identifier behind a record's index into a name table; false (with a log) when the index
// lies outside the table.
bool IdAt(const std::vector<int32_t>& ids, uint8_t index, const char* what, int32_t material, int32_t& id) {
  // On false, id keeps its old value, so callers must skip the entry. A bad index costs one
  // property, not the material.
  if (index < ids.size()) {
    id = ids[index];
    return true;
  }
  engine::Log::Error(std::string("material ") + std::to_string(material) + ": " + what + " index " +
                     std::to_string(index) + " lies outside its table; entry skipped");
  return false;
}

// Keeps the order of the names, so a record's index picks the same entry in both lists.
std::vector<int32_t> IdsOf(const std::vector<std::string>& names) {
  std::vector<int32_t> ids;
  ids.reserve(names.size());
  for (const auto& n : names) ids.push_back(engine::Shader::PropertyToID(n));
  return ids;
}

}  // namespace

MatPack::MatPack() : alive_(std::make_shared<char>(0)) {}

MatPack::~MatPack() { Dispose(); }

int32_t MatPack::Load(std::span<const uint8_t> stream) {
  try {
    // Parsed into a local table first. The ids, shaders and slots still belong to the previous
    // table until Initial runs.
    MatTable t = MatTable::Read(stream);
    shaders = std::move(t.shaders);
    kws = std::move(t.kws);
    Table_Float = std::move(t.Table_Float);
    Table_Float4 = std::move(t.Table_Float4);
    Table_Tex = std::move(t.Table_Tex);
    mats = std::move(t.mats);
    return t.end;
  } catch (const morvane::Framework::DataError& e) {
    engine::Log::Error(std::string("material table is malformed: ") + e.what());
    shaders.clear();
    kws.clear();
    Table_Float.clear();
    Table_Float4.clear();
    Table_Tex.clear();
    mats.clear();
    return -1;
  }
}

void MatPack::Initial() {
  ID_Float = IdsOf(Table_Float);
  ID_Float4 = IdsOf(Table_Float4);
  ID_Tex = IdsOf(Table_Tex);
  // Materials of an earlier table may still be in use by renderers, so they are set aside for
  // Dispose instead of being destroyed here.
  for (auto& slot : materials)
    if (slot.mat) retired_.push_back(slot.mat);
  materials.assign(mats.size(), MatCache{});
  _shaders.clear();
  const ShaderList* list = ZRender::ShaderManager::shaderList.get();
  for (const auto& name : shaders) {
    engine::Shader* shader = list ? list->Find(name) : nullptr;
    if (!shader) engine::Log::Error("未能加载到着色器:" + name);
    // A shader that was not found keeps its place as null, so later shader indexes stay right;
    // Build turns it into state 3.
    _shaders.emplace_back(shader);
  }
}

// The callback receives index unchanged, plus the material number or -1 on failure. It may run
// before this method returns.
void MatPack::LoadMatAsync(int32_t id, morvane::Utils::MissionTask::Callback callback, int32_t index) {
  if (!HasSlot(id)) {
    if (callback) callback(index, -1);
    return;
  }
  MatCache& slot = materials[static_cast<std::size_t>(id)];
  switch (slot.state) {
    case 2:
      if (callback) callback(index, id);
      return;
    case 3:
      if (callback) callback(index, -1);
      return;
    case 0:
      // Of the outcomes only failure is answered here. A build that is ready at once goes on to
      // the wait below, whose condition already holds.
      Build(id, slot);
      if (slot.state == 3) {
        if (callback) callback(index, -1);
        return;
      }
      break;
    default:
      break;
  }
  std::weak_ptr<char> alive = alive_;
  // The expired test comes first, so once the pack is destroyed the wait ends without touching its
  // members.
  WaitOrDrop([this, alive](int32_t mid) { return alive.expired() || WaitCacheState(mid); }, id, std::move(callback),
             index);
}

void MatPack::Build(int32_t id, MatCache& slot) {
  // Set before textures are requested: a cached one can raise the state to 2 during Build, and a
  // later write of 1 would undo that.
  slot.state = 1;
  const MatData& m = mats[static_cast<std::size_t>(id)];
  engine::Shader* shader = m.shaderName < _shaders.size() ? _shaders[m.shaderName].get() : nullptr;
  if (!shader) {
    const std::string name = m.shaderName < shaders.size() ? shaders[m.shaderName] : std::to_string(m.shaderName);
    CLog::LogError("Shader Error " + name);
    slot.state = 3;
    return;
  }
  engine::Material* mat = engine::Object::New<engine::Material>(shader);
  slot.mat = mat;
  // Numbers this build so that LoadTexCallback can drop answers meant for a material that Initial
  // has since replaced under the same id.
  slot.build = ++builds_;
  mat->setRenderQueue(m.renderQueue);
  // The low two bits go to _Cull and the next one is a separate switch: cull 6 sets _Cull to 2 and
  // turns double-sided GI on.
  mat->SetFloat("_Cull", static_cast<float>(m.cull & 3));
  if (m.cull & 4) mat->setDoubleSidedGI(true);

  int32_t pid = 0;
  // Keys and values pair up by position, and the longer list's surplus is ignored: three keys with
  // two values set two properties.
  for (std::size_t i = 0; i < std::min(m.key.size(), m.values.size()); ++i)
    if (IdAt(ID_Float, m.key[i], "float", id, pid)) mat->SetFloat(pid, m.values[i]);
  for (std::size_t i = 0; i < std::min(m.key4.size(), m.vectors.size()); ++i)
    if (IdAt(ID_Float4, m.key4[i], "vector", id, pid)) mat->SetVector(pid, m.vectors[i]);
  for (const TexST& st : m.sts) {
    if (!IdAt(ID_Tex, st.tid, "texture transform", id, pid)) continue;
    mat->SetTextureScale(pid, st.tiling);
    mat->SetTextureOffset(pid, st.offset);
  }

  // Every texture that will be requested is counted before the first request: a cached one
  // answers inside its request.
  std::vector<std::pair<std::size_t, int32_t>> requests;
  for (std::size_t i = 0; i < std::min(m.tks.size(), m.texs.size()); ++i)
    if (IdAt(ID_Tex, m.tks[i], "texture", id, pid)) requests.emplace_back(i, pid);
  slot.texCount = 0;
  // Entries with a bad index are already left out. Counting them would hold the state at 1, as no
  // answer would come for them.
  slot.allTex = static_cast<int32_t>(requests.size());
  // With nothing requested, no callback would raise the state.
  if (requests.empty()) slot.state = 2;
  const uint32_t build = slot.build;
  std::weak_ptr<char> alive = alive_;
  for (const auto& [i, texProperty] : requests) {
    // Material 3 with property 40 gives 0x00030028; LoadTexCallback splits it again.
    const int32_t tag = static_cast<int32_t>(static_cast<uint32_t>(id) << 16 | (static_cast<uint32_t>(texProperty) & 0xFFFF));
    TexPack::LoadTexAsyncM(
        m.texs[i],
        [this, alive, build](int32_t t, int32_t texSlot) {
          if (!alive.expired()) LoadTexCallback(t, texSlot, build);
        },
        tag);
  }

  for (uint8_t k : m.kws) {
    if (k < kws.size()) {
      mat->EnableKeyword(kws[k]);
    } else {
      engine::Log::Error("material " + std::to_string(id) + ": keyword index " + std::to_string(k) +
                         " lies outside its table; entry skipped");
    }
  }
}

void MatPack::LoadTexCallback(int32_t tag, int32_t texID, uint32_t build) {
  if (_dispose) return;
  const int32_t mid = static_cast<int32_t>(static_cast<uint32_t>(tag) >> 16);
  if (!HasSlot(mid)) return;
  MatCache& slot = materials[static_cast<std::size_t>(mid)];
  engine::Material* mat = slot.mat.get();
  if (!mat || slot.build != build) return;
  mat->SetTexture(tag & 0xFFFF, TexPack::GetTex(texID));
  // An answer counts whatever GetTex returned, so with allTex 3 the third one makes the material
  // ready.
  if (++slot.texCount >= slot.allTex) slot.state = 2;
}

bool MatPack::WaitCacheState(int32_t mid) const {
  // Disposal also ends the wait. State 3 needs no test, since LoadMatAsync answers it without
  // waiting.
  return _dispose || (HasSlot(mid) && materials[static_cast<std::size_t>(mid)].state == 2);
}

// Also returns a material whose textures are still arriving; the LoadMatAsync callback tells when
// it is complete.
engine::Material* MatPack::GetMat(int32_t insID) const {
  return HasSlot(insID) ? materials[static_cast<std::size_t>(insID)].mat.get() : nullptr;
}

void MatPack::Dispose() {
  if (_dispose) return;
  // Set first so late texture answers are ignored. It also makes the destructor's call harmless
  // after an explicit Dispose.
  _dispose = true;
  for (auto& slot : materials) {
    if (engine::Material* mat = slot.mat.get()) engine::Object::Destroy(mat);
    slot.mat = nullptr;
  }
  for (auto& mat : retired_)
    if (engine::Material* m = mat.get()) engine::Object::Destroy(m);
  retired_.clear();
}

}  // namespace ZFramework::Data
