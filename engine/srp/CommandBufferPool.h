#pragma once
// Reused command buffers: Get hands out a cleared buffer with the name, Release clears it and
// takes it back. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/CommandBuffer.h"

namespace engine {

class CommandBufferPool {
 public:
  static CommandBuffer* Get(std::string name = {});
  static void Release(CommandBuffer* buffer);
  // Buffers made so far, handed out or not (tests).
  static std::size_t Made();
  // Buffers handed out and not yet given back (tests).
  static std::size_t InUse();
  static void ResetForTests();
};

}  // namespace engine
