/*
 * Holds the resolution the game sees in one static state.
 */
#include "engine/core/Screen.h"

#include <algorithm>

namespace engine {

namespace {

struct ScreenState {
  int width = Screen::DefaultWidth;
  int height = Screen::DefaultHeight;
};

ScreenState& S() {
  static ScreenState state;
  return state;
}

}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }

void Screen::SetResolution(int width, int height) {
  // The floor of one keeps both sizes positive, so callers may divide by them: SetResolution(0,
  // -5) gives 1 by 1.
  S().width = std::max(width, 1);
  S().height = std::max(height, 1);
}

void Screen::Reset() { S() = ScreenState{}; }

}  // namespace engine
