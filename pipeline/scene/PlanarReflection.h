#pragma once
// A live reflection for reflective surfaces (water, mirrors). Just before every base game camera
// renders, the scene is rendered once more through a hidden camera mirrored across the
// reflection plane, into a quarter-size render texture published as the global shader texture
// "_PlanarReflectionTexture". The reflection runs first among the begin-camera handlers, so the
// game camera's own begin-camera work (shared draw buffers, per-camera globals) is done after it
// and stays the game camera's.
#include <cstdint>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/srp/PipelineEvent.h"
#include "engine/srp/ScriptableRenderContext.h"

namespace Mirror {

class PlanarReflection final : public engine::Behaviour {
 public:
  // Kept in the settings and read by nothing: the texture is always a quarter of the camera.
  enum class ResolutionMulltiplier : int32_t { Full = 0, Half = 1, Third = 2, Quarter = 3 };

  struct PlanarReflectionSettings {
    ResolutionMulltiplier m_ResolutionMultiplier = ResolutionMulltiplier::Third;
    float m_ClipPlaneOffset = 0.07f;
    int32_t m_ReflectLayers = -1;
    bool m_Shadows = false;
  };

  // The engine-wide render settings a reflection changes, captured when made.
  struct PlanarReflectionSettingData {
    PlanarReflectionSettingData();
    bool _fog = false;
    int32_t _maxLod = 0;
    float _lodBias = 1.0f;
    // Inverted culling on, fog off, the finest LOD level skipped, half the LOD bias.
    void Set() const;
    // Inverted culling off, the captured fog and LOD settings back.
    void Restore() const;
  };

  using ReflectionEvent = engine::PipelineEvent<engine::ScriptableRenderContext&, engine::Camera*>;
  // Raised with the reflection camera just before it renders.
  static ReflectionEvent& BeginPlanarReflections();

  PlanarReflection();

  PlanarReflectionSettings m_settings;
  engine::Handle<engine::GameObject> target;
  float m_planeOffset = 0.0f;

  void OnEnable() override;
  void OnDisable() override { Cleanup(); }
  void OnDestroy() override { Cleanup(); }

  void ExecutePlanarReflections(engine::ScriptableRenderContext& context, engine::Camera* camera);
  // Unsubscribes, drops the reflection camera (destroying its object outside the editor) and
  // gives the texture back to the temporary pool.
  void Cleanup();

  static void CalculateReflectionMatrix(engine::Matrix4x4& reflectionMat, const engine::Vector4& plane);
  engine::Vector4 CameraSpacePlane(const engine::Camera* cam, const engine::Vector3& pos, const engine::Vector3& normal,
                                   float sideSign) const;
  static std::pair<int, int> ReflectionResolution(const engine::Camera* cam, float scale);
  void UpdateCamera(const engine::Camera* src, engine::Camera* dest) const;
  engine::Camera* CreateMirrorObjects();
  void PlanarReflectionTexture(const engine::Camera* cam);
  static void SafeDestroy(engine::Object* obj);
  static float GetScaleValue() { return 0.25f; }
  static bool Int2Compare(std::pair<int, int> a, std::pair<int, int> b) { return a == b; }
  static engine::Vector3 ReflectPosition(const engine::Vector3& pos) { return {pos.x, -pos.y, pos.z}; }

  engine::Camera* reflectionCamera() const { return _reflectionCamera.get(); }
  engine::RenderTexture* reflectionTexture() const { return _reflectionTexture.get(); }

  static void RegisterType();

 private:
  void UpdateReflectionCamera(engine::Camera* realCamera);

  engine::Handle<engine::Camera> _reflectionCamera;
  engine::Handle<engine::RenderTexture> _reflectionTexture;
  int _planarReflectionTextureId = 0;
  std::pair<int, int> _oldReflectionTextureSize{0, 0};
};

}  // namespace Mirror
