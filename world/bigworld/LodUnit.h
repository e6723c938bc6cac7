#pragma once
// How a distance LOD chooses its level: by distance (Metric) or by screen share (Percent).
#include <cstdint>

namespace ZRender {

enum class LodUnit : int32_t { Metric = 0, Percent = 1 };

}  // namespace ZRender
