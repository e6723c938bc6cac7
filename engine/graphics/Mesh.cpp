#include "engine/graphics/Mesh.h"

namespace engine {

void Mesh::setVertices(std::vector<Vector3> vertices) {
  vertices_ = std::move(vertices);
  RecalculateBounds();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds{};
    return;
  }
  Vector3 mn = vertices_.front();
  Vector3 mx = mn;
  for (const Vector3& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds_ = Bounds::FromMinMax(mn, mx);
}

}  // namespace engine
