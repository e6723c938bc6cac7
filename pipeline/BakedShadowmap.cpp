/*
 * Writes one texture and one matrix into shader globals, which belong to no single instance, so
 * with several components the last write wins. Enabling and Setup both publish through
 * SetupConstantBuffer, which reads the current fields.
 */
#include "pipeline/BakedShadowmap.h"

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Shader.h"
#include "pipeline/ShadowBoundUtils.h"

namespace Lumeth::Rendering {

int BakedShadowmap::qmtx_BakedShadowmap() {
  static const int id = engine::Shader::PropertyToID("qmtx_BakedShadowmap");
  return id;
}

int BakedShadowmap::_BakedShadowmapMatrix() {
  static const int id = engine::Shader::PropertyToID("_BakedShadowmapMatrix");
  return id;
}

void BakedShadowmap::OnDisable() { engine::Shader::SetGlobalTexture(qmtx_BakedShadowmap(), engine::Texture2D::blackTexture()); }

// Publishes at once, even while the component is disabled. Assigning the fields directly changes
// nothing in the shaders until SetupConstantBuffer runs again.
void BakedShadowmap::Setup(engine::Texture2D* texture, const engine::Matrix4x4& worldToLight) {
  bakedShadowmap = texture;
  worldToLightMatrix = worldToLight;
  SetupConstantBuffer();
}

void BakedShadowmap::SetupConstantBuffer() {
  engine::Shader::SetGlobalTexture(qmtx_BakedShadowmap(), bakedShadowmap.get());
  engine::Shader::SetGlobalMatrix(_BakedShadowmapMatrix(), ShadowBoundUtils::ConvertToRatioMatrix(worldToLightMatrix, 0, 1));
}

void BakedShadowmap::RegisterType() {
  // Makes repeated calls harmless: the type is built and registered only once.
  if (engine::TypeRegistry::Find("BakedShadowmap")) return;
  engine::TypeBuilder<BakedShadowmap, engine::Behaviour>("BakedShadowmap", "Behaviour")
      .Field("bakedShadowmap", &BakedShadowmap::bakedShadowmap, "Texture2D")
      .Field("worldToLightMatrix", &BakedShadowmap::worldToLightMatrix);
  engine::content::RegisterRegistryComponent<BakedShadowmap>("BakedShadowmap");
}

}  // namespace Lumeth::Rendering
