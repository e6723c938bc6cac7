#pragma once
// A per-member float value of a crowd: one value per slot, gathered per draw into `tmp` and
// handed to the shader as the float array `name`.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ZRender {

struct FloatPropertyBuffer {
  static constexpr int32_t Slots = 63;
  int32_t propertyIndex = -1;
  std::string name;
  std::vector<float> tmp;
  std::array<float, Slots> buffer{};
  float value = 0.0f;

  FloatPropertyBuffer() { tmp.reserve(Slots); }
  void SetDefValue(int32_t slot) {
    if (slot >= 0 && slot < Slots) buffer[static_cast<std::size_t>(slot)] = value;
  }
};

}  // namespace ZRender
