#pragma once
// The render pipeline's settings of one camera, a component beside it: whether it renders a
// base image or is stacked over one (overlay), whether it renders the main-light shadows, which
// extra textures it asks for, and which of the asset's renderers draws it. A camera without the
// component renders as a base camera with the defaults.
#include "engine/core/Component.h"

namespace engine {

enum class CameraRenderType { Base = 0, Overlay = 1 };

class AdditionalCameraData final : public Behaviour {
 public:
  CameraRenderType renderType = CameraRenderType::Base;
  bool renderShadows = true;
  bool requiresDepthTexture = false;
  // A copy of the opaque image for later passes.
  bool requiresColorTexture = false;
  // Index into the asset's renderer list; -1 for the asset's default.
  int rendererIndex = -1;
  void SetRenderer(int index) { rendererIndex = index; }
};

}  // namespace engine
