/*
 * Measures and draws bounding boxes for the object and its children. The gizmo step draws the
 * merged mesh boxes in red, the world box of all vertices in yellow and the merged renderer boxes
 * in green, storing the last two in fields. CalculParticle is separate: it steps the particle
 * system through its length and stores the box it swept.
 */
#include "world/RenderBoundsHelper.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/Renderer.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace ZRender {

// Transforms every vertex rather than the corners of each mesh's box, which gives a tight box
// under rotation at a cost that grows with the vertex count. Without a vertex, out is left
// untouched.
bool RenderBoundsHelper::GetMeshBox(engine::GameObject* root, engine::Bounds& out) {
  bool any = false;
  engine::Vector3 mn, mx;
  for (engine::MeshFilter* f : root->GetComponentsInChildren<engine::MeshFilter>(false)) {
    engine::Mesh* mesh = f->sharedMesh();
    if (!mesh) continue;
    const engine::Matrix4x4 m = f->transform()->localToWorldMatrix();
    for (const engine::Vector3& v : mesh->vertices()) {
      const engine::Vector3 w = m.MultiplyPoint3x4(v);
      // The box starts at the first vertex, so meshes far from the origin are measured right.
      mn = any ? engine::Vector3::Min(mn, w) : w;
      mx = any ? engine::Vector3::Max(mx, w) : w;
      any = true;
    }
  }
  if (any) out = engine::Bounds::FromMinMax(mn, mx);
  return any;
}

void RenderBoundsHelper::OnDrawGizmos() {
  engine::GameObject* root = gameObject();
  const auto filters = root->GetComponentsInChildren<engine::MeshFilter>(false);
  if (!filters.empty()) {
    bool first = true;
    engine::Bounds local;
    for (engine::MeshFilter* f : filters) {
      if (!f->sharedMesh()) continue;
      // Boxes are merged in the meshes' own spaces, so offsets between children do not enter; the
      // whole is then drawn through this object's matrix.
      if (first) local = f->sharedMesh()->bounds();
      else local.Encapsulate(f->sharedMesh()->bounds());
      first = false;
    }
    engine::Gizmos::setColor({1, 0, 0, 1});
    engine::Gizmos::setMatrix(transform()->localToWorldMatrix());
    engine::Gizmos::DrawWireCube(local.center, local.size());
    // The next box is already in world space, so the matrix must go back to identity.
    engine::Gizmos::setMatrix(engine::Matrix4x4::identity);
    engine::Bounds world;
    if (GetMeshBox(root, world)) {
      engine::Gizmos::setColor({1, 0.92156863f, 0.015686275f, 1});
      engine::Gizmos::DrawWireCube(world.center, world.size());
      meshbounds = world;
    }
  }
  const auto renderers = root->GetComponentsInChildren<engine::Renderer>(false);
  if (!renderers.empty()) {
    // Seeding with a real box keeps the origin out of the result; merging the first one again
    // changes nothing.
    engine::Bounds box = renderers.front()->bounds();
    for (engine::Renderer* r : renderers) box.Encapsulate(r->bounds());
    engine::Gizmos::setColor({0, 1, 0, 1});
    engine::Gizmos::setMatrix(engine::Matrix4x4::identity);
    engine::Gizmos::DrawWireCube(box.center, box.size());
    renderbounds = box;
  }
}

float RenderBoundsHelper::ParticleSystemLength(const engine::ParticleSystem& p) {
  const engine::ParticleModules& m = p.modules();
  const float delay = m.main.startDelay.constant();
  const float lifetime = m.main.startLifetime.constant();
  // With delay 1, duration 5 and lifetime 2, a system emitting over time gives 1 + 5 = 6, and one
  // with a zero rate gives 1 + 2 = 3.
  const float length = m.emission.rateOverTime.constant() > 0.0f ? std::max(m.main.duration, lifetime) : lifetime;
  return std::max(0.0f, delay + length);
}

void RenderBoundsHelper::CalculParticle() {
  auto* system = gameObject()->GetComponent<engine::ParticleSystem>();
  if (!system) return;
  engine::Renderer* renderer = system->GetRenderer();
  if (!renderer) return;
  engine::Bounds box = renderer->bounds();
  // A length of 6 s gives 120 steps, at times 0 to 5.95; the fraction of a step is dropped.
  const int steps = static_cast<int>(ParticleSystemLength(*system) * 20.0f);
  for (int i = 0; i < steps; ++i) {
    system->Simulate(0.05f * static_cast<float>(i), false, true);
    box.Encapsulate(renderer->bounds());
  }
  particlebounds = box;
}

}  // namespace ZRender
