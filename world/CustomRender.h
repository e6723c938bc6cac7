#pragma once
// Base of the scene behaviours that draw without the engine's renderers. Every instance is in a
// process-wide registry from its creation (Awake) to its destruction; the render module lets the
// active ones draw once per frame at the pipeline's begin-frame event, and culling may run on the
// compute thread.
//
// The registry has its own lock, held only to change or copy it; it holds shared owners, so a
// cull on the compute thread walks a copy whose renderers stay in memory even when the main
// thread destroys them meanwhile. What such a cull reads of the camera comes from
// FrustumCut::Published().
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/srp/RenderingData.h"
#include "world/AABB.h"

namespace engine {
class CommandBuffer;
class Mesh;
class Material;
}  // namespace engine

namespace ZRender {

class CustomRender : public engine::Behaviour {
 public:
  static constexpr int32_t InstanceMaxCount = 511;
  static inline bool UseShadow = true;
  static inline float ShadowDistanceSqrt = 10000.0f;

  bool CastShadow = true;
  bool UseTileMap = false;
  float LookDistance = 100.0f;
  int32_t frameCount = 0;
  bool activeInHierarchy = false;
  AABB aabb{};
  std::vector<engine::Matrix4x4> buffer;
  std::vector<float> distances;
  int32_t instanceCount = 0;
  engine::Handle<engine::Mesh> mesh;
  engine::Handle<engine::Material> material;
  int32_t bufferCount = 256;

  // The creation step registers; subclasses that override it call it (or Register()).
  void Awake() override;
  void OnDestroy() override;
  virtual void Cull() {}
  virtual void Draw();
  virtual void DrawRenderers(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) {}

  // A copy of the registry, in creation order.
  static std::vector<std::shared_ptr<CustomRender>> AllRender();
  static std::size_t RegisteredCount();
  static void PreRenderAll();
  static void CullAll();
  static void UseSubThread();
  static void RenderAll(engine::CommandBuffer& cmd, engine::RenderingData& renderingData);

  // Tests: empty registry.
  static void ResetForTests();

 protected:
  void Register();
  void Unregister();

 private:
  // Releases the unregistered renderers once no cull holds them (main thread).
  static void FlushRetired();

  static inline std::mutex registryLock_;
  static inline std::vector<std::shared_ptr<CustomRender>> registry_;
  static inline std::vector<std::shared_ptr<CustomRender>> retired_;
  static inline int cullsInFlight_ = 0;
};

}  // namespace ZRender
