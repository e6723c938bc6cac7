/*
 * Keeps a mesh in two separate forms: positions with per-sub-mesh triangle lists, and raw vertex
 * and index buffers with their own sub-mesh descriptors. The recalculation methods read only the
 * first form, so raw uploads leave bounds, normals and tangents as they were. Tangents are built
 * on the normals, so those are computed or assigned first. On the raw side the Params calls size
 * and zero the buffers before the Data calls fill them, and SetSubMesh comes last because it
 * checks the indices already stored against the vertex count.
 */
#include "engine/graphics/Mesh.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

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
  // Both corners start from a real vertex, not from zero; otherwise a mesh lying away from the
  // origin would get a box stretched to include it.
  Vector3 mn = vertices_.front();
  Vector3 mx = mn;
  for (const Vector3& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds_ = Bounds::FromMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
  // Sums go to a separate array, so normals held before the call have no influence on the result.
  std::vector<Vector3> sum(vertices_.size(), Vector3{});
  for (const auto& list : triangles_) {
    // Testing t + 2 avoids unsigned wrap-around on short lists and ignores an incomplete last
    // triangle: 7 indices give two triangles.
    for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
      const int a = list[t], b = list[t + 1], c = list[t + 2];
      const auto n = static_cast<int>(vertices_.size());
      // SetTriangles stores indices unchecked, so a triangle pointing outside the vertices is
      // dropped here before it is used as a subscript.
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      // The cross product is left unnormalised: its length is twice the triangle's area, which
      // gives larger faces more weight in the sum.
      const Vector3 face = Vector3::Cross(vertices_[static_cast<std::size_t>(b)] - vertices_[static_cast<std::size_t>(a)],
                                          vertices_[static_cast<std::size_t>(c)] - vertices_[static_cast<std::size_t>(a)]);
      for (int v : {a, b, c}) sum[static_cast<std::size_t>(v)] = sum[static_cast<std::size_t>(v)] + face;
    }
  }
  // The upward default also remains where the face normals cancel out or all triangles are
  // degenerate, since a zero sum has no direction to normalise.
  normals.assign(vertices_.size(), Vector3{0, 1, 0});
  for (std::size_t i = 0; i < sum.size(); ++i)
    if (sum[i].sqrMagnitude() > 0.0f) normals[i] = Vector3::Normalize(sum[i]);
}

void Mesh::RecalculateTangents() {
  const std::size_t n = vertices_.size();
  // Both channels are public and may have any length, so they must match the vertex count before
  // being indexed by vertex.
  if (uv.size() != n || normals.size() != n) {
    tangents.assign(n, Vector4{1, 0, 0, 1});
    return;
  }
  std::vector<Vector3> tan(n, Vector3{}), bitan(n, Vector3{});
  for (const auto& list : triangles_) {
    for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
      const int ia = list[t], ib = list[t + 1], ic = list[t + 2];
      const auto count = static_cast<int>(n);
      if (ia < 0 || ib < 0 || ic < 0 || ia >= count || ib >= count || ic >= count) continue;
      const auto a = static_cast<std::size_t>(ia), b = static_cast<std::size_t>(ib), c = static_cast<std::size_t>(ic);
      const Vector3 e1 = vertices_[b] - vertices_[a], e2 = vertices_[c] - vertices_[a];
      const float s1 = uv[b].x - uv[a].x, s2 = uv[c].x - uv[a].x;
      const float t1 = uv[b].y - uv[a].y, t2 = uv[c].y - uv[a].y;
      const float det = s1 * t2 - s2 * t1;
      // Zero UV area, as when two corners share a UV, gives no direction and would divide by zero
      // below.
      if (det == 0.0f) continue;
      const float r = 1.0f / det;
      // Solves the two edges for the directions in which u and v grow. With edges (1,0,0) and
      // (0,1,0) and UV steps (1,0) and (0,1), det is 1, sdir is (1,0,0) and tdir is (0,1,0).
      const Vector3 sdir = (e1 * t2 - e2 * t1) * r;
      const Vector3 tdir = (e2 * s1 - e1 * s2) * r;
      for (std::size_t v : {a, b, c}) {
        tan[v] = tan[v] + sdir;
        bitan[v] = bitan[v] + tdir;
      }
    }
  }
  tangents.assign(n, Vector4{1, 0, 0, 1});
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& nm = normals[i];
    const Vector3 ortho = tan[i] - nm * Vector3::Dot(nm, tan[i]);  // Gram-Schmidt
    // Without a usable sum, or with one parallel to the normal, the default tangent assigned above
    // stays.
    if (ortho.sqrMagnitude() <= 0.0f) continue;
    const Vector3 t = Vector3::Normalize(ortho);
    // Mirrored UVs flip the sign. With normal (0,0,1), tangent (-1,0,0) and bitangent (0,1,0), the
    // cross product is (0,-1,0), the dot product -1 and w becomes -1.
    const float w = Vector3::Dot(Vector3::Cross(nm, t), bitan[i]) < 0.0f ? -1.0f : 1.0f;
    tangents[i] = Vector4{t.x, t.y, t.z, w};
  }
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  ++uploadCount_;
  if (markNoLongerReadable) readable_ = false;
}

std::vector<int> Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || static_cast<std::size_t>(subMesh) >= triangles_.size()) return {};
  return triangles_[static_cast<std::size_t>(subMesh)];
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
  if (subMesh < 0) return;
  // Sub-meshes skipped over get empty lists; setting sub-mesh 2 first leaves 0 and 1 empty.
  if (triangles_.size() <= static_cast<std::size_t>(subMesh)) triangles_.resize(static_cast<std::size_t>(subMesh) + 1);
  triangles_[static_cast<std::size_t>(subMesh)] = std::move(triangles);
  if (subMeshCount_ <= subMesh) subMeshCount_ = subMesh + 1;
}

int VertexAttributeFormatSize(VertexAttributeFormat format) {
  switch (format) {
    case VertexAttributeFormat::Float16:
    case VertexAttributeFormat::UInt16:
      return 2;
    case VertexAttributeFormat::UNorm8:
    case VertexAttributeFormat::SNorm8:
    case VertexAttributeFormat::UInt8:
      return 1;
    default:
      return 4;
  }
}

void Mesh::Clear() {
  vertices_.clear();
  uv.clear();
  normals.clear();
  tangents.clear();
  colors.clear();
  boneWeights.clear();
  triangles_.clear();
  subMeshes_.clear();
  vertexData_.clear();
  indices_.clear();
  rawVertexCount_ = 0;
  // With a layout kept, the count restarts at 0 and SetSubMesh raises it; vertexCount() then
  // answers 0 until SetVertexBufferParams runs again.
  subMeshCount_ = layout_.empty() ? 1 : 0;
  bounds_ = Bounds{};
}

void Mesh::SetVertexBufferParams(int vertexCount, std::span<const VertexAttributeDescriptor> layout) {
  layout_.assign(layout.begin(), layout.end());
  stride_ = 0;
  // The stride is the packed sum without padding: three Float32 and four UNorm8 elements make 12 +
  // 4 = 16 bytes.
  for (const auto& a : layout_) stride_ += VertexAttributeFormatSize(a.format) * std::max(0, a.dimension);
  rawVertexCount_ = std::max(0, vertexCount);
  vertexData_.assign(static_cast<std::size_t>(rawVertexCount_) * static_cast<std::size_t>(stride_), std::byte{0});
}

void Mesh::SetVertexBufferData(std::span<const std::byte> bytes) {
  if (bytes.size() > vertexData_.size()) {
    Log::Error("Mesh.SetVertexBufferData: data size " + std::to_string(bytes.size()) +
               " exceeds the vertex buffer size " + std::to_string(vertexData_.size()));
    return;
  }
  if (!bytes.empty()) std::memcpy(vertexData_.data(), bytes.data(), bytes.size());
}

void Mesh::SetIndexBufferParams(int indexCount, IndexFormat format) {
  indexFormat_ = format;
  indices_.assign(static_cast<std::size_t>(std::max(0, indexCount)), 0u);
}

void Mesh::SetIndexBufferData(std::span<const uint16_t> indices) {
  if (indices.size() > indices_.size()) {
    Log::Error("Mesh.SetIndexBufferData: " + std::to_string(indices.size()) + " indices exceed the index buffer of " +
               std::to_string(indices_.size()));
    return;
  }
  // Each 16-bit value widens to 32 bits; entries past the copied ones keep their earlier values.
  std::copy(indices.begin(), indices.end(), indices_.begin());
}

bool Mesh::SetSubMesh(int index, const SubMeshDescriptor& d) {
  if (index < 0 || d.indexStart < 0 || d.indexCount < 0 ||
      static_cast<std::size_t>(d.indexStart) + static_cast<std::size_t>(d.indexCount) > indices_.size()) {
    Log::Error("Mesh.SetSubMesh: index range is out of bounds of the index buffer");
    return false;
  }
  const int vertexCount = this->vertexCount();
  // The check sees the indices as they are now, so index data uploaded later is not covered by it.
  for (int i = d.indexStart; i < d.indexStart + d.indexCount; ++i) {
    if (indices_[static_cast<std::size_t>(i)] >= static_cast<uint32_t>(vertexCount)) {
      Log::Error("Mesh.SetSubMesh: mesh data has out of bounds vertex indices (index " +
                 std::to_string(indices_[static_cast<std::size_t>(i)]) + ", vertex count " +
                 std::to_string(vertexCount) + ")");
      return false;
    }
  }
  if (subMeshes_.size() <= static_cast<std::size_t>(index)) subMeshes_.resize(static_cast<std::size_t>(index) + 1);
  subMeshes_[static_cast<std::size_t>(index)] = d;
  if (subMeshCount_ <= index || subMeshCount_ < static_cast<int>(subMeshes_.size()))
    subMeshCount_ = static_cast<int>(subMeshes_.size());
  return true;
}

SubMeshDescriptor Mesh::GetSubMesh(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= subMeshes_.size()) return {};
  return subMeshes_[static_cast<std::size_t>(index)];
}

}  // namespace engine
