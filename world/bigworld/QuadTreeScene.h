#pragma once
// The scene-placed big-world behaviour. For now only its drawing switch, which the render
// module's pause writes.
namespace ZRender {

class QuadTreeScene {
 public:
  static inline bool EnableDraw = true;
};

}  // namespace ZRender
