#pragma once
// The header of a particle blob: nine absolute byte offsets, stored as one raw 36-byte record.
#include <cstddef>
#include <cstdint>

namespace ZFramework::Data {

struct DataPoint {
  int32_t particles;   // the particle directory
  int32_t keyframes;   // curve table
  int32_t keycolors;   // colour-key table
  int32_t keyalphas;   // alpha-key table
  int32_t allBursts;   // burst-list table
  int32_t vectors;     // not read
  int32_t colors;      // not read
  int32_t allStreams;  // vertex-stream table
  int32_t ranges;      // not read
};
static_assert(sizeof(DataPoint) == 36);
static_assert(offsetof(DataPoint, allStreams) == 28);

}  // namespace ZFramework::Data
