#pragma once
// Precomputed visibility of a box-shaped, possibly rotated volume cut into a regular grid of
// cells: per cell, the renderers visible from it as a delta-coded bit stream. The samplers turn
// a cell (or a world position and its neighbouring cells) into a set of renderer numbers; they
// write into a set the caller supplies and allocate nothing.
//
// A cell's stream is `len` codes, each a 2-bit width selector s and a value of BITS[s] bits;
// each value moves a running renderer number on, and a value up to 14 marks the renderer it
// lands on (15 only moves on). Hostile data stays harmless: cells, offsets and codes outside
// the data or past the end of the caller's set are left out, and a stream that runs off the
// end of the bytes ends there.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/VectorInt.h"
#include "world/terrain/BitStreamReader.h"
#include "world/terrain/VisibilityInfo.h"

namespace ZRender {

class PCVBakeData : public engine::DataAsset {
 public:
  // Bit sets of renderer numbers.
  using Indices = std::vector<bool>;

  static constexpr int MaxValue = 15;
  static constexpr int HeaderBitSize = 2;
  static constexpr std::array<int, 4> BITS{1, 2, 3, 4};
  // The cell itself, its six face neighbours, then its four diagonal ground neighbours.
  static constexpr std::array<engine::Vector3Int, 11> m_offsets{{{0, 0, 0},
                                                                 {1, 0, 0},
                                                                 {-1, 0, 0},
                                                                 {0, 0, 1},
                                                                 {0, 0, -1},
                                                                 {0, 1, 0},
                                                                 {0, -1, 0},
                                                                 {1, 0, 1},
                                                                 {-1, 0, 1},
                                                                 {1, 0, -1},
                                                                 {-1, 0, -1}}};

  std::vector<uint16_t> map;  // renderer number per code index (seven-cell sampler), optional
  int32_t renderCount = 0;
  engine::Vector3 gridOrigin;  // centre of the volume
  engine::Vector3 volumeSize;
  engine::Quaternion inverse = engine::Quaternion::identity;  // world into the volume's axes
  engine::Vector3Int cellCount;
  engine::Vector3 cellSize;
  int32_t SampleCount = 7;  // offsets the seven-cell sampler visits (7 or 11)
  std::vector<uint8_t> compressed;
  std::vector<VisibilityInfo> data;  // one per cell, in flat cell order

  // Clears `indices`, then marks what cell `index` sees.
  void SampleAtIndex(int index, Indices& indices);
  // Marks what cell `index` sees in `indices`; the number of codes read (0 for a cell outside
  // the data or an empty one).
  int SampleAtIndex2(int index, Indices& indices);
  // The same, marking map[code index] instead of the code index.
  int SampleAtIndexMap(int index, Indices& indices);
  // The cell's `len` bytes at its offset read as a raw bit set (bit i = bit i % 8 of byte i / 8)
  // and ORed into `indices`; the byte count.
  int SampleAtIndex3(int index, Indices& indices);
  // The flat index of cell (x, y, z); -1 outside the grid.
  int SampleAtIndex(int x, int y, int z) const;

  // The cell at the position and its seven neighbours towards the position's side of the cell
  // (two layers of four); the total code count.
  int SampleCell8(const engine::Vector3& worldPos, Indices& indices);
  // The cell at the position and its first SampleCount neighbours of m_offsets.
  int SampleCell7(const engine::Vector3& worldPos, Indices& indices);
  // The centres (in the volume's axes) of the eight cells SampleCell8 visits.
  std::vector<engine::Vector3> SampleProb8(const engine::Vector3& worldPos) const;
  // The flat index of the cell at the position, clamped into the grid; out of bounds when the
  // position lies more than two cells outside on some axis.
  int GetIndexForWorldPos(const engine::Vector3& worldPos, bool& isOutOfBounds) const;
  // The cell nearest the position (halves to even), clamped; also out of bounds when no layer
  // lies above it.
  engine::Vector3Int GetIndexForWorldPos2(const engine::Vector3& worldPos, bool& isOutOfBounds) const;
  // (cell, neighbour) along one axis: the neighbour on the side of the cell p lies in.
  static engine::Vector2Int GetRange(float p, float cell);
  static int FlattenXYZ(int x, int y, int z, const engine::Vector3Int& cellCount);

  static void RegisterType();

 private:
  // Grid coordinates of a world position, per axis.
  engine::Vector3 Local(const engine::Vector3& worldPos) const;
  template <class Mark>
  int Decode(int index, Mark&& mark);

  BitStreamReader m_bitStreamReader;
};

}  // namespace ZRender
