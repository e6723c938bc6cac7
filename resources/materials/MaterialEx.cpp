/*
 * Builds an engine material from a description's packed values, textures and keywords, then
 * derives special-purpose copies of it. Initial comes first when `mat` is not given, because the
 * variant getters copy `mat` and return null without it; GetSrpMat instead builds fresh materials
 * from the registry entry's shader. Results are cached in handles, so a copy is made on first
 * request and handed out again. ResetShader carries a new shader to the base and its instanced
 * copies, and Dispose destroys the base with the copies.
 */
#include "resources/materials/MaterialEx.h"

#include <cmath>
#include <cstring>

#include "engine/content/RegistryTypes.h"
#include "engine/core/TypeRegistry.h"
#include "framework/core/CLog.h"
#include "resources/materials/ShaderEx.h"
#include "resources/materials/ShaderManager.h"

namespace ZRender {

namespace {

// A description may list this keyword, but Apply and SetTK both skip it when they enable the rest.
constexpr const char* kSsbo = "_INSTANCED_RENDERER_SSBO";

// Only pass index 1, the second pass, is examined, so the count is tested first to be sure that it
// exists.
bool HasPreZPass(const engine::Shader* shader) {
  return shader && shader->passCount() >= 2 &&
         shader->FindPassTagValue(1, ShaderManager::LightMode) == "AlphaClipPreZ";
}

// Copying the bytes avoids reading a float through a possibly misaligned pointer. The caller must
// have checked that at + 4 stays within the buffer.
float FloatAt(const std::vector<uint8_t>& buf, std::size_t at) {
  float v;
  std::memcpy(&v, buf.data() + at, 4);
  return v;
}

// A colour property whose values are not high-dynamic-range: its merged values are stored
// linear and set gamma-encoded.
bool IsGammaColor(const engine::Shader* s, const std::string& name) {
  // Without a shader the property's type is unknown, and FillParams then sets the stored value
  // unchanged.
  if (!s) return false;
  const int i = s->FindPropertyIndex(name);
  return i >= 0 && s->properties()[static_cast<std::size_t>(i)].type == engine::ShaderPropertyType::Color &&
         !s->IsHDRProperty(name);
}

// The handle is cleared even when its object is already gone, so a second call finds nothing to
// destroy.
void DestroyVariant(MaterialEx::MaterialHandle& h) {
  if (engine::Material* m = h.get()) engine::Object::Destroy(m);
  h = nullptr;
}

}  // namespace

void MaterialEx::Initial() {
  // A finished material keeps its own values, textures and queue: this path changes only
  // instancing and `prez`, and returns before Apply.
  if (NoCombine) {
    engine::Material* m = mat.get();
    if (!m) return;
    const engine::Shader* s = m->shader();
    if (s && s->passCount() >= 2 && (!m->HasProperty("_IsGrass") || m->GetFloat("_IsGrass") != 1.0f))
      prez = HasPreZPass(s);
    m->setEnableInstancing(true);
    return;
  }
  if (!tkas.empty()) {
    useArray = true;
    // One flag for each merged group, 0 until RequireTex marks it. A negative count gives an empty
    // table, which RequireTex treats as out of range.
    rtstates.assign(static_cast<std::size_t>(MergeCount > 0 ? MergeCount : 0), 0);
  }
  if (shaderFix) {
    // This branch does not set `shader`; while that is empty, ResetShader does nothing and
    // MergedMaterial returns null.
    engine::Shader* s = ShaderManager::LoadBasisShader(shaderName);
    if (!s) return;
    if (engine::Material* m = mat.get()) {
      m->setShader(s);
    } else {
      m = engine::Object::New<engine::Material>(s);
      // The cull value is written only to a material made here; one that was supplied keeps its
      // own.
      m->SetFloat("_Cull", static_cast<float>(cull));
      mat = m;
    }
    if (s->passCount() >= 2) prez = HasPreZPass(s);
  } else {
    ShaderEx* entry = ShaderManager::GetShader(shaderName);
    if (!entry) return;
    entry->RegMat(this);
    // Held weakly, so the description does not keep a removed entry alive. This relies on the
    // entry being owned by a shared_ptr, as those in the registry are.
    shader = entry->weak_from_this();
    if (engine::Material* m = mat.get()) {
      m->setShader(entry->shader.get());
    } else {
      m = engine::Object::New<engine::Material>(entry->shader.get());
      m->SetFloat("_Cull", static_cast<float>(cull));
      mat = m;
    }
    prez = entry->preZ;
  }
  // Both branches have either returned or left a material in `mat`, so the dereference holds.
  Apply(*mat.get());
}

// Works on a copy so that the extra keywords and cull value never reach `mat`. Null while there is
// no source, in which case the getters' handles stay empty and a later call tries again.
engine::Material* MaterialEx::Variant(std::initializer_list<const char*> keywords, const float* cullValue) {
  engine::Material* source = mat.get();
  if (!source) return nullptr;
  auto* v = engine::Object::New<engine::Material>(*source);
  if (!MatParams.empty()) v->SetVectorArray("MatParams", MatParams);
  if (mc) {
    // The first half of MeshConst goes to one array and the second half to the other. With 7
    // entries half is 3: entries 0-2 and 3-5 are used and the last is dropped.
    const std::size_t half = MeshConst.size() / 2;
    if (half > 0) {
      v->SetVectorArray("PosConst", std::vector<engine::Vector4>(MeshConst.begin(), MeshConst.begin() + half));
      v->SetVectorArray("UVConst", std::vector<engine::Vector4>(MeshConst.begin() + half, MeshConst.begin() + 2 * half));
    }
  }
  for (const char* k : keywords) v->EnableKeyword(k);
  if (cullValue) v->SetFloat("_Cull", *cullValue);
  v->setRenderQueue(renderQueue);
  v->setEnableInstancing(instance);
  return v;
}

// Differs from Variant in that instancing is off whatever `instance` says, and the arrays and cull
// value are not written again.
engine::Material* MaterialEx::PipelineVariant(std::initializer_list<const char*> keywords) {
  engine::Material* source = mat.get();
  if (!source) return nullptr;
  auto* v = engine::Object::New<engine::Material>(*source);
  for (const char* k : keywords) v->EnableKeyword(k);
  v->setRenderQueue(renderQueue);
  v->setEnableInstancing(false);
  return v;
}

engine::Material* MaterialEx::fmat() {
  if (!_fmat) {
    // A cull value of 1 removes front faces, which suits mirrored objects because mirroring
    // reverses the triangle winding.
    const float front = 1;
    _fmat = Variant({}, &front);
  }
  return _fmat.get();
}

engine::Material* MaterialEx::LightmapOn() {
  if (!_lightmap) _lightmap = Variant({"LIGHTMAP_ON", "SHADOWS_SHADOWMASK"}, nullptr);
  return _lightmap.get();
}

engine::Material* MaterialEx::LightmapProb() {
  if (!_lightprob) _lightprob = Variant({"SHADOWS_SHADOWMASK"}, nullptr);
  return _lightprob.get();
}

engine::Material* MaterialEx::LightmapOnF() {
  const float front = 1;
  if (!_lightmapf) _lightmapf = Variant({"LIGHTMAP_ON", "SHADOWS_SHADOWMASK"}, &front);
  return _lightmapf.get();
}

engine::Material* MaterialEx::LightmapProbF() {
  const float front = 1;
  if (!_lightprobf) _lightprobf = Variant({"SHADOWS_SHADOWMASK"}, &front);
  return _lightprobf.get();
}

void MaterialEx::RequireSrpNormal() {
  if (!srp_normal) srp_normal = PipelineVariant({});
}

void MaterialEx::RequireSrpLightprob() {
  if (!srp_lightprob) srp_lightprob = PipelineVariant({"SHADOWS_SHADOWMASK"});
}

engine::Material* MaterialEx::RequireSrpLightmap(int32_t index) {
  if (index < 0) return nullptr;
  // Index 3 on an empty table makes four slots and fills only the last. The reference below is
  // taken after the resize, since growing may move the elements.
  if (materials.size() <= static_cast<std::size_t>(index)) materials.resize(static_cast<std::size_t>(index) + 1);
  auto& entry = materials[static_cast<std::size_t>(index)];
  if (!entry) entry = PipelineVariant({"LIGHTMAP_ON", "SHADOWS_SHADOWMASK"});
  return entry.get();
}

std::string MaterialEx::FirstTextureName() const {
  if (texs.empty()) return {};
  const engine::Texture* t = texs[0].get();
  return t ? t->name() : std::string();
}

// Starts from the entry's shader, not from `mat`. Without an offset no packed values are written.
// The cull value follows FillParams, so the flip decides even if `key` also lists "_Cull".
engine::Material* MaterialEx::MergedMaterial(bool flip, const int32_t* paramsOffset) {
  auto entry = shader.lock();
  engine::Shader* s = entry ? entry->shader.get() : nullptr;
  if (!s) return nullptr;
  auto* m = engine::Object::New<engine::Material>(s);
  m->setEnableInstancing(false);
  if (paramsOffset) FillParams(*m, *paramsOffset);
  m->SetFloat("_Cull", flip ? 1.0f : static_cast<float>(cull));
  SetTK(*m);
  return m;
}

engine::Material* MaterialEx::GetSrpMat(int32_t mid, bool flip, int32_t /*srpID*/) {
  // Two slots for each merged group: the unflipped materials come first, the flipped ones after
  // them.
  if (materials.empty()) materials.resize(static_cast<std::size_t>(MergeCount > 0 ? 2 * MergeCount : 0));
  if (MergeCount == 0) {
    CLog::LogError("SRP Material error " + FirstTextureName() + ":" + std::to_string(P4Count) + ":" +
                   std::to_string(MergeCount));
    return nullptr;
  }
  // Without a group size there are no per-group values, so slot 0 serves every unflipped request
  // and slot 1 every flipped one.
  if (P4Count <= 0) {
    const std::size_t i = flip ? 1 : 0;
    if (i >= materials.size()) return nullptr;
    if (!materials[i]) materials[i] = MergedMaterial(flip, nullptr);
    return materials[i].get();
  }
  // With P4Count 4 and MergeCount 3, mid 8 belongs to group 2 and uses slot 2, or slot 5 when
  // flipped. The sum is made in 64 bits so that it cannot overflow.
  const int32_t group = mid / P4Count;
  const int64_t i = flip ? static_cast<int64_t>(group) + MergeCount : group;
  // A negative group is refused like one past the table.
  if (group < 0 || i >= static_cast<int64_t>(materials.size())) {
    CLog::LogError("SRP Material error " + FirstTextureName() + ":" + std::to_string(P4Count) + ":" +
                   std::to_string(group) + ":" + std::to_string(MergeCount));
    return nullptr;
  }
  auto& entry = materials[static_cast<std::size_t>(i)];
  // `mid` has two uses: divided by P4Count it picks the slot, and undivided it is the offset of
  // the values in MatParams.
  if (!entry) entry = MergedMaterial(flip, &mid);
  return entry.get();
}

void MaterialEx::RequireTex(int32_t mid) {
  if (!useArray) return;
  const int32_t group = P4Count != 0 ? mid / P4Count : 0;
  if (group < 0 || static_cast<std::size_t>(group) >= rtstates.size()) return;
  if (rtstates[static_cast<std::size_t>(group)] != 0) return;
  rtstates[static_cast<std::size_t>(group)] = 1;
  // The texture arrays themselves are not part of this description yet: the slices are
  // looked up only so that a short table stops at its end.
}

// Writes everything the description holds onto an existing material. Keywords are only enabled, so
// those already on a variant stay on.
void MaterialEx::Apply(engine::Material& material) const {
  if (!buf.empty()) {
    std::size_t at = 0;
    for (const auto& name : key4) {
      if (at + 16 > buf.size()) break;
      material.SetVector(name, engine::Vector4(FloatAt(buf, at), FloatAt(buf, at + 4), FloatAt(buf, at + 8),
                                               FloatAt(buf, at + 12)));
      at += 16;
    }
    // Floats start where the last vector ends, so they are read only if every vector was. With two
    // key4 and three key names, 40 bytes give both vectors and two floats, while 20 bytes give one
    // vector and no floats.
    if (at >= key4.size() * 16) {
      for (const auto& name : key) {
        if (at + 4 > buf.size()) break;
        material.SetFloat(name, FloatAt(buf, at));
        at += 4;
      }
    }
  }
  for (std::size_t i = 0; i < tks.size() && i < texs.size(); ++i) material.SetTexture(tks[i], texs[i].get());
  for (const auto& k : kws)
    if (k != kSsbo) material.EnableKeyword(k);
  if (!MatParams.empty()) material.SetVectorArray("MatParams", MatParams);
  if (mc) {
    const std::size_t half = MeshConst.size() / 2;
    if (half > 0) {
      material.SetVectorArray("PosConst", std::vector<engine::Vector4>(MeshConst.begin(), MeshConst.begin() + half));
      material.SetVectorArray("UVConst",
                              std::vector<engine::Vector4>(MeshConst.begin() + half, MeshConst.begin() + 2 * half));
    }
  }
  material.setRenderQueue(renderQueue);
  material.setEnableInstancing(instance);
}

// Appends to the list and keeps what is there. Keywords, arrays, queue and instancing have no
// setter kind and are left out.
void MaterialEx::Apply(std::vector<std::shared_ptr<MaterialBlockSetter>>& setters) const {
  // Values stop where `buf` ends.
  std::size_t at = 0;
  // Cleared when a vector is cut short; the floats are then skipped, because their offset would
  // fall inside the vector data.
  bool whole = true;
  for (const auto& name : key4) {
    if (at + 16 > buf.size()) {
      whole = false;
      break;
    }
    auto v = std::make_shared<VectorBlock>();
    v->name = name;
    v->value = engine::Vector4(FloatAt(buf, at), FloatAt(buf, at + 4), FloatAt(buf, at + 8), FloatAt(buf, at + 12));
    at += 16;
    setters.push_back(std::move(v));
  }
  for (std::size_t j = 0; whole && j < key.size() && at + 4 <= buf.size(); ++j, at += 4) {
    auto f = std::make_shared<FloatBlock>();
    f->name = key[j];
    f->value = FloatAt(buf, at);
    setters.push_back(std::move(f));
  }
  for (std::size_t i = 0; i < tks.size(); ++i) {
    auto t = std::make_shared<TextureBlock>();
    t->name = tks[i];
    // A name without a texture still gets a setter, with an empty value, whereas the material
    // overload skips such names.
    if (i < texs.size()) t->value = texs[i];
    setters.push_back(std::move(t));
  }
}

void MaterialEx::SetTK(engine::Material& material) const {
  for (std::size_t i = 0; i < tks.size() && i < texs.size(); ++i) material.SetTexture(tks[i], texs[i].get());
  for (const auto& k : kws)
    if (k != kSsbo) material.EnableKeyword(k);
}

// Reads one material's values from MatParams, starting at `offset`. When the array ends early, the
// properties not yet reached keep their present values.
void MaterialEx::FillParams(engine::Material& material, int32_t offset) const {
  if (offset < 0) return;
  auto entry = shader.lock();
  const engine::Shader* s = entry ? entry->shader.get() : nullptr;
  const std::size_t base = static_cast<std::size_t>(offset);
  for (std::size_t i = 0; i < key4.size(); ++i) {
    if (base + i >= MatParams.size()) return;
    engine::Vector4 v = MatParams[base + i];
    if (IsGammaColor(s, key4[i])) {
      // About 1/2.2, the linear-to-gamma exponent: 0.5 becomes roughly 0.73. Alpha is not a colour
      // channel and stays as stored.
      constexpr float kGamma = 0.4545454f;
      v.x = std::pow(v.x, kGamma);
      v.y = std::pow(v.y, kGamma);
      v.z = std::pow(v.z, kGamma);
    }
    material.SetVector(key4[i], v);
  }
  // Floats follow the vectors, packed four to an element. With offset 10 and two key4 names they
  // begin at element 12, so key[5] is read from the y of element 13.
  const std::size_t floats = base + key4.size();
  for (std::size_t j = 0; j < key.size(); ++j) {
    const std::size_t at = floats + j / 4;
    if (at >= MatParams.size()) return;
    const engine::Vector4& v = MatParams[at];
    const float c[4] = {v.x, v.y, v.z, v.w};
    material.SetFloat(key[j], c[j % 4]);
  }
}

void MaterialEx::ResetShader() {
  if (shaderFix) return;
  auto entry = shader.lock();
  engine::Shader* s = entry ? entry->shader.get() : nullptr;
  if (!s) return;
  // The shader is set first, then the description's values and keywords are applied again on top
  // of it. Empty handles are skipped; those copies take the new shader from `mat` when first
  // requested.
  for (MaterialHandle* h : {&mat, &_fmat, &_lightmap, &_lightprob, &_lightmapf, &_lightprobf}) {
    if (engine::Material* m = h->get()) {
      m->setShader(s);
      Apply(*m);
    }
  }
}

// Runs once. A `mat` that was supplied from outside is destroyed too, so its provider must not go
// on using it.
void MaterialEx::Dispose() {
  if (_dispose) return;
  _dispose = true;
  for (MaterialHandle* h : {&mat, &_fmat, &_lightmap, &_lightprob, &_lightmapf, &_lightprobf, &srp_normal, &srp_lightprob})
    DestroyVariant(*h);
  for (auto& m : materials) DestroyVariant(m);
}

}  // namespace ZRender

namespace ZRender {

namespace {
// Registers the type during static initialisation; the comma expression only supplies a value for
// the constant.
const bool registered = (MaterialEx::RegisterType(), true);
}

void MaterialEx::RegisterType() {
  (void)registered;
  // Both registries are checked before adding, so a repeated call changes nothing.
  if (!engine::TypeRegistry::Find("MaterialEx")) {
    engine::TypeBuilder<MaterialEx, engine::DataAsset>("MaterialEx", "DataAsset")
        .Field("key4", &MaterialEx::key4)
        .Field("key", &MaterialEx::key)
        .Field("kws", &MaterialEx::kws)
        .Field("buf", &MaterialEx::buf)
        .Field("tks", &MaterialEx::tks)
        .Field("texs", &MaterialEx::texs, "Texture[]")
        .Field("tkas", &MaterialEx::tkas)
        .Field("shaderName", &MaterialEx::shaderName)
        .Field("MatParams", &MaterialEx::MatParams)
        .Field("taids", &MaterialEx::taids)
        .Field("mc", &MaterialEx::mc)
        .Field("MeshConst", &MaterialEx::MeshConst)
        .Field("renderQueue", &MaterialEx::renderQueue)
        .Field("instance", &MaterialEx::instance)
        .Field("prez", &MaterialEx::prez)
        .Field("cull", &MaterialEx::cull)
        .Field("mat", &MaterialEx::mat, "Material")
        .Field("NoCombine", &MaterialEx::NoCombine)
        .Field("shaderFix", &MaterialEx::shaderFix)
        .Field("MergeCount", &MaterialEx::MergeCount)
        .Field("P4Count", &MaterialEx::P4Count);
  }
  if (!engine::content::ContentTypes::Find("MaterialEx"))
    engine::content::RegisterRegistryAsset<MaterialEx>("MaterialEx");
}

}  // namespace ZRender
