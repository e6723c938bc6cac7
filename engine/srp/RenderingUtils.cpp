/*
 * Builds the full-screen quad on first request and returns that shared mesh afterwards.
 */
#include "engine/srp/RenderingUtils.h"

#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"

namespace engine {

Mesh* RenderingUtils::fullscreenMesh() {
  static Handle<Mesh> mesh;
  if (!mesh) {
    auto* m = Object::New<Mesh>("Fullscreen Quad");
    m->setVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
    m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Both triangles share the diagonal 0-2, so four vertices suffice.
    m->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    m->setHideFlags(HideFlags::HideAndDontSave);
    mesh = m;
  }
  return mesh.get();
}

}  // namespace engine
