#pragma once
// An emoji picture of the chat text: where its image is and the size it is drawn at.
#include <string>

namespace engine::ui {

struct Emoji {
  std::string url;
  int width = 0;
  int height = 0;
};

}  // namespace engine::ui
