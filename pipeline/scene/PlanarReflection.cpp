/*
 * Hooks into the pipeline's begin-camera event and, for an enabled base game camera, renders the
 * scene a second time through a mirrored camera before that camera draws. ExecutePlanarReflections
 * drives the pass: UpdateReflectionCamera places the mirrored camera, PlanarReflectionTexture
 * gives it a target, the render runs under temporarily changed engine settings, and the result is
 * then published to shaders. The camera and texture are made on first use and kept between frames.
 * Cleanup ends the subscription and drops both, except that the editor keeps the camera.
 */
#include "pipeline/scene/PlanarReflection.h"

#include "engine/core/Application.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Transform.h"
#include "engine/graphics/GL.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/AdditionalCameraData.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"

namespace Mirror {

using engine::Camera;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

// Construction is the capture, so an instance has to exist before Set() runs; one made afterwards
// would record the reflection's own fog and LOD values, and Restore() would keep them.
PlanarReflection::PlanarReflectionSettingData::PlanarReflectionSettingData()
    : _fog(engine::RenderSettings::fog),
      _maxLod(engine::QualitySettings::maximumLODLevel),
      _lodBias(engine::QualitySettings::lodBias) {}

void PlanarReflection::PlanarReflectionSettingData::Set() const {
  engine::GL::invertCulling = true;
  engine::RenderSettings::fog = false;
  engine::QualitySettings::maximumLODLevel = 1;
  // Halves the captured bias, not the live one, so a second Set() does not halve it again: a
  // captured 2.0 gives 1.0 both times.
  engine::QualitySettings::lodBias = _lodBias * 0.5f;
}

void PlanarReflection::PlanarReflectionSettingData::Restore() const {
  engine::GL::invertCulling = false;
  engine::RenderSettings::fog = _fog;
  engine::QualitySettings::maximumLODLevel = _maxLod;
  engine::QualitySettings::lodBias = _lodBias;
}

// One event shared by all instances and built on the first call, so a listener can subscribe
// before any reflection exists.
PlanarReflection::ReflectionEvent& PlanarReflection::BeginPlanarReflections() {
  static ReflectionEvent e("BeginPlanarReflections");
  return e;
}

PlanarReflection::PlanarReflection() : _planarReflectionTextureId(engine::Shader::PropertyToID("_PlanarReflectionTexture")) {}

void PlanarReflection::OnEnable() {
  // Ahead of every other begin-camera handler: the reflection camera's own begin-camera work
  // then runs before the game camera's, not over it.
  engine::RenderPipelineManager::beginCameraRendering().AddFirst(
      this, [self = engine::Handle<PlanarReflection>(this)](engine::ScriptableRenderContext& context, Camera* camera) {
        // The handle is tested at every event, so one that no longer resolves makes the handler do
        // nothing.
        if (PlanarReflection* p = self.get()) p->ExecutePlanarReflections(context, camera);
      });
}

void PlanarReflection::ExecutePlanarReflections(engine::ScriptableRenderContext& context, Camera* camera) {
  if (!gameObject() || !transform()) {
    Cleanup();
    return;
  }
  // The mirrored camera is created disabled and the last test turns disabled cameras away, so a
  // begin-camera event raised for it does not start a reflection inside the reflection.
  if (!camera || camera->cameraType() != engine::CameraType::Game || !camera->isActiveAndEnabled()) return;
  // A camera without this component counts as a base camera.
  if (const auto* data = camera->GetComponent<engine::AdditionalCameraData>();
      data && data->renderType != engine::CameraRenderType::Base)
    return;

  // Has to come before the texture step: it creates the mirrored camera on the first pass, and
  // PlanarReflectionTexture sets a target only on a camera that exists.
  UpdateReflectionCamera(camera);
  PlanarReflectionTexture(camera);
  {
    // Declared before the guard so that it is destroyed after it: the guard's destructor still
    // reads these captured values.
    const PlanarReflectionSettingData data;
    // The engine state comes back however the render below ends.
    struct RestoreOnExit {
      const PlanarReflectionSettingData& data;
      ~RestoreOnExit() { data.Restore(); }
    } restore{data};
    data.Set();
    Camera* reflection = _reflectionCamera.get();
    if (BeginPlanarReflections().Count() > 0) BeginPlanarReflections().Raise(context, reflection);
    engine::RenderPipeline::RenderSingleCamera(context, reflection);
  }
  engine::Shader::SetGlobalTexture(_planarReflectionTextureId, _reflectionTexture.get());
}

// Mirrors the game camera across the target's plane, or across the upward-facing plane through the
// origin when there is no target. The copy of the camera's settings comes first, because the
// matrices, culling mask and pose set below have to replace the copied ones.
void PlanarReflection::UpdateReflectionCamera(Camera* realCamera) {
  if (!_reflectionCamera) _reflectionCamera = CreateMirrorObjects();
  Camera* reflection = _reflectionCamera.get();
  reflection->setHideFlags(engine::HideFlags::None);
  reflection->gameObject()->setHideFlags(engine::HideFlags::None);

  Vector3 pos = Vector3::zero;
  Vector3 normal = Vector3::up;
  if (engine::GameObject* t = target.get()) {
    pos = t->transform()->position() + Vector3{0.0f, m_planeOffset, 0.0f};
    normal = t->transform()->up();
  }
  UpdateCamera(realCamera, reflection);

  // The plane satisfies dot(normal, p) + d = 0. With the target at height 2, an upward normal and
  // the default clip offset 0.07, d is -2.07, so the mirror plane lies at height 2.07.
  const float d = -Vector3::Dot(normal, pos) - m_settings.m_ClipPlaneOffset;
  const Vector4 reflectionPlane{normal.x, normal.y, normal.z, d};
  Matrix4x4 reflectionMatrix = Matrix4x4::identity;
  CalculateReflectionMatrix(reflectionMatrix, reflectionPlane);

  Vector3 forward = realCamera->transform()->forward();
  forward.y = -forward.y;
  reflection->transform()->setRotation(engine::Quaternion::LookRotation(forward));
  // World points are mirrored first and then seen through the game camera's view. A mirrored view
  // reverses triangle winding, which is why Set() inverts culling.
  reflection->setWorldToCameraMatrix(realCamera->worldToCameraMatrix() * reflectionMatrix);

  // Needs the mirrored view matrix set just above. The point is lowered by 0.1 and
  // CameraSpacePlane moves it 0.07 back along an upward normal, so for a plane at height 2 the
  // clip starts at 1.97 and leaves a small overlap at the waterline.
  const Vector4 clipPlane = CameraSpacePlane(reflection, pos - Vector3{0.0f, 0.1f, 0.0f}, normal, 1.0f);
  reflection->setProjectionMatrix(realCamera->CalculateObliqueMatrix(clipPlane));
  reflection->setCullingMask(m_settings.m_ReflectLayers);
  const Vector3 c = realCamera->transform()->position();
  // Only the height is mirrored, about the plane point: a camera at height 5 over a plane at 2
  // goes to -1.
  reflection->transform()->setPosition({c.x, 2.0f * pos.y - c.y, c.z});
}

// Writes I - 2nnᵀ with the translation -2dn, which is a true reflection only for a unit normal.
// For the plane (0, 1, 0, -2), m11 is -1 and m13 is 4, so a point at height 5 maps to -1.
void PlanarReflection::CalculateReflectionMatrix(Matrix4x4& m, const Vector4& plane) {
  m.m00 = 1.0f - 2.0f * plane.x * plane.x;
  m.m01 = -2.0f * plane.x * plane.y;
  m.m02 = -2.0f * plane.x * plane.z;
  m.m03 = -2.0f * plane.w * plane.x;
  m.m10 = -2.0f * plane.y * plane.x;
  m.m11 = 1.0f - 2.0f * plane.y * plane.y;
  m.m12 = -2.0f * plane.y * plane.z;
  m.m13 = -2.0f * plane.w * plane.y;
  m.m20 = -2.0f * plane.z * plane.x;
  m.m21 = -2.0f * plane.z * plane.y;
  m.m22 = 1.0f - 2.0f * plane.z * plane.z;
  m.m23 = -2.0f * plane.w * plane.z;
  m.m30 = 0.0f;
  m.m31 = 0.0f;
  m.m32 = 0.0f;
  m.m33 = 1.0f;
}

// Carries a point and the normal into the camera's space and rebuilds the plane there. The last
// component is minus their dot product, so points on the plane evaluate to zero; a sideSign of -1
// would flip the side that is kept.
Vector4 PlanarReflection::CameraSpacePlane(const Camera* cam, const Vector3& pos, const Vector3& normal,
                                           float sideSign) const {
  const Vector3 offsetPos = pos + normal * m_settings.m_ClipPlaneOffset;
  const Matrix4x4 m = cam->worldToCameraMatrix();
  const Vector3 cameraPosition = m.MultiplyPoint(offsetPos);
  const Vector3 cameraNormal = Vector3::Normalize(m.MultiplyVector(normal)) * sideSign;
  return {cameraNormal.x, cameraNormal.y, cameraNormal.z, -Vector3::Dot(cameraPosition, cameraNormal)};
}

// Fractions are cut off, not rounded: 1366 × 768 at scale 1 gives 341 × 192.
std::pair<int, int> PlanarReflection::ReflectionResolution(const Camera* cam, float scale) {
  const float x = static_cast<float>(cam->pixelWidth()) * scale * GetScaleValue();
  const float y = static_cast<float>(cam->pixelHeight()) * scale * GetScaleValue();
  return {static_cast<int>(x), static_cast<int>(y)};
}

void PlanarReflection::UpdateCamera(const Camera* src, Camera* dest) const {
  if (!dest) return;
  dest->CopyFrom(src);
  dest->setUseOcclusionCulling(false);
  if (auto* data = dest->GetComponent<engine::AdditionalCameraData>()) data->renderShadows = m_settings.m_Shadows;
}

Camera* PlanarReflection::CreateMirrorObjects() {
  auto* go = engine::GameObject::Create("ReflectionCamera");
  auto* camera = go->AddComponent<Camera>();
  auto* data = go->AddComponent<engine::AdditionalCameraData>();
  data->requiresDepthTexture = true;
  data->requiresColorTexture = false;
  data->SetRenderer(0);
  go->transform()->setPosition(transform()->position());
  go->transform()->setRotation(transform()->rotation());
  camera->setDepth(-10.0f);
  camera->setEnabled(false);  // rendered on demand only
  go->setHideFlags(engine::HideFlags::HideAndDontSave);
  return camera;
}

// The texture is sized from the first camera to get here and then reused until Cleanup releases
// it.
void PlanarReflection::PlanarReflectionTexture(const Camera* cam) {
  if (!_reflectionTexture) {
    const engine::RenderPipelineAsset* asset = engine::RenderPipeline::asset();
    const auto [width, height] = ReflectionResolution(cam, asset ? asset->renderScale : 1.0f);
    const engine::RenderTextureFormat hdr =
        engine::SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::RGB111110Float)
            ? engine::RenderTextureFormat::RGB111110Float
            : engine::RenderTextureFormat::DefaultHDR;
    _reflectionTexture = engine::RenderTexture::GetTemporary(
        width, height, 16, engine::GraphicsFormatUtility::GetGraphicsFormat(hdr, true));
  }
  // The camera's settings are copied from the game camera at every call, its target included:
  // the texture is made its target again each time.
  if (Camera* reflection = _reflectionCamera.get()) reflection->targetTexture = _reflectionTexture.get();
}

// Can run repeatedly, as when disabling is followed by destruction: each released handle is
// emptied and tested before use.
void PlanarReflection::Cleanup() {
  engine::RenderPipelineManager::beginCameraRendering().Remove(this);
  if (Camera* reflection = _reflectionCamera.get()) {
    // Detached before the texture returns to the pool, so a camera kept by the editor does not go
    // on pointing at it.
    reflection->targetTexture = nullptr;
    if (!engine::Application::IsEditor()) {
      SafeDestroy(reflection->gameObject());
      _reflectionCamera = nullptr;  // the next enabling makes a camera of its own
    }
  }
  if (engine::RenderTexture* texture = _reflectionTexture.get()) {
    engine::RenderTexture::ReleaseTemporary(texture);
    _reflectionTexture = nullptr;
  }
}

void PlanarReflection::SafeDestroy(engine::Object* obj) {
  if (!obj) return;
  if (engine::Application::IsPlaying())
    engine::Object::Destroy(obj);
  else
    engine::Object::DestroyImmediate(obj);
}

}  // namespace Mirror
