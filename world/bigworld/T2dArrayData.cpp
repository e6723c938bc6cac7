/*
 * Fetches a scene's light bundles, publishes their textures as global shader values and builds the
 * static main-light shadow map from a raw blob. Load starts up to four independent fetches, whose
 * completions may arrive in any order. The shadow blob takes a longer path: MSDone only keeps its
 * bytes and hands them to LoadMSCallback, and LoadMainShadow has to be called with them to make
 * the texture. Once _dispose is set, the completions publish nothing.
 */
#include "world/bigworld/T2dArrayData.h"

#include <cstring>

#include "assets/loaders/SceneAssets.h"
#include "engine/content/RegistryTypes.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/graphics/Shader.h"

namespace ZRender {

namespace {
// Registers the type during static initialisation; the Find checks in RegisterType make later
// calls do nothing.
const bool registered = (T2dArrayData::RegisterType(), true);

uint32_t ReadU32(std::span<const uint8_t> d, std::size_t at) {
  // Assembles a little-endian word byte by byte, so alignment does not matter. The casts come
  // before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int. The
  // caller guarantees four bytes from `at`.
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 | static_cast<uint32_t>(d[at + 2]) << 16 |
         static_cast<uint32_t>(d[at + 3]) << 24;
}

void Refuse(const std::string& why) { engine::Log::Error("T2dArray main shadow refused: " + why); }
}  // namespace

T2dArrayData::~T2dArrayData() = default;

// An empty guid means the asset has no such bundle: nothing is requested and `done` is never
// called. The lambda holds a handle instead of `this`, and `done` selects which member receives
// the bundle.
void T2dArrayData::Fetch(const std::string& guid, Completion done) {
  if (guid.empty()) return;
  engine::Handle<T2dArrayData> self(this);
  SceneAssets::LoadSingleAsyncWithKey("sd/" + guid, [self, done](engine::AssetBundle* ab, const std::string& key) {
    // The data asset may be gone by the time the bundle answers.
    if (T2dArrayData* owner = self.get()) (owner->*done)(ab, key);
  });
}

void T2dArrayData::Load(const std::string& sceneKey) {
  if (sceneKey == sk) return;
  // Recorded before the fetches answer, so calling again with the same key does not retry one that
  // failed.
  sk = sceneKey;
  Fetch(lightmapGuid, &T2dArrayData::LightmapDone);
  Fetch(shadowGuid, &T2dArrayData::ShadowtmapDone);
  Fetch(probGuid, &T2dArrayData::RPDone);
  Fetch(mShadowGuid, &T2dArrayData::MSDone);
  // The asset's own vectors stay as authored, so a later Load does not scale them again.
  if (!rp_params.empty()) engine::Shader::SetGlobalVectorArray("RP_Params", ScaledProbeParams(rp_params));
}

std::vector<engine::Vector4> T2dArrayData::ScaledProbeParams(const std::vector<engine::Vector4>& params) {
  std::vector<engine::Vector4> out = params;
  // Vectors come in groups of four and only the last of each changes: indices 3, 7, 11 and so on.
  // An x of 2 becomes about 68.99, while z is kept. An incomplete last group is copied as it is.
  for (std::size_t i = 3; i < out.size(); i += 4) {
    out[i].x *= kProbeScale;
    out[i].y = 2.2f;
    out[i].w = 1.0f;
  }
  return out;
}

void T2dArrayData::LightmapDone(engine::AssetBundle* ab, const std::string&) {
  if (_dispose || !ab) return;
  auto* t = ab->LoadAsset<engine::Texture2DArray>("scene_ex_l");
  lightmap = t;
  engine::Shader::SetGlobalTexture("qmtx_Lightmaps", t);
}

void T2dArrayData::ShadowtmapDone(engine::AssetBundle* ab, const std::string&) {
  if (_dispose || !ab) return;
  auto* t = ab->LoadAsset<engine::Texture2DArray>("scene_ex_s");
  shadows = t;
  engine::Shader::SetGlobalTexture("qmtx_ShadowMasks", t);
  // The same array is published under two names, so both have to be set together.
  engine::Shader::SetGlobalTexture("_LightmapShadowMaskArray_0", t);
}

void T2dArrayData::RPDone(engine::AssetBundle* ab, const std::string&) {
  if (_dispose || !ab) return;
  auto* t = ab->LoadAsset<engine::CubemapArray>("scene_ex_rp");
  prob = t;
  engine::Shader::SetGlobalTexture("qmtx_ReflectionProbes", t);
}

void T2dArrayData::MSDone(engine::AssetBundle* ab, const std::string& key) {
  engine::Log::Info("T2dArray MSDone " + key);
  if (_dispose || !ab) return;
  auto* text = ab->LoadAsset<engine::TextAsset>("main_mask");
  if (!text) return;
  // The copy is kept even when no callback is set, so the blob can still be read from MS_Bytes
  // afterwards.
  MS_Bytes = text->bytes();
  if (LoadMSCallback) LoadMSCallback(MS_Bytes);
}

void T2dArrayData::LoadVSMShadow() { Fetch(mShadowGuid, &T2dArrayData::MSDone); }

void T2dArrayData::LoadMainShadow(std::span<const uint8_t> dat) {
  // The first 80 bytes are the header, of which the words at 0, 8 and 12 are read here. A blob
  // with no texel data or another leading word is ignored without a log line.
  if (dat.size() <= 80 || ReadU32(dat, 0) != HEADER) return;
  const auto width = static_cast<int32_t>(ReadU32(dat, 8));
  const auto channel = static_cast<int32_t>(ReadU32(dat, 12));
  if (width <= 0 || width > kMaxShadowWidth) {
    Refuse("width " + std::to_string(width));
    return;
  }
  // 64-bit on purpose: at the largest width, 16384 × 16384 texels of 16 bytes make 2^32 bytes,
  // which would wrap to 0 in 32 bits.
  const uint64_t texels = static_cast<uint64_t>(width) * static_cast<uint64_t>(width);
  const std::span<const uint8_t> body = dat.subspan(80);
  engine::TextureFormat format = engine::TextureFormat::RGBAFloat;
  if (channel == 1) format = engine::TextureFormat::RFloat;
  if (channel == 2) format = engine::TextureFormat::RGFloat;
  // Three-channel data needs at least 12 bytes per texel and may be longer. The other layouts must
  // match exactly, as the body is uploaded whole. Channel values other than 1, 2 and 3 are taken
  // as four floats.
  if (channel == 3 && body.size() < 12 * texels) {
    Refuse("channel 3 needs " + std::to_string(12 * texels) + " bytes, has " + std::to_string(body.size()));
    return;
  }
  // The length is checked before the texture is made, so a lying width allocates nothing.
  const uint64_t texelBytes = channel == 1 ? 4 : channel == 2 ? 8 : 16;
  if (channel != 3 && body.size() != texels * texelBytes) {
    Refuse(std::to_string(body.size()) + " texel bytes for a " + std::to_string(width) + " texture");
    return;
  }
  auto* tex = engine::Object::New<engine::Texture2D>(width, width, format, false, true);
  if (channel == 3) {
    // Three floats are widened to RGBA with alpha 0, row by row: at width 4, texel 6 lands at x =
    // 2, y = 1.
    for (uint64_t i = 0; i < texels; ++i) {
      float v[3];
      std::memcpy(v, body.data() + 12 * i, 12);
      tex->SetPixel(static_cast<int>(i % static_cast<uint64_t>(width)), static_cast<int>(i / static_cast<uint64_t>(width)),
                    engine::Color(v[0], v[1], v[2], 0.0f));
    }
  } else if (!tex->LoadRawTextureData(body)) {
    Refuse(std::to_string(body.size()) + " texel bytes for a " + std::to_string(width) + " texture");
    engine::Object::DestroyImmediate(tex);
    return;
  }
  tex->Apply(false, true);
  // A later blob replaces the earlier texture, which was created here and so is destroyed, not
  // unloaded as a bundle asset.
  if (engine::Texture2D* old = mainShadow.get()) engine::Object::Destroy(old);
  mainShadow = tex;
  engine::Shader::SetGlobalTexture("_Static_MainLightShadowMap", tex);
}

void T2dArrayData::Dispose() {
  if (_dispose) return;
  if (auto* t = shadows.get()) engine::Resources::UnloadAsset(t);
  if (auto* t = dir.get()) engine::Resources::UnloadAsset(t);
  if (auto* t = prob.get()) engine::Resources::UnloadAsset(t);
  if (auto* t = mainShadow.get()) engine::Object::Destroy(t);
  _dispose = true;
}

void T2dArrayData::OnDestroy() { Dispose(); }

void T2dArrayData::ResetStatics() {
  LoadMSCallback = nullptr;
  MS_Bytes.clear();
}

void T2dArrayData::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("T2dArrayData")) {
    engine::TypeBuilder<T2dArrayData, engine::DataAsset>("T2dArrayData", "DataAsset")
        .Field("shadowGuid", &T2dArrayData::shadowGuid)
        .Field("lightmapGuid", &T2dArrayData::lightmapGuid)
        .Field("probGuid", &T2dArrayData::probGuid)
        .Field("mShadowGuid", &T2dArrayData::mShadowGuid)
        .Field("rp_params", &T2dArrayData::rp_params);
  }
  if (!engine::content::ContentTypes::Find("T2dArrayData"))
    engine::content::RegisterRegistryAsset<T2dArrayData>("T2dArrayData");
}

}  // namespace ZRender
