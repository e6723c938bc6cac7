#pragma once
// Up to eight distinct textures for the slots of one draw, placed one at a time or all the
// textures of one element at once (all or nothing).
#include <array>
#include <span>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"

namespace morvane::Core::ZGUI {

class MaterialBlock {
 public:
  static constexpr int Slots = 8;

  // The slot already holding the texture, else a new slot; -1 when full.
  int CombinationTexture(engine::Texture* texture);
  // Places textures[0 .. count) together or not at all; ids[i] receives each one's slot (-1 for
  // the ones not yet placed when refused). A count beyond either array is refused.
  bool CombinationTexture(std::span<engine::Texture* const> textures, std::span<int> ids, int count);
  void Reset();

  std::array<engine::Handle<engine::Texture>, Slots> textures;
  int top = 0;

 private:
  int Slot(engine::Texture* texture) const;
};

}  // namespace morvane::Core::ZGUI
