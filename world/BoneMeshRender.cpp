/*
 * Stores clip and bone records as JSON, gives out member slots and turns the visible members into
 * an instanced draw. Property values are written into a per-property buffer at the member's slot;
 * Draw walks the cache, skips members outside the frustum and packs matrices, frames and values
 * into parallel lists, which Flush uploads. Buffers are indexed by slot and packed lists by draw
 * order, so the two indexes must not be mixed. Awake has to run before members are added, because
 * it replaces the cache and empties the property lists. Cull works apart from this, on its own
 * records.
 */
#include "world/BoneMeshRender.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "framework/core/MacroDefinition.h"
#include "world/BoneMeshEntity.h"
#include "world/FrustumCut.h"

namespace engine {

// Lets the type registry load and save `clips`. It has to stand above RegisterType, because a
// template may not be specialised after a use has already instantiated it.
template <>
struct FieldCodec<ZRender::ClipInfo> {
  static std::string Name() { return "ClipInfo"; }
  static nlohmann::json ToJson(const ZRender::ClipInfo& c) {
    // Each inner pair starts with a string, so the JSON library builds an object here and not an
    // array of arrays.
    return {{"name", c.name}, {"start", c.start}, {"end", c.end}, {"loop", c.loop}};
  }
  static ZRender::ClipInfo FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a clip record");
    // Starts from the struct's defaults, so an absent key keeps its default: a record with only a
    // name loads as frames 0 to 0 without looping.
    ZRender::ClipInfo c;
    if (auto it = j.find("name"); it != j.end()) c.name = FieldCodec<std::string>::FromJson(*it);
    if (auto it = j.find("start"); it != j.end()) c.start = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("end"); it != j.end()) c.end = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("loop"); it != j.end()) c.loop = FieldCodec<bool>::FromJson(*it);
    return c;
  }
};

template <>
struct FieldCodec<ZRender::BoneInfo> {
  static std::string Name() { return "BoneInfo"; }
  static nlohmann::json ToJson(const ZRender::BoneInfo& b) {
    // Position and rotation go through their own codecs, the same ones FromJson reads with, so
    // both directions agree on the layout.
    return {{"name", b.name},
            {"localPosition", FieldCodec<Vector3>::ToJson(b.localPosition)},
            {"localRotation", FieldCodec<Quaternion>::ToJson(b.localRotation)}};
  }
  static ZRender::BoneInfo FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a bone record");
    ZRender::BoneInfo b;
    if (auto it = j.find("name"); it != j.end()) b.name = FieldCodec<std::string>::FromJson(*it);
    if (auto it = j.find("localPosition"); it != j.end()) b.localPosition = FieldCodec<Vector3>::FromJson(*it);
    if (auto it = j.find("localRotation"); it != j.end()) b.localRotation = FieldCodec<Quaternion>::FromJson(*it);
    return b;
  }
};

}  // namespace engine

namespace ZRender {

void BoneMeshRender::Awake() {
  cache = EntityCache<engine::Handle<BoneMeshEntity>>(MAX_COUNT);
  propertyBlock = engine::MaterialPropertyBlock();
  floatProperties.clear();
  vectorProperties.clear();
  // Changes the material object itself, so whatever else draws with this material gets the same
  // instancing setting.
  if (engine::Material* m = material.get()) m->setEnableInstancing(MacroDefinition::AllowGpuInstance);
  // The extent is taken once, here. Without a mesh it keeps its earlier value, zero by default,
  // and the frustum tests then use a box of no size.
  if (engine::Mesh* m = mesh.get()) extent = m->bounds().extents;
  if (buffer1.size() != MAX_COUNT) buffer1.assign(MAX_COUNT, TransData{});
  if (buffer2.size() != MAX_COUNT) buffer2.assign(MAX_COUNT, TransData{});
  // Registered last: a cull on the compute thread may reach the renderer from then on, and must
  // find its records and box made.
  CustomRender::Awake();
}

int32_t BoneMeshRender::GetPropertyIndex(const std::string& name) const {
  const engine::Material* m = material.get();
  const engine::Shader* s = m ? m->shader() : nullptr;
  return s ? s->FindPropertyIndex(name) : -1;
}

// An empty name stands for a missing shader or an index outside its properties.
std::string BoneMeshRender::ShaderPropertyName(int32_t propertyIndex) const {
  const engine::Material* m = material.get();
  const engine::Shader* s = m ? m->shader() : nullptr;
  if (!s || propertyIndex < 0 || propertyIndex >= s->GetPropertyCount()) return {};
  return s->properties()[static_cast<std::size_t>(propertyIndex)].name;
}

engine::Vector4 BoneMeshRender::MaterialVector(const std::string& key) const {
  // Without a material a colour reads white, so a new property starts from what it read.
  const engine::Material* m = material.get();
  return m ? m->GetVector(key) : engine::Vector4(1, 1, 1, 1);
}

// The result points into `clips`, so it is valid only until that vector changes; copy the clip to
// keep it longer.
const ClipInfo* BoneMeshRender::FindClip(const std::string& name) const {
  for (const auto& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

// Clears what an earlier holder of the slot had set, in every property known so far. The slot is
// not range-checked, so callers pass one the cache has given out.
void BoneMeshRender::WriteDefaults(int32_t slot) {
  for (auto& p : floatProperties) p.SetDefValue(slot);
  for (auto& p : vectorProperties) p.SetDefValue(slot);
}

BoneMeshEntity* BoneMeshRender::CreateNew(const std::string& name) {
  // Tested before anything is created, so a full crowd leaves no stray game object: with 62
  // members 62 > 62 fails and the 63rd is made, with 63 the result is null.
  if (cache.Length > MAX_COUNT - 1) return nullptr;
  auto* go = engine::GameObject::Create(name);
  auto* entity = go->AddComponent<BoneMeshEntity>();
  entity->Render = this;
  entity->animationName = defAnimation;
  go->transform()->SetParent(transform(), true);
  entity->ID = cache.Add(entity);
  WriteDefaults(entity->ID);
  return entity;
}

// Gives an existing member a slot; a negative ID afterwards means it got none. Its Render and its
// parent are left to the caller.
void BoneMeshRender::Add(BoneMeshEntity* entity) {
  if (!entity) return;
  entity->ID = cache.Add(entity);
  if (entity->ID >= 0) WriteDefaults(entity->ID);
}

void BoneMeshRender::Remove(BoneMeshEntity* entity) {
  if (!entity || entity->ID < 0) return;  // no slot: nothing to free
  // The slot may have passed to another member while this one kept an old ID, so it is freed only
  // if it still holds this very member. The member's ID is left as it was.
  engine::Handle<BoneMeshEntity>* held = cache.At(entity->ID);
  if (held && *held == engine::Handle<BoneMeshEntity>(entity)) cache.RemoveAt(entity->ID);
}

void BoneMeshRender::ReCollection() {
  // Members with a slot are skipped, so repeated calls do not add them twice. One that got no slot
  // keeps a negative ID and is tried again on the next call.
  for (BoneMeshEntity* e : GetComponentsInChildren<BoneMeshEntity>(false))
    if (e->ID < 0) e->ID = cache.Add(e);
}

void BoneMeshRender::Draw() {
  // The base call refreshes activeInHierarchy for the test below; PreRenderAll has looked only at
  // the object's own active flag, not at its parents.
  CustomRender::Draw();
  if (!activeInHierarchy) return;
  matrices.clear();
  frames.clear();
  if (matricBuffer.size() != MAX_COUNT) matricBuffer.assign(MAX_COUNT, engine::Matrix4x4::identity);
  const int layer = gameObject()->layer();
  if (cache.Length == 0) return;
  cache.Seek(0);
  for (auto& p : floatProperties) p.tmp.clear();
  for (auto& p : vectorProperties) p.tmp.clear();
  int32_t k = 0;
  // Fixed before the walk because RemoveAt lowers Length. With three members and the first one
  // dead, a live bound would drop to 2 and the third would be missed this frame.
  const int32_t members = cache.Length;
  for (int32_t walked = 0; walked < members; ++walked) {
    engine::Handle<BoneMeshEntity>* held = cache.Next();
    if (!held) break;
    BoneMeshEntity* e = held->get();
    if (!e) {
      // A member destroyed without a renderer to leave (one taken in by ReCollection).
      cache.RemoveAt(cache.Current());
      continue;
    }
    const engine::Transform* t = e->transform();
    if (FrustumCut::Culling(FrustumCut::Planes2, t->position(), extent)) continue;
    matricBuffer[static_cast<std::size_t>(k)] = t->localToWorldMatrix();
    frames.push_back(static_cast<float>(e->curFrame));
    // Slot and k differ once a member is skipped or a slot is free: with members in slots 0, 2 and
    // 5 and slot 2 off screen, slot 5 is packed as instance 1. Every list gets its entry in the
    // same pass, so entry k belongs to matrix k.
    const std::size_t slot = static_cast<std::size_t>(cache.Current());
    for (auto& p : floatProperties) p.tmp.push_back(p.buffer[slot]);
    for (auto& p : vectorProperties) p.tmp.push_back(p.buffer[slot]);
    // matricBuffer has room for 63 matrices, so a full batch goes out before index 63 could be
    // written. Matrices are then overwritten from 0, while the other lists grow by push_back and
    // must be emptied to stay in step with k.
    if (++k == MAX_COUNT) {
      Flush(k, layer);
      frames.clear();
      for (auto& p : floatProperties) p.tmp.clear();
      for (auto& p : vectorProperties) p.tmp.clear();
      k = 0;
    }
  }
  if (k > 0) Flush(k, layer);
}

// Expects `count` matrices at the front of matricBuffer and as many entries in frames and in each
// property's tmp.
void BoneMeshRender::Flush(int32_t count, int layer) {
  engine::Mesh* m = mesh.get();
  engine::Material* mat = material.get();
  if (!m || !mat) return;  // nothing to draw with
  propertyBlock.Clear();
  propertyBlock.SetFloatArray("_Frame", frames);
  for (const auto& p : floatProperties) propertyBlock.SetFloatArray(p.name, p.tmp);
  for (const auto& p : vectorProperties) propertyBlock.SetVectorArray(p.name, p.tmp);
  engine::Graphics::DrawMeshInstanced(m, 0, mat, std::span<const engine::Matrix4x4>(matricBuffer.data(), static_cast<std::size_t>(count)),
                                      count, &propertyBlock, CastShadow, true, layer);
}

void BoneMeshRender::Cull() {
  std::vector<TransData>* records = nullptr;
  // With threading on, successive calls take subFrame from 0 to 1, 2, 1 and fill buffer1, buffer2,
  // buffer1. With it off, buffer1 is filled each time.
  if (MacroDefinition::AllowMultiThread && subFrame == 1) {
    records = &buffer2;
    subFrame = 2;
  } else {
    records = &buffer1;
    subFrame = 1;
  }
  // Culls may run on the compute thread: the camera comes from the published copy.
  const FrustumCut::Snapshot view = FrustumCut::Published();
  for (auto& r : *records)
    if (r.state) r.cull = FrustumCut::Culling(view.planes, r.pos, extent);
  // Set after the loop, so it names the records finished last: 1 for buffer1, 2 for buffer2.
  mainFrame = subFrame;
}

float BoneMeshRender::GetFloat(int32_t slot, const std::string& key) const {
  for (const auto& p : floatProperties)
    if (p.name == key) return slot < 0 ? p.value : p.buffer[static_cast<std::size_t>(slot)];
  const engine::Material* m = material.get();
  return m ? m->GetFloat(key) : 0.0f;
}

// Unlike the lookup by name, this one does not ask the material: an index without a record reads
// 0.
float BoneMeshRender::GetFloat(int32_t slot, int32_t propertyIndex) const {
  for (const auto& p : floatProperties)
    if (p.propertyIndex == propertyIndex) return slot < 0 ? p.value : p.buffer[static_cast<std::size_t>(slot)];
  return 0.0f;
}

void BoneMeshRender::SetFloat(int32_t slot, const std::string& key, float value) {
  if (slot < 0 || slot >= MAX_COUNT) return;
  for (auto& p : floatProperties)
    if (p.name == key) {
      p.buffer[static_cast<std::size_t>(slot)] = value;
      return;
    }
  FloatPropertyBuffer p;
  // Storing the index lets the overload by index find this same record later, provided the shader
  // knows the name; otherwise the index is -1.
  p.propertyIndex = GetPropertyIndex(key);
  p.name = key;
  p.buffer[static_cast<std::size_t>(slot)] = value;
  floatProperties.push_back(std::move(p));
}

void BoneMeshRender::SetFloat(int32_t slot, int32_t propertyIndex, float value) {
  if (slot < 0 || slot >= MAX_COUNT) return;
  for (auto& p : floatProperties)
    if (p.propertyIndex == propertyIndex) {
      p.buffer[static_cast<std::size_t>(slot)] = value;
      return;
    }
  FloatPropertyBuffer p;
  p.propertyIndex = propertyIndex;
  p.name = ShaderPropertyName(propertyIndex);
  p.buffer[static_cast<std::size_t>(slot)] = value;
  floatProperties.push_back(std::move(p));
}

engine::Color BoneMeshRender::GetColor(int32_t slot, const std::string& key) const {
  for (const auto& p : vectorProperties)
    if (p.name == key) return engine::Color(slot < 0 ? p.value : p.buffer[static_cast<std::size_t>(slot)]);
  const engine::Material* m = material.get();
  return m ? m->GetColor(key) : engine::Color::white;
}

void BoneMeshRender::SetVector(int32_t slot, const std::string& key, const engine::Vector4& value) {
  if (slot < 0 || slot >= MAX_COUNT) return;
  for (auto& p : vectorProperties)
    if (p.name == key) {
      p.buffer[static_cast<std::size_t>(slot)] = value;
      return;
    }
  VectorPropertyBuffer p;
  p.propertyIndex = GetPropertyIndex(key);
  // The material's value becomes the default before the slot is written, so that other members
  // keep the look they had and this member's value is not overwritten.
  p.SetDefValue(MaterialVector(key));
  p.name = key;
  p.buffer[static_cast<std::size_t>(slot)] = value;
  vectorProperties.push_back(std::move(p));
}

void BoneMeshRender::SetVector(int32_t slot, int32_t propertyIndex, const engine::Vector4& value) {
  if (slot < 0 || slot >= MAX_COUNT) return;
  for (auto& p : vectorProperties)
    if (p.propertyIndex == propertyIndex) {
      p.buffer[static_cast<std::size_t>(slot)] = value;
      return;
    }
  VectorPropertyBuffer p;
  p.propertyIndex = propertyIndex;
  // The name has to be resolved first, since the material's default is looked up by it.
  p.name = ShaderPropertyName(propertyIndex);
  p.SetDefValue(MaterialVector(p.name));
  p.buffer[static_cast<std::size_t>(slot)] = value;
  vectorProperties.push_back(std::move(p));
}

void BoneMeshRender::RegisterType() {
  // Makes repeated calls harmless: the type and its component are registered once.
  if (engine::TypeRegistry::Find("BoneMeshRender")) return;
  engine::TypeBuilder<BoneMeshRender, CustomRender>("BoneMeshRender", "CustomRender")
      .Field("eulerAngles", &BoneMeshRender::eulerAngles)
      .Field("lossyScale", &BoneMeshRender::lossyScale)
      .Field("AniTexture", &BoneMeshRender::AniTexture, "Texture")
      .Field("BoneCount", &BoneMeshRender::BoneCount)
      .Field("aniFrameRate", &BoneMeshRender::aniFrameRate)
      .Field("clips", &BoneMeshRender::clips)
      .Field("bones", &BoneMeshRender::bones)
      .Field("defAnimation", &BoneMeshRender::defAnimation)
      .Register();
  engine::content::RegisterRegistryComponent<BoneMeshRender>("BoneMeshRender");
}

}  // namespace ZRender
