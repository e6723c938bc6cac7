#pragma once
// The shared command buffers that the big-world renderers record into at a camera's begin
// event and the framework's passes replay; `enabled` gates those passes during play.
namespace ZRender {

class DrawBuffer {
 public:
  static inline bool enabled = true;
};

}  // namespace ZRender
