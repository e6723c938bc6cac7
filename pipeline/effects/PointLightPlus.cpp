/*
 * Publishes stored point light data as shader globals while the behaviour is enabled. OnEnable
 * switches the keyword on, Update sends the arrays, rectangle and texture each frame, and
 * OnDisable switches the keyword off and overwrites the arrays and rectangle with zeros. The
 * component's own data stay untouched, so enabling it again lets the next Update publish them once
 * more.
 */
#include "pipeline/effects/PointLightPlus.h"

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Shader.h"

namespace Lumeth::Rendering {

// Defines an accessor that looks its property id up on the first call and keeps it. The shader
// property name is the function's own name turned into a string, so renaming the function also
// changes the global it addresses.
#define MORVANE_LIGHT_ID(name)                                 \
  int PointLightPlus::name() {                                 \
    static const int id = engine::Shader::PropertyToID(#name); \
    return id;                                                 \
  }
MORVANE_LIGHT_ID(qmtx_PointLightPosition)
MORVANE_LIGHT_ID(qmtx_PointLightColor)
MORVANE_LIGHT_ID(qmtx_PointLightOcclusionProbeChannel)
MORVANE_LIGHT_ID(qmtx_PointLightUV)
MORVANE_LIGHT_ID(qmtx_PointLightRT)
#undef MORVANE_LIGHT_ID

const std::vector<engine::Vector4>& PointLightPlus::emptyData() {
  // As many entries as the constructor reserves per array.
  static const std::vector<engine::Vector4> zeros(16, engine::Vector4{0, 0, 0, 0});
  return zeros;
}

PointLightPlus::PointLightPlus() {
  // Reserves capacity only; the arrays stay empty until filled, which is what Update tests.
  pointLightPosition.reserve(16);
  pointLightColor.reserve(16);
  pointLightOcclusionProbeChannel.reserve(16);
}

void PointLightPlus::OnEnable() { engine::Shader::EnableKeyword(Keyword); }

void PointLightPlus::Update() {
  // Without positions nothing is published, not even the rectangle, and the globals keep their
  // last values.
  if (pointLightPosition.empty()) return;
  engine::Shader::SetGlobalVector(qmtx_PointLightUV(), pointLightUV);
  engine::Shader::SetGlobalVectorArray(qmtx_PointLightPosition(), pointLightPosition);
  engine::Shader::SetGlobalVectorArray(qmtx_PointLightColor(), pointLightColor);
  engine::Shader::SetGlobalVectorArray(qmtx_PointLightOcclusionProbeChannel(), pointLightOcclusionProbeChannel);
  // A missing texture leaves the previously set global in place rather than binding null.
  if (engine::Texture* t = pointLightRT.get()) engine::Shader::SetGlobalTexture(qmtx_PointLightRT(), t);
}

void PointLightPlus::OnDisable() {
  engine::Shader::DisableKeyword(Keyword);
  ReleaseGPUResources();
}

// Touches globals only: the member arrays and the global texture are left as they are.
void PointLightPlus::ReleaseGPUResources() {
  engine::Shader::SetGlobalVector(qmtx_PointLightUV(), engine::Vector4{0, 0, 0, 0});
  engine::Shader::SetGlobalVectorArray(qmtx_PointLightPosition(), emptyData());
  engine::Shader::SetGlobalVectorArray(qmtx_PointLightColor(), emptyData());
  engine::Shader::SetGlobalVectorArray(qmtx_PointLightOcclusionProbeChannel(), emptyData());
}

void PointLightPlus::RegisterType() {
  // This one guard covers the enum below as well, which is registered before the field that refers
  // to it by name.
  if (engine::TypeRegistry::Find("PointLightPlus")) return;
  engine::TypeRegistry::RegisterEnum({"PointLightPlus.MapSize", {{"_128", 128}, {"_256", 256}, {"_512", 512}, {"_1024", 1024}}});
  engine::TypeBuilder<PointLightPlus, engine::Behaviour>("PointLightPlus", "Behaviour")
      .Field("pointLightPosition", &PointLightPlus::pointLightPosition)
      .Field("pointLightColor", &PointLightPlus::pointLightColor)
      .Field("pointLightOcclusionProbeChannel", &PointLightPlus::pointLightOcclusionProbeChannel)
      .Field("LinearPointLight", &PointLightPlus::LinearPointLight)
      .Field("mapSize", &PointLightPlus::mapSize, "PointLightPlus.MapSize")
      .Field("pointLightUV", &PointLightPlus::pointLightUV)
      .Field("staticLightingRoot", &PointLightPlus::staticLightingRoot, "GameObject")
      .Field("pointLightRT", &PointLightPlus::pointLightRT, "Texture");
  engine::content::RegisterRegistryComponent<PointLightPlus>("PointLightPlus");
}

}  // namespace Lumeth::Rendering
