#pragma once
// Meshes as the runtime needs them: a name, vertex positions, the number of sub-meshes and the
// local bounds. Setting the vertices recomputes the bounds; further channels join here.
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"

namespace engine {

class Mesh final : public Object {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) { setName(std::move(name)); }

  const std::vector<Vector3>& vertices() const { return vertices_; }
  void setVertices(std::vector<Vector3> vertices);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  int subMeshCount() const { return subMeshCount_; }
  void setSubMeshCount(int count) { subMeshCount_ = count < 0 ? 0 : count; }

  const Bounds& bounds() const { return bounds_; }
  void setBounds(const Bounds& b) { bounds_ = b; }
  // The box around the vertices (an empty box at the origin without vertices).
  void RecalculateBounds();

  bool isReadable() const { return readable_; }
  void setReadable(bool readable) { readable_ = readable; }

 private:
  std::vector<Vector3> vertices_;
  int subMeshCount_ = 1;
  Bounds bounds_;
  bool readable_ = true;
};

}  // namespace engine
