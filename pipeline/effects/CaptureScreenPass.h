#pragma once
// Hands the camera colour once to every registered capture unit, then forgets them: each unit
// is served by the first camera that renders the feature after it registered.
#include <vector>

#include "engine/srp/ProfilingSampler.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "pipeline/effects/CaptureScreenUnit.h"

namespace Lumeth::Rendering {

class CaptureScreenPass final : public engine::ScriptableRenderPass {
 public:
  // The registered units in registration order; a second registration keeps one entry.
  static std::vector<CaptureScreenUnit*> m_Units;
  static void RegisterUnit(CaptureScreenUnit* unit);
  static void UnregisterUnit(CaptureScreenUnit* unit);

  CaptureScreenPass();
  bool Setup() const { return !m_Units.empty(); }
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
  void Dispose() {}

  engine::ProfilingSampler m_ProfilingSampler{"CaptureScreenPass"};
};

}  // namespace Lumeth::Rendering
