#pragma once
// Precomputed point lights the scene shaders evaluate themselves: while enabled the keyword
// "_POINT_LIGHT_PLUS" is on and the stored light arrays, lookup rectangle and lighting texture
// are published as globals every frame; disabling switches the keyword off and zeroes the
// arrays (16 entries each) and the rectangle, keeping the texture.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Vector4.h"

namespace Lumeth::Rendering {

class PointLightPlus final : public engine::Behaviour {
 public:
  enum class MapSize : int32_t { _128 = 128, _256 = 256, _512 = 512, _1024 = 1024 };
  struct StaticLightingData {
    engine::Vector4 position;
    engine::Vector4 color;
    engine::Vector4 occlusionProbeChannels;
  };

  static int qmtx_PointLightPosition();
  static int qmtx_PointLightColor();
  static int qmtx_PointLightOcclusionProbeChannel();
  static int qmtx_PointLightUV();
  static int qmtx_PointLightRT();
  static const std::vector<engine::Vector4>& emptyData();
  // Where the data are prepared outside the game; read by nothing at run time.
  static constexpr const char* ComputeShaderPath = "Assets/Shaders/PointLightPlus/StaticLighting.compute";
  static constexpr const char* Keyword = "_POINT_LIGHT_PLUS";

  std::vector<engine::Vector4> pointLightPosition;
  std::vector<engine::Vector4> pointLightColor;
  std::vector<engine::Vector4> pointLightOcclusionProbeChannel;
  bool LinearPointLight = true;
  MapSize mapSize = MapSize::_256;
  engine::Vector4 pointLightUV{0, 0, 0, 0};
  engine::Handle<engine::GameObject> staticLightingRoot;
  engine::Handle<engine::Object> computeShader;
  engine::Handle<engine::Texture> pointLightRT;

  PointLightPlus();
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void ReleaseGPUResources();

  static void RegisterType();
};

}  // namespace Lumeth::Rendering
