// Precomputed visibility from arbitrary bytes: a cell table (count, then offset and length per
// cell), grid counts, an optional map, and the code streams; then every cell decoded three ways
// and the neighbour samplers at positions inside, beside and far from the grid. Nothing may
// read outside the data or write outside the caller's set.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "world/terrain/PCVBakeData.h"

namespace {

struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  template <class T>
  T Take() {
    T v{};
    if (at + sizeof(T) <= size) std::memcpy(&v, data + at, sizeof(T));
    at += sizeof(T);
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Cursor c{data, size};
  ZRender::PCVBakeData d;
  const int cells = c.Take<uint8_t>() % 65;
  for (int i = 0; i < cells; ++i) {
    ZRender::VisibilityInfo v;
    v.offset = c.Take<int32_t>();
    v.len = c.Take<uint16_t>();
    d.data.push_back(v);
  }
  d.cellCount = {c.Take<uint8_t>() % 6, c.Take<uint8_t>() % 6, c.Take<uint8_t>() % 6};
  d.cellSize = {0.5f + (c.Take<uint8_t>() % 4), 1.0f, 1.0f};
  d.volumeSize = {d.cellCount.x * d.cellSize.x, static_cast<float>(d.cellCount.y), static_cast<float>(d.cellCount.z)};
  d.SampleCount = c.Take<int8_t>();
  const int mapped = c.Take<uint8_t>() % 8;
  for (int i = 0; i < mapped; ++i) d.map.push_back(c.Take<uint16_t>() % 300);
  if (c.at < size) d.compressed.assign(data + c.at, data + size);

  ZRender::PCVBakeData::Indices set(256, false);
  for (int i = -1; i <= cells; ++i) {
    d.SampleAtIndex(i, set);
    d.SampleAtIndex2(i, set);
    d.SampleAtIndexMap(i, set);
    d.SampleAtIndex3(i, set);
  }
  if (set.size() != 256) __builtin_trap();
  const engine::Vector3 points[] = {{0.2f, 0.5f, 0.7f}, {1.6f, 1.4f, 2.9f}, {-3, 0, 9}, {1e30f, -1e30f, 0}};
  for (const auto& p : points) {
    d.SampleCell7(p, set);
    d.SampleCell8(p, set);
    bool out = false;
    (void)d.GetIndexForWorldPos(p, out);
    (void)d.GetIndexForWorldPos2(p, out);
    if (d.SampleProb8(p).size() != 8) __builtin_trap();
  }
  return 0;
}
