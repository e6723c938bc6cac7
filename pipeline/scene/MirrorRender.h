#pragma once
// A mirror or water surface. While enabled it draws its mesh with its material into every
// camera but preview cameras, and before each such camera renders it publishes the camera's
// roll ("_CameraRoll", degrees) and the inverse of its view-projection ("_InvViewProjection").
// It also carries a one-shot water depth capture: layer 10's depth seen from above, into the
// 1024 × 1024 depth texture "WaterDepthMap", with the capture's height and half size published
// as "_RadaduVirev_DepthCamParams". The capture camera and texture belong to the behaviour and
// go with it.
#include "engine/core/Component.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/srp/ScriptableRenderContext.h"

namespace Mirror {

class MirrorRender final : public engine::Behaviour {
 public:
  static inline engine::Handle<MirrorRender> _instance;

  bool computeOverride = false;  // nothing reads it
  engine::Handle<engine::RenderTexture> _depthTex;
  engine::Handle<engine::Camera> _depthCam;
  engine::Handle<engine::Mesh> mirrorMesh;
  engine::Handle<engine::Material> mirrorMaterial;

  static int CameraRoll();
  static int InvViewProjection();
  static int DepthCamZParams();

  void OnEnable() override;
  void OnDisable() override { Cleanup(); }
  void OnDestroy() override;

  void BeginCameraRendering(engine::ScriptableRenderContext& context, engine::Camera* camera);
  void CaptureDepthMap();
  void Cleanup();

  // The cached instance; when empty, the first active and enabled one in the loaded scenes.
  static MirrorRender* Instance();
  // At the end of the frame while playing, at once otherwise.
  static void SafeDestroy(engine::Object* obj);

  static void RegisterType();
};

}  // namespace Mirror
