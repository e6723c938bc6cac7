#pragma once
// Publishes a pre-baked shadow texture and the matrix from world positions into it while
// enabled; disabled, the texture global turns black and the matrix keeps its last value.
#include "engine/core/Component.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Matrix4x4.h"

namespace Lumeth::Rendering {

class BakedShadowmap final : public engine::Behaviour {
 public:
  engine::Handle<engine::Texture2D> bakedShadowmap;
  engine::Matrix4x4 worldToLightMatrix = engine::Matrix4x4::identity;

  static int qmtx_BakedShadowmap();
  static int _BakedShadowmapMatrix();

  void OnEnable() override { SetupConstantBuffer(); }
  void OnDisable() override;
  void Setup(engine::Texture2D* texture, const engine::Matrix4x4& worldToLight);
  void SetupConstantBuffer();

  static void RegisterType();
};

}  // namespace Lumeth::Rendering
