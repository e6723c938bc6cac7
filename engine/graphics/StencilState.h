#pragma once
// A stencil state as a draw may override it: test switch, masks, comparison and the operations.
#include <cstdint>

namespace engine {

enum class CompareFunction { Disabled = 0, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp { Keep = 0, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, IncrementWrap, DecrementWrap };

struct StencilState {
  bool enabled = true;
  uint8_t readMask = 255;
  uint8_t writeMask = 255;
  CompareFunction compareFunction = CompareFunction::Always;
  StencilOp passOperation = StencilOp::Keep;
  StencilOp failOperation = StencilOp::Keep;
  StencilOp zFailOperation = StencilOp::Keep;
  // The engine's default state: test on, full masks, always pass, keep everything.
  static StencilState defaultValue() { return {}; }
  bool operator==(const StencilState&) const = default;
};

}  // namespace engine
