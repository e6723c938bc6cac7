#pragma once
// The renderer of a particle system: the drawing settings as a freshly added renderer has them
// (ParticleSystemDefaults.h), the mesh of mesh particles, the trail material and the custom
// vertex streams. The stand-in spawns no particles, so the rendering step draws nothing for it;
// it still sets `isVisible` as for any renderer.
#include <cstdint>
#include <memory>

#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystemDefaults.h"
#include "engine/particles/ParticleValues.h"

namespace engine {

enum class ParticleSystemRenderSpace : int32_t { View = 0, World = 1, Local = 2, Facing = 3, Velocity = 4 };
enum class ParticleSystemRenderMode : int32_t {
  Billboard = 0, Stretch = 1, HorizontalBillboard = 2, VerticalBillboard = 3, Mesh = 4, None = 5
};
enum class ParticleSystemSortMode : int32_t { None = 0, Distance = 1, OldestInFront = 2, YoungestInFront = 3, Depth = 4 };
enum class SpriteMaskInteraction : int32_t { None = 0, VisibleInsideMask = 1, VisibleOutsideMask = 2 };
enum class ParticleSystemMeshDistribution : int32_t { UniformRandom = 0, NonUniformRandom = 1 };

class ParticleSystemRenderer final : public Renderer {
 public:
  Mesh* mesh() const { return mesh_.get(); }
  void setMesh(Mesh* mesh) { mesh_ = mesh; }
  Material* trailMaterial() const { return trail_.get(); }
  void setTrailMaterial(Material* material) { trail_ = material; }

  ParticleSystemRenderSpace alignment = static_cast<ParticleSystemRenderSpace>(particle_defaults::renderAlignment);
  ParticleSystemRenderMode renderMode = static_cast<ParticleSystemRenderMode>(particle_defaults::renderMode);
  ParticleSystemSortMode sortMode = static_cast<ParticleSystemSortMode>(particle_defaults::sortMode);
  SpriteMaskInteraction maskInteraction = static_cast<SpriteMaskInteraction>(particle_defaults::maskInteraction);
  ParticleSystemMeshDistribution meshDistribution =
      static_cast<ParticleSystemMeshDistribution>(particle_defaults::meshDistribution);
  bool enableGPUInstancing = particle_defaults::enableGPUInstancing;
  bool allowRoll = particle_defaults::allowRoll;
  bool freeformStretching = particle_defaults::freeformStretching;
  bool rotateWithStretchDirection = particle_defaults::rotateWithStretchDirection;
  float lengthScale = particle_defaults::lengthScale;
  float velocityScale = particle_defaults::velocityScale;
  float cameraVelocityScale = particle_defaults::cameraVelocityScale;
  float normalDirection = particle_defaults::normalDirection;
  float shadowBias = particle_defaults::shadowBias;
  float sortingFudge = particle_defaults::sortingFudge;
  float minParticleSize = particle_defaults::minParticleSize;
  float maxParticleSize = particle_defaults::maxParticleSize;
  Vector3 pivot{0.0f, 0.0f, 0.0f};
  Vector3 flip{0.0f, 0.0f, 0.0f};
  // The custom vertex streams; none means the default set. Shared with the other renderers
  // that were given the same list.
  std::shared_ptr<const VertexStreams> activeVertexStreams;
  void SetActiveVertexStreams(std::shared_ptr<const VertexStreams> streams) { activeVertexStreams = std::move(streams); }

 private:
  Handle<Mesh> mesh_;
  Handle<Material> trail_;
};

}  // namespace engine
