/*
 * Answers which renderers a grid cell sees by decoding that cell's bit stream into a caller's set.
 * A world position is first turned into volume coordinates by Local, then into whole cells, then
 * into a flat index that selects an entry of data. The position samplers clear the set once and
 * combine several cells in it, while SampleAtIndex2, SampleAtIndexMap and SampleAtIndex3 only add
 * marks. The decoding samplers share one bit reader member, so two of them must not run on the
 * same object at the same time.
 */
#include "world/terrain/PCVBakeData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/RegistryTypes.h"

namespace ZRender {
namespace {

// A grid coordinate as a whole number; outside the int range (or not a number): far outside
// every grid.
int WholeCell(float v) {
  // Converting a float outside the int range is undefined, so such values are caught before the
  // cast. The int maximum rounds up to 2147483648 as a float, which is why the upper test must
  // include equality.
  if (!std::isfinite(v) || v <= static_cast<float>(std::numeric_limits<int>::min()) ||
      v >= static_cast<float>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::min();
  // The cast cuts towards zero, so a coordinate of -0.5 lands in cell 0 just as 0.5 does.
  return static_cast<int>(v);
}

int RoundedCell(float v) {
  if (!std::isfinite(v)) return std::numeric_limits<int>::min();
  return WholeCell(std::nearbyint(v));
}

// The neighbour on the side of the cell the coordinate lies in.
int Neighbour(int cell, float local, float size) {
  // The outside marker is the smallest int, and taking 1 from it would overflow.
  if (cell == std::numeric_limits<int>::min()) return cell;
  const float rest = std::fmod(local, size);
  // With size 4, a local value of 11 is in cell 2 with a rest of 3, so the neighbour is 3; a local
  // value of 9 leaves 1 and gives neighbour 1. At the grid's edge the result can be -1 or the cell
  // count, which SampleAtIndex turns away.
  return rest >= size * 0.5f ? cell + 1 : cell - 1;
}

void Mark(PCVBakeData::Indices& indices, std::size_t at) {
  if (at < indices.size()) indices[at] = true;
}

int Clamp(int cell, int count) { return std::max(0, std::min(cell, count - 1)); }

}  // namespace

engine::Vector3 PCVBakeData::Local(const engine::Vector3& worldPos) const {
  // The grid origin is the volume's centre, so half the volume is added after the rotation to make
  // coordinates run from 0 at the low corner.
  return inverse * (worldPos - gridOrigin) + volumeSize * 0.5f;
}

template <class MarkFn>
int PCVBakeData::Decode(int index, MarkFn&& mark) {
  // Callers pass on the -1 of a cell outside the grid without a test of their own, and it ends
  // here as zero codes.
  if (index < 0 || static_cast<std::size_t>(index) >= data.size()) return 0;
  const VisibilityInfo& cell = data[static_cast<std::size_t>(index)];
  if (cell.len == 0) return 0;
  m_bitStreamReader.Reset(compressed, cell.offset);
  // The running number has 16 bits and wraps at 65536, so it stays within what the mark callbacks
  // take.
  uint16_t at = 0;
  int read = 0;
  for (; read < cell.len; ++read) {
    const uint32_t s = m_bitStreamReader.Read(HeaderBitSize);
    // A selector past the end of the bytes has no width: the stream ends there.
    if (s >= BITS.size()) break;
    const uint32_t v = m_bitStreamReader.Read(BITS[s]);
    // Values are distances from the last number, so a gap too wide for one code is built from
    // several: 15 followed by 5 moves on by 20 and marks only the end. A value cut off by the end
    // of the bytes also reads as 15, so it marks nothing.
    at = static_cast<uint16_t>(at + v);
    if (v <= MaxValue - 1) mark(at);
  }
  return read;
}

void PCVBakeData::SampleAtIndex(int index, Indices& indices) {
  std::fill(indices.begin(), indices.end(), false);
  SampleAtIndex2(index, indices);
}

int PCVBakeData::SampleAtIndex2(int index, Indices& indices) {
  return Decode(index, [&](uint16_t at) { Mark(indices, at); });
}

int PCVBakeData::SampleAtIndexMap(int index, Indices& indices) {
  return Decode(index, [&](uint16_t at) {
    // The map may be shorter than the range of code indices; an index without an entry is left
    // out.
    if (at < map.size()) Mark(indices, map[at]);
  });
}

int PCVBakeData::SampleAtIndex3(int index, Indices& indices) {
  if (index < 0 || static_cast<std::size_t>(index) >= data.size()) return 0;
  const VisibilityInfo& cell = data[static_cast<std::size_t>(index)];
  // The length counts bytes here, not codes, and the smaller of the two sizes keeps the writes
  // inside the caller's set.
  const std::size_t bits = std::min<std::size_t>(indices.size(), static_cast<std::size_t>(cell.len) * 8);
  for (std::size_t i = 0; i < bits; ++i) {
    const int64_t byte = static_cast<int64_t>(cell.offset) + static_cast<int64_t>(i / 8);
    if (byte < 0 || byte >= static_cast<int64_t>(compressed.size())) continue;
    if ((compressed[static_cast<std::size_t>(byte)] >> (i % 8)) & 1u) indices[i] = true;
  }
  return cell.len;
}

int PCVBakeData::FlattenXYZ(int x, int y, int z, const engine::Vector3Int& cellCount) {
  // The x axis runs fastest, then y, then z: in a grid of 4 by 3 by 2, cell (1, 2, 1) is 1 + 4 *
  // (2 + 3 * 1) = 21. The sum is made in 64 bits so that a large grid gives -1 rather than a
  // wrapped index.
  const int64_t flat = static_cast<int64_t>(x) +
                       static_cast<int64_t>(cellCount.x) * (static_cast<int64_t>(y) + static_cast<int64_t>(cellCount.y) * z);
  return flat < 0 || flat > std::numeric_limits<int>::max() ? -1 : static_cast<int>(flat);
}

int PCVBakeData::SampleAtIndex(int x, int y, int z) const {
  if (x < 0 || y < 0 || z < 0 || x >= cellCount.x || y >= cellCount.y || z >= cellCount.z) return -1;
  return FlattenXYZ(x, y, z, cellCount);
}

int PCVBakeData::SampleCell8(const engine::Vector3& worldPos, Indices& indices) {
  std::fill(indices.begin(), indices.end(), false);
  const engine::Vector3 local = Local(worldPos);
  const int x = WholeCell(local.x / cellSize.x);
  const int y = WholeCell(local.y / cellSize.y);
  const int z = WholeCell(local.z / cellSize.z);
  const int nx = Neighbour(x, local.x, cellSize.x);
  const int ny = Neighbour(y, local.y, cellSize.y);
  const int nz = Neighbour(z, local.z, cellSize.z);
  int total = 0;
  for (const int layer : {y, ny}) {
    // Below the lowest layer all four cells would be refused one by one, so the layer is skipped
    // whole.
    if (layer < 0) continue;
    for (const auto& [cx, cz] : {std::pair{x, z}, std::pair{x, nz}, std::pair{nx, z}, std::pair{nx, nz}})
      total += SampleAtIndex2(SampleAtIndex(cx, layer, cz), indices);
  }
  return total;
}

int PCVBakeData::SampleCell7(const engine::Vector3& worldPos, Indices& indices) {
  std::fill(indices.begin(), indices.end(), false);
  const engine::Vector3 local = Local(worldPos);
  const int x = WholeCell(local.x / cellSize.x);
  const int y = WholeCell(local.y / cellSize.y);
  const int z = WholeCell(local.z / cellSize.z);
  const bool mapped = !map.empty();
  // SampleCount comes from the asset and is held to the size of the offset table.
  const int count = std::clamp<int>(SampleCount, 0, static_cast<int>(m_offsets.size()));
  int total = 0;
  for (int i = 0; i < count; ++i) {
    const auto& o = m_offsets[static_cast<std::size_t>(i)];
    // A cell far outside stays outside: the sums cannot wrap.
    if (x == std::numeric_limits<int>::min() || y == std::numeric_limits<int>::min() ||
        z == std::numeric_limits<int>::min())
      break;
    const int flat = SampleAtIndex(x + o.x, y + o.y, z + o.z);
    if (flat < 0) continue;
    total += mapped ? SampleAtIndexMap(flat, indices) : SampleAtIndex2(flat, indices);
  }
  return total;
}

std::vector<engine::Vector3> PCVBakeData::SampleProb8(const engine::Vector3& worldPos) const {
  const engine::Vector3 local = Local(worldPos);
  // Cells stay floats here because only positions are made from them, so no int range check is
  // needed.
  const float c[3] = {std::trunc(local.x / cellSize.x), std::trunc(local.y / cellSize.y), std::trunc(local.z / cellSize.z)};
  const float l[3] = {local.x, local.y, local.z};
  const float size[3] = {cellSize.x, cellSize.y, cellSize.z};
  float n[3];
  for (int a = 0; a < 3; ++a) n[a] = std::fmod(l[a], size[a]) >= size[a] * 0.5f ? c[a] + 1 : c[a] - 1;
  auto centre = [&](float ix, float iy, float iz) {
    // Half a cell is added to reach the middle: with origin 0, volume 8 and cell size 2, index 0
    // gives 0 + 1 - 4 = -3.
    return engine::Vector3(gridOrigin.x + (ix + 0.5f) * cellSize.x - volumeSize.x * 0.5f,
                           gridOrigin.y + (iy + 0.5f) * cellSize.y - volumeSize.y * 0.5f,
                           gridOrigin.z + (iz + 0.5f) * cellSize.z - volumeSize.z * 0.5f);
  };
  return {centre(c[0], c[1], c[2]), centre(c[0], c[1], n[2]), centre(n[0], c[1], c[2]), centre(n[0], c[1], n[2]),
          centre(c[0], n[1], c[2]), centre(c[0], n[1], n[2]), centre(n[0], n[1], c[2]), centre(n[0], n[1], n[2])};
}

int PCVBakeData::GetIndexForWorldPos(const engine::Vector3& worldPos, bool& isOutOfBounds) const {
  const engine::Vector3 local = Local(worldPos);
  const int cell[3] = {WholeCell(local.x / cellSize.x), WholeCell(local.y / cellSize.y), WholeCell(local.z / cellSize.z)};
  const int count[3] = {cellCount.x, cellCount.y, cellCount.z};
  int clamped[3];
  isOutOfBounds = false;
  for (int a = 0; a < 3; ++a) {
    clamped[a] = Clamp(cell[a], count[a]);
    // The distance to the clamped cell is the overshoot: with 10 cells, cell 11 clamps to 9 and is
    // still accepted, while cell 12 is 3 away and is not. The subtraction is in 64 bits because
    // the outside marker would overflow an int.
    if (std::abs(static_cast<int64_t>(cell[a]) - clamped[a]) > 2) isOutOfBounds = true;
  }
  return FlattenXYZ(clamped[0], clamped[1], clamped[2], cellCount);
}

engine::Vector3Int PCVBakeData::GetIndexForWorldPos2(const engine::Vector3& worldPos, bool& isOutOfBounds) const {
  const engine::Vector3 local = Local(worldPos);
  const int cell[3] = {RoundedCell(local.x / cellSize.x), RoundedCell(local.y / cellSize.y), RoundedCell(local.z / cellSize.z)};
  const int count[3] = {cellCount.x, cellCount.y, cellCount.z};
  int clamped[3];
  isOutOfBounds = false;
  for (int a = 0; a < 3; ++a) {
    clamped[a] = Clamp(cell[a], count[a]);
    if (std::abs(static_cast<int64_t>(cell[a]) - clamped[a]) > 2) isOutOfBounds = true;
  }
  // The layer above must exist as well, so with 5 layers a result in layer 4 counts as out of
  // bounds.
  if (static_cast<int64_t>(clamped[1]) + 1 >= cellCount.y) isOutOfBounds = true;
  return {clamped[0], clamped[1], clamped[2]};
}

engine::Vector2Int PCVBakeData::GetRange(float p, float cell) {
  const int i = WholeCell(p / cell);
  return {i, Neighbour(i, p, cell)};
}

void PCVBakeData::RegisterType() {
  if (engine::TypeRegistry::Find("PCVBakeData")) return;
  // The base type is registered first if nothing else has done so, because the builder below names
  // it as parent.
  if (!engine::TypeRegistry::Find("DataAsset")) engine::TypeBuilder<engine::DataAsset>("DataAsset").Register();
  engine::TypeBuilder<PCVBakeData, engine::DataAsset>("PCVBakeData", "DataAsset")
      .Field("map", &PCVBakeData::map)
      .Field("renderCount", &PCVBakeData::renderCount)
      .Field("gridOrigin", &PCVBakeData::gridOrigin)
      .Field("volumeSize", &PCVBakeData::volumeSize)
      .Field("inverse", &PCVBakeData::inverse)
      .Field("cellCount", &PCVBakeData::cellCount)
      .Field("cellSize", &PCVBakeData::cellSize)
      .Field("SampleCount", &PCVBakeData::SampleCount)
      .Field("compressed", &PCVBakeData::compressed)
      .Field("data", &PCVBakeData::data)
      .Register();
  engine::content::RegisterRegistryAsset<PCVBakeData>("PCVBakeData");
}

}  // namespace ZRender
