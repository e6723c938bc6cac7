/*
 * Runs the screen ripple from capture to release. OnEnable registers with the capture and
 * post-effect passes; OnCapture copies the screen, finds the material and switches the volume's
 * object on; Update then feeds that material. The fade routines drive the radius, alpha and wave
 * height over time, and the fade-out ends in the same Release that OnDisable uses. The captureRT
 * and mat handles are the state shared by all these steps.
 */
#include "pipeline/effects/Ripple.h"

#include <algorithm>

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "pipeline/effects/CaptureScreenPass.h"
#include "pipeline/effects/PostEffectPass.h"
#include "pipeline/effects/RadialBlurVolume.h"

namespace Lumeth::Rendering {

void Ripple::OnEnable() {
  CaptureScreenPass::RegisterUnit(this);
  PostEffectPass::RegisterUnit(this);
}

void Ripple::OnDisable() {
  // The slot holds a raw pointer to this object, so it is emptied before the rest is released.
  PostEffectPass::UnregisterUnit();
  Release();
}

// Clearing the handle at the end makes a repeated call harmless: the next one finds no texture to
// destroy.
void Ripple::ReleaseCapture() {
  if (engine::RenderTexture* rt = captureRT.get()) {
    rt->Release();
    engine::Object::Destroy(rt);
  }
  captureRT = nullptr;
}

void Ripple::Release() {
  CaptureScreenPass::UnregisterUnit(this);
  ReleaseCapture();
  // The activeSelf tests here and below keep a repeated Release from switching off an object that
  // is already off.
  if (engine::Volume* v = m_RippleVolume.get(); v && v->gameObject()->activeSelf()) v->gameObject()->SetActive(false);
  if (gameObject() && gameObject()->IsAlive() && gameObject()->activeSelf()) gameObject()->SetActive(false);
}

void Ripple::OnCapture(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& colorTarget,
                       const engine::RenderTextureDescriptor& descriptor) {
  // A capture still held from an earlier registration is given back before a new one is made.
  ReleaseCapture();
  auto* rt = engine::Object::New<engine::RenderTexture>(descriptor);
  rt->setName("Ripple Capture");
  rt->Create();
  captureRT = rt;
  // Only records the copy, so the texture has to live until the command buffer has been executed.
  cmd.Blit(colorTarget, engine::RenderTargetIdentifier(rt));
  engine::Volume* volume = m_RippleVolume.get();
  engine::VolumeProfile* profile = volume ? volume->profile.get() : nullptr;
  RippleVolume* component = profile ? profile->TryGet<RippleVolume>() : nullptr;
  // The capture is kept even when the ripple stays off; mat is left unchanged and the volume's
  // object is not switched on.
  if (!component || !component->IsActive()) return;
  // Without a material the ripple has nothing to draw with: it stays off.
  engine::Material* m = component->material.value.get();
  if (!m) return;
  mat = m;
  // The casts avoid an integer division, which would give 0 for a wide screen; 1080 by 1920 gives
  // 0.5625.
  m->SetFloat("_Aspect", static_cast<float>(descriptor.height) / static_cast<float>(descriptor.width));
  // volume cannot be null here, because component was reached through it.
  volume->gameObject()->SetActive(true);
}

void Ripple::WriteWaveSettings(engine::Material& m) const {
  m.SetFloat("_Speed", _Speed);
  m.SetFloat("_WaveHeight", _WaveHeight);
  m.SetFloat("_WaveWidth", _WaveWidth);
  m.SetFloat("_Wavelength", _Wavelength);
  m.SetFloat("_WaveAsymmetry", _WaveAsymmetry);
  m.SetFloat("_WaveSkew", _WaveSkew);
  m.SetFloat("_RippleSpacing", _RippleSpacing);
  m.SetFloat("_RipplePhaseOffset", _RipplePhaseOffset);
}

void Ripple::Update() {
  engine::Material* m = mat.get();
  // Until OnCapture or FadeInEffect has set a material there is nothing to feed.
  if (!m) return;
  m->SetTexture("_FrontTex", captureRT.get());
  WriteWaveSettings(*m);
  m->SetFloat("_Radius", _Radius);
  m->SetFloat("_EdgeSoftness", _EdgeSoftness);
  m->SetFloat("_Alpha", _Alpha);
}

engine::Routine Ripple::FadeInEffect(RippleVolume* component, float aspect) {
  // Holds FadeOutEffect back until this routine has finished.
  isFadingIn = true;
  if (engine::Volume* v = m_RippleVolume.get()) v->gameObject()->SetActive(true);
  // A null component empties the handle; the routine then still runs for its full time but writes
  // nothing.
  mat = component ? component->material.value : engine::Handle<engine::Material>{};
  if (engine::Material* m = mat.get()) {
    m->SetFloat("_Aspect", aspect);
    m->SetTexture("_FrontTex", captureRT.get());
    WriteWaveSettings(*m);
    m->SetFloat("_EdgeSoftness", _EdgeSoftness);
    m->SetFloat("_Alpha", 1.0f);
  }
  float t = 0;
  while (t < _FadeInDuration) {
    t += engine::Time::deltaTime();
    // The handle is read again on each pass because the material may have gone between frames.
    if (engine::Material* m = mat.get())
      m->SetFloat("_Radius", (_EdgeSoftness + 2) * std::clamp(t / _FadeInDuration, 0.0f, 1.0f) - _EdgeSoftness);
    co_await engine::NextFrame{};
  }
  isFadingIn = false;
}

engine::Routine Ripple::FadeOutEffect() {
  while (isFadingIn) co_await engine::NextFrame{};
  if (engine::Material* m = mat.get()) m->SetTexture("_FrontTex", captureRT.get());
  float t = 0;
  while (t < _FadeOutDuration) {
    t += engine::Time::deltaTime();
    const float u = std::clamp(t / _FadeOutDuration, 0.0f, 1.0f);
    if (engine::Material* m = mat.get()) {
      // Alpha falls from 1 to 0.05, not to 0, while the wave height reaches 0: halfway they are
      // 0.525 and, by default, 0.035.
      m->SetFloat("_Alpha", 1 - 0.95f * u);
      m->SetFloat("_WaveHeight", _WaveHeight * (1 - u));
    }
    co_await engine::NextFrame{};
  }
  // Comes after the last awaited frame, since it destroys the capture and switches the ripple's
  // own object off.
  Release();
}

void Ripple::RegisterType() {
  if (engine::TypeRegistry::Find("Ripple")) return;
  // captureRT, mat and isFadingIn are not registered, as they are filled in at run time.
  engine::TypeBuilder<Ripple, engine::Behaviour>("Ripple", "Behaviour")
      .Field("m_RippleVolume", &Ripple::m_RippleVolume, "Volume")
      .Field("_FadeInDuration", &Ripple::_FadeInDuration)
      .Field("_FadeOutDuration", &Ripple::_FadeOutDuration)
      .Field("_Speed", &Ripple::_Speed)
      .Field("_WaveHeight", &Ripple::_WaveHeight)
      .Field("_WaveWidth", &Ripple::_WaveWidth)
      .Field("_Wavelength", &Ripple::_Wavelength)
      .Field("_WaveAsymmetry", &Ripple::_WaveAsymmetry)
      .Field("_WaveSkew", &Ripple::_WaveSkew)
      .Field("_RippleSpacing", &Ripple::_RippleSpacing)
      .Field("_RipplePhaseOffset", &Ripple::_RipplePhaseOffset)
      .Field("_Radius", &Ripple::_Radius)
      .Field("_Alpha", &Ripple::_Alpha)
      .Field("_EdgeSoftness", &Ripple::_EdgeSoftness);
  engine::content::RegisterRegistryComponent<Ripple>("Ripple");
}

}  // namespace Lumeth::Rendering
