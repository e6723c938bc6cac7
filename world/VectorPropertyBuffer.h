#pragma once
// A per-member vector (colour) value of a crowd: one value per slot, gathered per draw into
// `tmp` and handed to the shader as the vector array `name`.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector4.h"

namespace ZRender {

struct VectorPropertyBuffer {
  static constexpr int32_t Slots = 63;
  int32_t propertyIndex = -1;
  std::string name;
  std::vector<engine::Vector4> tmp;
  std::array<engine::Vector4, Slots> buffer{};
  engine::Vector4 value{};

  VectorPropertyBuffer() { tmp.reserve(Slots); }
  void SetDefValue(int32_t slot) {
    if (slot >= 0 && slot < Slots) buffer[static_cast<std::size_t>(slot)] = value;
  }
  void SetDefValue(const engine::Vector4& v) {
    value = v;
    buffer.fill(v);
  }
};

}  // namespace ZRender
