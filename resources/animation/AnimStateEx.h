#pragma once
// A state of the baked animator's state machine: a raw 44-byte record of the controller data.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace morvane::Animation {

struct AnimStateEx {
  int32_t state = 0;  // bit 3: looped
  int16_t layer = 0;
  int16_t clip = 0;
  int16_t name = 0;
  int16_t reserved0 = 0;
  float length = 0.0f;
  float cycleOffset = 0.0f;
  float arpt = 0.0f;
  float speed = 0.0f;
  int16_t next = -1;
  int16_t reserved1 = 0;
  float duration = 0.0f;
  float exitTime = 0.0f;
  float offset = 0.0f;

  bool looped() const { return (state & 8) != 0; }
};

static_assert(sizeof(AnimStateEx) == 44 && offsetof(AnimStateEx, clip) == 6 && offsetof(AnimStateEx, length) == 12 &&
              offsetof(AnimStateEx, speed) == 24 && offsetof(AnimStateEx, next) == 28 &&
              offsetof(AnimStateEx, duration) == 32 && offsetof(AnimStateEx, offset) == 40);
static_assert(std::is_trivially_copyable_v<AnimStateEx>);

}  // namespace morvane::Animation
