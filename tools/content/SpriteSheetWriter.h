#pragma once
// The sprite-sheet blob of a tool-packed atlas: atlas identifier, cell size, then per sprite its
// name, guid (low then high), one unused word, rect, border and pivot. Little-endian, byte by
// byte.
#include <cstdint>
#include <string>
#include <vector>

namespace morvane::tools {

struct SheetSprite {
  std::string name;
  int64_t guidLow = 0;
  int64_t guidHigh = 0;
  float rect[4] = {0, 0, 0, 0};  // x, y, width, height
  float border[4] = {0, 0, 0, 0};
  float pivot[2] = {0, 0};
};

struct SpriteSheet {
  std::string guid;
  int32_t cellX = 0;
  int32_t cellY = 0;
  std::vector<SheetSprite> sprites;
};

// Raises std::invalid_argument for a name over 255 bytes or more than 32,767 sprites.
std::vector<uint8_t> WriteSpriteSheet(const SpriteSheet& sheet);

}  // namespace morvane::tools
