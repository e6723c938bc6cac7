#pragma once
// What the post-effect pass asks of the registered ripple: its current opacity.
namespace Lumeth::Rendering {

class RippleUnit {
 public:
  virtual ~RippleUnit() = default;
  virtual float GetAlpha() = 0;
};

}  // namespace Lumeth::Rendering
