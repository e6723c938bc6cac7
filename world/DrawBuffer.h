#pragma once
// The shared command buffers that the big-world renderers record into at a camera's begin event
// and the framework's passes replay at that camera's pass events; the last pass clears them at
// the camera's cleanup, so each camera replays only what was recorded for it. `enabled` gates
// those passes during play. Buffers are made on first use and never released. Main thread.
#include <memory>

#include "engine/graphics/CommandBuffer.h"

namespace ZRender {

class DrawBuffer {
 public:
  static inline bool enabled = true;

  static engine::CommandBuffer& PreZ() { return Get(_PerZ, "PreZ"); }
  static engine::CommandBuffer& AftOpaque() { return Get(_AftOpaque, "AftOpaque"); }
  static engine::CommandBuffer& AlphaTest() { return Get(_AlphaTest, "AlphaTest"); }
  static engine::CommandBuffer& Trans() { return Get(_Trans, "Trans"); }
  // Clears every buffer made so far; makes none.
  static void Clear();
  // Tests: no buffers, drawing on.
  static void ResetForTests();

  static inline std::unique_ptr<engine::CommandBuffer> _Shadow;
  static inline std::unique_ptr<engine::CommandBuffer> _PerZ;
  static inline std::unique_ptr<engine::CommandBuffer> _AftOpaque;
  static inline std::unique_ptr<engine::CommandBuffer> _AlphaTest;
  static inline std::unique_ptr<engine::CommandBuffer> _Trans;

 private:
  static engine::CommandBuffer& Get(std::unique_ptr<engine::CommandBuffer>& slot, const char* name);
};

}  // namespace ZRender
