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
  subMeshCount_ = layout_.empty() ? 1 : 0;
  bounds_ = Bounds{};
}

void Mesh::SetVertexBufferParams(int vertexCount, std::span<const VertexAttributeDescriptor> layout) {
  layout_.assign(layout.begin(), layout.end());
  stride_ = 0;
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
  std::copy(indices.begin(), indices.end(), indices_.begin());
}

bool Mesh::SetSubMesh(int index, const SubMeshDescriptor& d) {
  if (index < 0 || d.indexStart < 0 || d.indexCount < 0 ||
      static_cast<std::size_t>(d.indexStart) + static_cast<std::size_t>(d.indexCount) > indices_.size()) {
    Log::Error("Mesh.SetSubMesh: index range is out of bounds of the index buffer");
    return false;
  }
  const int vertexCount = this->vertexCount();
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
