#pragma once
// The size of the screen in pixels. The headless player has no window: the host (or a test)
// sets the resolution the game is to believe in; cameras draw into the whole screen.
namespace engine {

class Screen {
 public:
  static constexpr int DefaultWidth = 1280;
  static constexpr int DefaultHeight = 720;

  static int width();
  static int height();
  // Sizes below one pixel are raised to one.
  static void SetResolution(int width, int height);
  static void Reset();
};

}  // namespace engine
