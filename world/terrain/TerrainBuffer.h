#pragma once
// The instance arrays of one terrain draw: position and size, border stitching values and the
// reflection-probe index of each patch, fixed at MaxInstance entries and refilled in place.
#include <cstdint>
#include <vector>

#include "engine/math/Vector4.h"

namespace ZRender {

struct TerrainBuffer {
  static constexpr int32_t MaxInstance = 512;

  int32_t InsCount = 0;
  std::vector<engine::Vector4> BorderScale = std::vector<engine::Vector4>(MaxInstance);
  std::vector<engine::Vector4> RPositions = std::vector<engine::Vector4>(MaxInstance);
  std::vector<float> rpIndex = std::vector<float>(MaxInstance);
};

}  // namespace ZRender
