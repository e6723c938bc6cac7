#pragma once
// Cuts a block out of a texture into a new one, for scripts.
namespace engine {
class Texture2D;
}

namespace Game {

class TextureCutUtils {
 public:
  // The block of `source` whose top-left corner is (x, y) from the top-left corner of `source`,
  // width × height pixels, as a new RGBA32 texture with a mip chain (uploaded; the caller owns
  // it). After truncating toward zero, the block must lie inside `source`, be at least one pixel
  // each way, and `source` must be readable on the CPU; otherwise std::runtime_error.
  static engine::Texture2D* CutTexture(engine::Texture2D& source, float x, float y, float width, float height);
};

}  // namespace Game
