#pragma once
// The mesh data of one UI graphic: ZVertex vertices and 16-bit indices in blocks rented from the
// shared memory pool, written in place. The blocks go back to the pool on Clear(), Dispose()
// and destruction.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "pipeline/uibatch/MemoryBlock.h"
#include "pipeline/uibatch/ZVertex.h"

namespace morvane::Core::ZGUI {

class UIMesh {
 public:
  UIMesh() = default;
  UIMesh(const UIMesh&) = delete;
  UIMesh& operator=(const UIMesh&) = delete;

  int vertexCount() const { return vertCache.DataCount; }
  std::vector<engine::Vector3> vertices() const;
  void setVertices(std::span<const engine::Vector3> values) { SetVertices(values); }
  void SetVertices(std::span<const engine::Vector3> values);
  // Channel 0 writes uv, channel 1 uv1 (x and y of 4-vectors); other channels are ignored.
  void SetUVs(int channel, std::span<const engine::Vector2> values);
  void SetUVs(int channel, std::span<const engine::Vector4> values);
  // Float colours are clamped to [0, 1] and rounded to bytes, halves to even.
  void SetColors(std::span<const engine::Color> values);
  void SetColors(std::span<const engine::Color32> values);
  void GetColors(std::vector<engine::Color>& out) const;
  void GetColors(std::vector<engine::Color32>& out) const;
  // 32-bit values keep their low 16 bits. The sub-mesh is not used.
  void SetTriangles(std::span<const uint16_t> values, int subMesh);
  void SetTriangles(std::span<const int> values, int subMesh);

  void Clear();
  void Dispose() { Clear(); }

  morvane::Data::MemoryBlock<morvane::core::Data::ZVertex> vertCache;
  morvane::Data::MemoryBlock<uint16_t> triangle;
  std::vector<uint16_t> tris;

 private:
  std::size_t Writable(std::size_t values) const;
};

}  // namespace morvane::Core::ZGUI
