#pragma once
// Per-draw property values laid over a material's: a renderer keeps a copy of the block it is
// given, and a draw or command buffer takes a copy of the values when it is made.
#include "engine/graphics/ShaderValues.h"

namespace engine {

class MaterialPropertyBlock : public ShaderPropertyStore {
 public:
  bool isEmpty() const { return empty(); }
};

}  // namespace engine
