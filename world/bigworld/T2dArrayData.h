#pragma once
// The light data of a big-world scene: lightmap and shadow-mask texture arrays, the
// reflection-probe cube-map array with its parameter vectors and the static main-light shadow
// map, each named by the guid of its bundle in the section "sd". Load fetches them and publishes
// them as global shader values; Dispose releases them and turns later completions into nothing.
// Main thread only.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/TextAsset.h"
#include "engine/graphics/CubemapArray.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Vector4.h"

namespace ZRender {

class T2dArrayData : public engine::DataAsset {
 public:
  T2dArrayData() = default;
  ~T2dArrayData() override;

  // Receives the main-shadow blob when it arrives; unset by default.
  static inline std::function<void(const std::vector<uint8_t>&)> LoadMSCallback;
  // The last main-shadow blob that arrived (process-wide).
  static inline std::vector<uint8_t> MS_Bytes;
  static constexpr uint32_t HEADER = 0x5353444D;  // "MDSS" in file order
  static constexpr uint32_t CHANNEL = 2;
  // What the probe parameters' every fourth vector becomes: x scaled by 5^2.2, y 2.2, w 1.
  static constexpr float kProbeScale = 34.493244f;
  // Largest main-shadow texture side.
  static constexpr int32_t kMaxShadowWidth = 16384;

  engine::Handle<engine::Texture2DArray> lightmap;
  engine::Handle<engine::Texture2DArray> shadows;
  engine::Handle<engine::Texture2DArray> dir;  // nothing loads it
  engine::Handle<engine::CubemapArray> prob;
  engine::Handle<engine::Texture2D> mainShadow;
  std::string shadowGuid;
  std::string lightmapGuid;
  std::string probGuid;
  std::string mShadowGuid;
  bool _dispose = false;
  std::string sk;
  std::vector<engine::Vector4> rp_params;

  // Fetches and publishes everything once per scene key.
  void Load(const std::string& sceneKey);
  void LightmapDone(engine::AssetBundle* ab, const std::string& key);
  void ShadowtmapDone(engine::AssetBundle* ab, const std::string& key);
  void RPDone(engine::AssetBundle* ab, const std::string& key);
  void MSDone(engine::AssetBundle* ab, const std::string& key);
  // Builds the main-shadow float texture from a blob and publishes it as
  // "_Static_MainLightShadowMap". A blob that is not whole changes nothing (logged).
  void LoadMainShadow(std::span<const uint8_t> dat);
  // Fetches the main-shadow bundle alone, when named.
  void LoadVSMShadow();
  void Dispose();
  void OnDestroy() override;

  // The probe parameters as published: a copy with every fourth vector scaled.
  static std::vector<engine::Vector4> ScaledProbeParams(const std::vector<engine::Vector4>& params);
  // Tests: clears the statics.
  static void ResetStatics();
  static void RegisterType();

 private:
  using Completion = void (T2dArrayData::*)(engine::AssetBundle*, const std::string&);
  void Fetch(const std::string& guid, Completion done);
};

}  // namespace ZRender
