#pragma once
// One baked clip of a crowd: its name and first and last frame (inclusive) in the baked data.
#include <cstdint>
#include <string>

namespace ZRender {

struct ClipInfo {
  std::string name;
  int32_t start = 0;
  int32_t end = 0;
  bool loop = false;

  float length() const { return static_cast<float>(end - start); }
};

}  // namespace ZRender
