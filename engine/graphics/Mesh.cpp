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

std::vector<int> Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || static_cast<std::size_t>(subMesh) >= triangles_.size()) return {};
  return triangles_[static_cast<std::size_t>(subMesh)];
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
  if (subMesh < 0) return;
  if (triangles_.size() <= static_cast<std::size_t>(subMesh)) triangles_.resize(static_cast<std::size_t>(subMesh) + 1);
  triangles_[static_cast<std::size_t>(subMesh)] = std::move(triangles);
  if (subMeshCount_ <= subMesh) subMeshCount_ = subMesh + 1;
}

}  // namespace engine
