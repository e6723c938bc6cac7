/*
 * Publishes camera values to shaders and draws the mirror mesh for the cameras the pipeline
 * starts, previews excepted, and on request captures a depth map from above. OnEnable subscribes
 * BeginCameraRendering to the pipeline's event and Cleanup removes it. CaptureDepthMap runs apart
 * from that path, making its camera and texture on first use and keeping them until OnDestroy.
 * Instance caches one active component for callers.
 */
#include "pipeline/scene/MirrorRender.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/AdditionalCameraData.h"
#include "engine/srp/RenderPipelineManager.h"

namespace Mirror {

using engine::Camera;
using engine::Matrix4x4;
using engine::Vector3;

namespace {
// Half the height of the orthographic view, so the square capture covers 500 by 500 world units,
// about 0.49 units per texel at 1024.
constexpr float kDepthHalfSize = 250.0f;
constexpr int kWaterLayerMask = 1 << 10;
}  // namespace

int MirrorRender::CameraRoll() {
  static const int id = engine::Shader::PropertyToID("_CameraRoll");
  return id;
}

int MirrorRender::InvViewProjection() {
  static const int id = engine::Shader::PropertyToID("_InvViewProjection");
  return id;
}

int MirrorRender::DepthCamZParams() {
  static const int id = engine::Shader::PropertyToID("_RadaduVirev_DepthCamParams");
  return id;
}

void MirrorRender::OnEnable() {
  engine::RenderPipelineManager::beginCameraRendering().Add(
      this, [self = engine::Handle<MirrorRender>(this)](engine::ScriptableRenderContext& context, Camera* camera) {
        // The callback holds a handle instead of a raw pointer, so a call arriving after
        // destruction finds null and does nothing.
        if (MirrorRender* m = self.get()) m->BeginCameraRendering(context, camera);
      });
}

void MirrorRender::Cleanup() { engine::RenderPipelineManager::beginCameraRendering().Remove(this); }

void MirrorRender::OnDestroy() {
  Cleanup();
  // The capture's camera and texture have no other owner.
  if (Camera* cam = _depthCam.get()) SafeDestroy(cam->gameObject());
  if (engine::RenderTexture* tex = _depthTex.get()) SafeDestroy(tex);
  _depthCam = nullptr;
  _depthTex = nullptr;
  // Another component may be the cached one, so the cache is cleared only when it holds this one.
  if (_instance.get() == this) _instance = nullptr;
}

void MirrorRender::BeginCameraRendering(engine::ScriptableRenderContext&, Camera* camera) {
  if (!camera || camera->cameraType() == engine::CameraType::Preview) return;
  engine::Shader::SetGlobalFloat(CameraRoll(), camera->transform()->localEulerAngles().z);
  const Matrix4x4 gpuProjection = engine::GetGPUProjectionMatrix(camera->projectionMatrix(), false);
  // The inverse of projection times view takes clip-space positions back to world space.
  engine::Shader::SetGlobalMatrix(InvViewProjection(), (gpuProjection * camera->worldToCameraMatrix()).inverse());
  engine::Mesh* mesh = mirrorMesh.get();
  engine::Material* material = mirrorMaterial.get();
  if (!mesh || !material) return;  // nothing to draw; the globals above still hold
  const engine::Transform* t = transform();
  engine::Graphics::DrawMesh(mesh, Matrix4x4::TRS(t->position(), t->rotation(), t->localScale()), material,
                             gameObject()->layer(), camera, 0, nullptr, engine::ShadowCastingMode::Off, true, nullptr,
                             engine::LightProbeUsage::Off);
}

void MirrorRender::CaptureDepthMap() {
  if (!_depthCam) _depthCam = engine::GameObject::Create("depthCamera")->AddComponent<Camera>();
  Camera* cam = _depthCam.get();
  auto* data = cam->GetComponent<engine::AdditionalCameraData>();
  if (!data) data = cam->gameObject()->AddComponent<engine::AdditionalCameraData>();
  data->renderShadows = false;
  data->requiresDepthTexture = false;
  data->requiresColorTexture = false;

  const float y = transform()->position().y;
  // Only the height follows the mirror; x and z are 0, so the view is centred on the world origin.
  // With the mirror at y 2 the camera sits at 6, and the far plane of 4 ends at the mirror's
  // height.
  cam->transform()->setPosition(Vector3::up * (y + 4.0f));
  cam->transform()->setRotation(engine::Quaternion::FromToRotation(Vector3::up, Vector3::forward));  // looks down
  cam->setEnabled(true);
  cam->setOrthographic(true);
  cam->setOrthographicSize(kDepthHalfSize);
  cam->setNearClipPlane(0.01f);
  cam->setFarClipPlane(4.0f);
  cam->setAllowHDR(false);
  cam->setAllowMSAA(false);
  cam->setCullingMask(kWaterLayerMask);

  if (!_depthTex) {
    _depthTex = engine::Object::New<engine::RenderTexture>(1024, 1024, 24, engine::RenderTextureFormat::Depth,
                                                           engine::RenderTextureReadWrite::Linear);
  }
  engine::RenderTexture* tex = _depthTex.get();
  const auto device = engine::SystemInfo::graphicsDeviceType();
  if (device == engine::GraphicsDeviceType::OpenGLES2 || device == engine::GraphicsDeviceType::OpenGLES3)
    tex->setFilterMode(engine::FilterMode::Point);
  tex->setWrapMode(engine::TextureWrapMode::Clamp);
  tex->setName("WaterDepthMap");

  cam->targetTexture = tex;
  cam->Render();
  engine::Shader::SetGlobalVector(DepthCamZParams(),
                                  engine::Vector4{cam->transform()->position().y, kDepthHalfSize, 0.0f, 0.0f});
  // The explicit Render call is the only one wanted; left enabled, the camera would also be
  // rendered by the pipeline every frame.
  cam->setEnabled(false);
  cam->targetTexture = nullptr;
}

MirrorRender* MirrorRender::Instance() {
  if (!_instance) {
    // The scan over all objects runs only while the cache is empty and stops at the first active,
    // enabled match.
    for (engine::GameObject* go : engine::GameObject::AllGameObjects()) {
      if (!go->activeInHierarchy()) continue;
      if (auto* m = go->GetComponent<MirrorRender>(); m && m->isActiveAndEnabled()) {
        _instance = m;
        break;
      }
    }
  }
  return _instance.get();
}

void MirrorRender::SafeDestroy(engine::Object* obj) {
  if (!obj) return;
  // The deferred Destroy is meant for play mode; in the editor outside it, the object has to be
  // removed at once.
  if (engine::Application::IsPlaying())
    engine::Object::Destroy(obj);
  else
    engine::Object::DestroyImmediate(obj);
}

}  // namespace Mirror
