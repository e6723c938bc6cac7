#pragma once
// Draws the layered sky: per camera it copies the sky volume's values into the sky material,
// then draws one full-screen quad with it where the engine would draw its own skybox.
#include <array>

#include "engine/graphics/Material.h"
#include "engine/srp/ProfilingSampler.h"
#include "engine/srp/ScriptableRenderPass.h"

namespace Lumeth::Rendering {

class SkyBoxPass final : public engine::ScriptableRenderPass {
 public:
  static int _BaseScale();
  static int _FogParam();
  static int _SkyMap();
  static int _SkyMap1();
  static int _SkyMap2();
  static int _SkyMap3();
  static int _SkyMap_ST();
  static int _SkyMap1_ST();
  static int _SkyMap2_ST();
  static int _SkyMap3_ST();
  static int _SkyMap1Tint();
  static int _SkyMap2Tint();
  static int _SkyMap3Tint();
  static constexpr std::array<const char*, 4> LayerNumKeywords = {"_ONE_LAYER", "_TWO_LAYER", "_THREE_LAYER",
                                                                  "_FOUR_LAYER"};

  SkyBoxPass();
  // True: draw the sky for this camera (the volume is on); false changes nothing.
  bool Setup(engine::RenderingData& renderingData);
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
  void Dispose() {}

  engine::ProfilingSampler m_ProfilingSampler{"SkyBoxPass"};
  engine::Handle<engine::Material> skyboxMat;
};

}  // namespace Lumeth::Rendering
