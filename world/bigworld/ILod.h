#pragma once
// An object whose level of detail is chosen in two steps: Compute picks the level (on the cull
// side), ApplyLod shows it (on the apply side).
#include <cstdint>

namespace ZRender {

class ILod {
 public:
  virtual ~ILod() = default;
  virtual void Compute(int64_t time) = 0;
  virtual void ApplyLod() = 0;
};

}  // namespace ZRender
