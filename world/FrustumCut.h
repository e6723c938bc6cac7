#pragma once
// The process-wide record of where the main camera looks, read by every culling path: the
// frustum planes, the camera pose and lens, and a detector of an unchanged camera that lets the
// cullers skip work. Static fields only; main thread (the pipeline's camera events and the frame
// callbacks run there).
//
// Custom renderers cull on the compute thread (CustomRender::CullAll); they read the published
// copy (Snapshot), which UpdatePlane refreshes under its own lock.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/graphics/Camera.h"
#include "engine/math/Plane.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "world/AABB.h"

namespace ZRender {

// What a cull on another thread reads of the camera, copied as one value.
struct FrustumSnapshot {
  std::array<engine::Vector4, 6> planes{};
  engine::Vector3 cameraPos{};
  engine::Vector3 forward{};
  float fov = 0.0f;
};

class FrustumCut {
 public:
  using Snapshot = FrustumSnapshot;

  static inline std::array<engine::Vector4, 6> Planes2{};
  static inline std::unique_ptr<std::array<engine::Plane, 6>> sourcePlanes;
  static inline engine::Vector3 cameraPos{};
  static inline engine::Quaternion camRotation{};
  static inline bool IsLoading = false;
  static inline bool SameFrustum = false;
  static inline int32_t SameFrame = 0;
  static inline engine::Vector3 ForWard{};
  static inline float Fov = 0.0f;
  static inline float HalfFov = 0.5235987f;
  static inline float TanHalfFov = 0.0091387f;
  static inline float ScreenArea = 177.77779f;
  static inline float Aspect = 0.0f;
  static inline float CameraNear = 0.0f;
  static inline float CameraFar = 0.0f;
  static inline engine::Handle<engine::Camera> MainCamera;
  static inline engine::Vector3 eyePos{};
  static inline engine::Vector3 viewDir{};
  static inline std::array<engine::Vector3, 4> outCroners{};
  static inline std::array<engine::Vector3, 5> frustumPts{};
  static inline std::array<engine::Vector3, 5> projects{};
  static inline std::array<engine::Plane, 5> shadowPlanes{};
  static inline bool CastShadow = false;
  static inline float ShadowDistance = 0.0f;
  static inline int32_t SPC = 5;

  static void UpdatePlane(const engine::Camera* camera);
  static void GetViewPlane(const std::array<engine::Plane, 6>* src, std::array<engine::Vector4, 6>& plane, float near,
                           float far);
  // True when the box lies outside the planes (culled).
  static bool Culling(const std::array<engine::Vector4, 6>& planes, const engine::Vector3& center,
                      const engine::Vector3& extent);
  static bool Culling2(const std::array<engine::Vector4, 6>& planes, const AABB& box) {
    return Culling(planes, box.Center, box.Extents);
  }

  // The values of the last UpdatePlane that changed them; safe from any thread.
  static Snapshot Published();

  // Tests: every field back to its first value.
  static void Reset();

 private:
  static void Publish();
  static inline std::mutex publishLock_;
  static inline Snapshot published_{};
};

}  // namespace ZRender
