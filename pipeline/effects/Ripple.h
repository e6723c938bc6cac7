#pragma once
// The screen ripple: once enabled it has the next rendered frame captured, switches its ripple
// volume's object on (so the post-effect pass draws the ripple) and feeds the ripple material
// every frame. Disabling it empties the post-effect slot and releases everything, which also
// switches the volume's object and its own object off. The fades are routines callers start.
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/srp/Volume.h"
#include "pipeline/effects/CaptureScreenUnit.h"
#include "pipeline/effects/RippleUnit.h"

namespace Lumeth::Rendering {

class RippleVolume;

class Ripple final : public engine::Behaviour, public CaptureScreenUnit, public RippleUnit {
 public:
  engine::Handle<engine::Volume> m_RippleVolume;
  float _FadeInDuration = 1;
  float _FadeOutDuration = 1;
  float _Speed = 15;
  float _WaveHeight = 0.07f;
  float _WaveWidth = 0.4f;
  float _Wavelength = 10;
  float _WaveAsymmetry = -0.5f;
  float _WaveSkew = 0.3f;
  float _RippleSpacing = 1;
  float _RipplePhaseOffset = 0.2f;
  float _Radius = 0;
  float _Alpha = 1;
  float _EdgeSoftness = 0.05f;
  engine::Handle<engine::RenderTexture> captureRT;
  engine::Handle<engine::Material> mat;
  bool isFadingIn = false;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnCapture(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& colorTarget,
                 const engine::RenderTextureDescriptor& descriptor) override;
  float GetAlpha() override { return _Alpha; }
  void Release();
  engine::Routine FadeInEffect(RippleVolume* component, float aspect);
  engine::Routine FadeOutEffect();
  void StopEffect() {}

  static void RegisterType();

 private:
  void WriteWaveSettings(engine::Material& m) const;
  void ReleaseCapture();
};

}  // namespace Lumeth::Rendering
