#pragma once
// Puts the renderers of its object and children (those of the "qmtx/pbr" and "qmtx/Role"
// shader families) into the custom shadow map while enabled. The list is read when the
// behaviour is enabled; later changes count after disabling and enabling it again.
#include "engine/core/Component.h"
#include "pipeline/ShadowUnit.h"

namespace Lumeth::Rendering {

class ShadowUnitMono final : public engine::Behaviour, public ShadowUnit {
 public:
  void OnEnable() override { Register(); }
  void OnDisable() override { UnRegister(); }
  void OnDestroy() override;

  void Register();
  void UnRegister();

  static void RegisterType();
};

}  // namespace Lumeth::Rendering
