/*
 * Packs fog settings from plain fields into shader globals, using the same FogParams formula as
 * GlobalParamsPass so that both sources publish one layout. SetFog does all the work and also
 * corrects the fields themselves when a band is empty or reversed.
 */
#include "pipeline/FogManager.h"

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Shader.h"
#include "pipeline/GlobalParamsPass.h"

int FogManager::qmtx_HeightFogColorDensity() {
  static const int id = engine::Shader::PropertyToID("qmtx_HeightFogColorDensity");
  return id;
}

int FogManager::qmtx_DepthFogColor() {
  static const int id = engine::Shader::PropertyToID("qmtx_DepthFogColor");
  return id;
}

int FogManager::qmtx_FogParams() {
  static const int id = engine::Shader::PropertyToID("qmtx_FogParams");
  return id;
}

void FogManager::SetFog() {
  if (!enableFog) {
    // Equals FogParams(10000, 10001, 10000, 10001), a band far out on both axes. The two colours
    // are not written here and keep their last published values.
    engine::Shader::SetGlobalVector(qmtx_FogParams(), engine::Vector4{1, -10000, 1, 10000});
    return;
  }
  // Kept as it always was: the band is forced below its top, the opposite way from the volume's
  // defaults (top 10000, bottom 10001).
  if (heightFogTop <= heightFogBottom) heightFogBottom = heightFogTop - 0.001f;
  // Changes the field itself, not a copy. With the defaults of 0 and 0, start becomes -0.001, and
  // the last two components come out as about 1000 and -1.
  if (start >= end) start = end - 0.001f;
  engine::Shader::SetGlobalVector(qmtx_FogParams(),
                                  Lumeth::Rendering::GlobalParamsPass::FogParams(heightFogTop, heightFogBottom, start, end));
  engine::Shader::SetGlobalColor(qmtx_HeightFogColorDensity(), heightFogColor);
  engine::Shader::SetGlobalColor(qmtx_DepthFogColor(), depthFogColor);
}

void FogManager::RegisterType() {
  if (engine::TypeRegistry::Find("FogManager")) return;
  engine::TypeBuilder<FogManager, engine::Behaviour>("FogManager", "Behaviour")
      .Field("heightFogColor", &FogManager::heightFogColor)
      .Field("heightFogTop", &FogManager::heightFogTop)
      .Field("heightFogBottom", &FogManager::heightFogBottom)
      .Field("depthFogColor", &FogManager::depthFogColor)
      .Field("start", &FogManager::start)
      .Field("end", &FogManager::end)
      .Field("enableFog", &FogManager::enableFog);
  engine::content::RegisterRegistryComponent<FogManager>("FogManager");
}
