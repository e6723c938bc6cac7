#pragma once
// Meshes as the runtime needs them: a name, vertex positions, the number of sub-meshes and the
// local bounds. Setting the vertices recomputes the bounds; further channels join here.
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/math/Vector3.h"

namespace engine {

struct BoneWeight {
  float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;
  int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
};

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

  // Optional channels, one entry per vertex when present (empty when the mesh has none).
  std::vector<Vector2> uv;
  std::vector<Vector3> normals;
  std::vector<Vector4> tangents;
  std::vector<Color> colors;
  std::vector<BoneWeight> boneWeights;
  std::vector<Matrix4x4> bindposes;
  // The triangle index list of a sub-mesh (empty past the sub-mesh count).
  std::vector<int> GetTriangles(int subMesh) const;
  // Sets a sub-mesh's list, growing the sub-mesh count to hold it.
  void SetTriangles(std::vector<int> triangles, int subMesh);
  void Optimize() {}

 private:
  std::vector<Vector3> vertices_;
  int subMeshCount_ = 1;
  Bounds bounds_;
  bool readable_ = true;
  std::vector<std::vector<int>> triangles_;
};

}  // namespace engine
