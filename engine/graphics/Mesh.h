#pragma once
// Meshes as the runtime needs them: a name, vertex positions, the number of sub-meshes and the
// local bounds. Setting the vertices recomputes the bounds; further channels join here.
#include <cstddef>
#include <cstdint>
#include <span>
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

// Raw vertex buffers: what each attribute of an interleaved vertex holds.
enum class VertexAttribute { Position, Normal, Tangent, Color, TexCoord0, TexCoord1, TexCoord2, TexCoord3 };
enum class VertexAttributeFormat { Float32, Float16, UNorm8, SNorm8, UInt8, UInt16, UInt32, SInt32 };
enum class IndexFormat { UInt16, UInt32 };
enum class MeshTopology { Triangles, Lines, Points };

struct VertexAttributeDescriptor {
  VertexAttribute attribute = VertexAttribute::Position;
  VertexAttributeFormat format = VertexAttributeFormat::Float32;
  int dimension = 3;
  int stream = 0;
  bool operator==(const VertexAttributeDescriptor&) const = default;
};

// Bytes of one element of the format.
int VertexAttributeFormatSize(VertexAttributeFormat format);

struct SubMeshDescriptor {
  int indexStart = 0;
  int indexCount = 0;
  MeshTopology topology = MeshTopology::Triangles;
};

class Mesh final : public Object {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) { setName(std::move(name)); }

  const std::vector<Vector3>& vertices() const { return vertices_; }
  void setVertices(std::vector<Vector3> vertices);
  int vertexCount() const { return layout_.empty() ? static_cast<int>(vertices_.size()) : rawVertexCount_; }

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

  // Per-vertex normals from the triangles of every sub-mesh (area-weighted face normals; a
  // vertex in no triangle gets (0, 1, 0)).
  void RecalculateNormals();
  // Per-vertex tangents from the triangles, the normals and the first UV channel, w giving the
  // side of the bitangent; without UVs or normals every tangent is (1, 0, 0, 1).
  void RecalculateTangents();
  // Hands the mesh data over for drawing; with markNoLongerReadable the mesh stops being
  // readable from scripts afterwards.
  void UploadMeshData(bool markNoLongerReadable);
  int uploadCount() const { return uploadCount_; }

  // Drops vertices, channels, triangles and the raw buffers (the layout and index format stay).
  void Clear();
  // A hint for frequent updates; the stand-in only remembers it.
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }
  IndexFormat indexFormat() const { return indexFormat_; }
  void setIndexFormat(IndexFormat format) { indexFormat_ = format; }

  // Raw upload: the layout (one interleaved stream) and the vertex count, then the bytes.
  // vertexCount() answers the raw count while a layout is set.
  void SetVertexBufferParams(int vertexCount, std::span<const VertexAttributeDescriptor> layout);
  // Copies `bytes` to the start of the buffer; more bytes than the buffer holds are refused
  // with an error log (nothing is copied).
  void SetVertexBufferData(std::span<const std::byte> bytes);
  template <class T>
  void SetVertexBufferData(std::span<const T> vertices) {
    SetVertexBufferData(std::as_bytes(vertices));
  }
  const std::vector<VertexAttributeDescriptor>& vertexLayout() const { return layout_; }
  int vertexStride() const { return stride_; }
  const std::vector<std::byte>& vertexData() const { return vertexData_; }

  void SetIndexBufferParams(int indexCount, IndexFormat format);
  // Copies 16-bit indices to the start of the index buffer (too many are refused and logged).
  void SetIndexBufferData(std::span<const uint16_t> indices);
  const std::vector<uint32_t>& indexData() const { return indices_; }
  // Defines a sub-mesh over the raw index buffer. A range past the buffer or an index at or past
  // the vertex count is refused with the engine's error log and leaves the sub-mesh undefined.
  bool SetSubMesh(int index, const SubMeshDescriptor& descriptor);
  // The raw sub-mesh (an empty descriptor when not defined).
  SubMeshDescriptor GetSubMesh(int index) const;

 private:
  std::vector<Vector3> vertices_;
  int subMeshCount_ = 1;
  Bounds bounds_;
  bool readable_ = true;
  std::vector<std::vector<int>> triangles_;
  bool dynamic_ = false;
  IndexFormat indexFormat_ = IndexFormat::UInt16;
  std::vector<VertexAttributeDescriptor> layout_;
  int rawVertexCount_ = 0;
  int stride_ = 0;
  std::vector<std::byte> vertexData_;
  std::vector<uint32_t> indices_;
  std::vector<SubMeshDescriptor> subMeshes_;
  int uploadCount_ = 0;
};

}  // namespace engine
