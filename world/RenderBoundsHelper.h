#pragma once
// An authoring aid that shows bounds in the editor's scene view: the boxes of the meshes under
// the object (in mesh space and from their vertices in world space) and of its renderers.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/particles/ParticleSystem.h"

namespace ZRender {

class RenderBoundsHelper final : public engine::Behaviour {
 public:
  engine::Bounds meshbounds;
  engine::Bounds renderbounds;
  engine::Bounds particlebounds;
  std::string but;

  // The editor's gizmo step.
  void OnDrawGizmos();

  // The box of every vertex of the meshes under `root`, each through its filter's matrix;
  // false when there is no vertex.
  static bool GetMeshBox(engine::GameObject* root, engine::Bounds& out);

  // How long a system runs: its start delay plus its lifetime, or plus the longer of its
  // duration and lifetime while it emits over time (never below 0).
  static float ParticleSystemLength(const engine::ParticleSystem& p);
  // Simulates the object's system over its length in 0.05 s steps and keeps the box holding its
  // renderer's bounds at every step.
  void CalculParticle();
};

}  // namespace ZRender
