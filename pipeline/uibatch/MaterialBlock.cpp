/*
 * Finds or assigns texture slots: the first top entries are in use, and both placing methods
 * search them before taking new ones.
 */
#include "pipeline/uibatch/MaterialBlock.h"

namespace morvane::Core::ZGUI {

int MaterialBlock::Slot(engine::Texture* texture) const {
  for (int i = 0; i < top && i < Slots; ++i)
    if (textures[static_cast<std::size_t>(i)].get() == texture) return i;
  return -1;
}

int MaterialBlock::CombinationTexture(engine::Texture* texture) {
  int found = Slot(texture);
  if (found >= 0) return found;
  if (top >= Slots) return -1;
  textures[static_cast<std::size_t>(top)] = texture;
  return top++;
}

bool MaterialBlock::CombinationTexture(std::span<engine::Texture* const> in, std::span<int> ids, int count) {
  if (count < 0 || static_cast<std::size_t>(count) > in.size() || static_cast<std::size_t>(count) > ids.size())
    return false;
  // The first pass only looks up and counts, so a refusal leaves textures and top untouched. With
  // top at 6, two textures not yet held fit exactly, while three make 9 and nothing is placed.
  int missing = 0;
  for (int i = 0; i < count; ++i) {
    ids[static_cast<std::size_t>(i)] = Slot(in[static_cast<std::size_t>(i)]);
    if (ids[static_cast<std::size_t>(i)] < 0) ++missing;
  }
  if (missing + top > Slots) return false;
  for (int i = 0; i < count; ++i) {
    if (ids[static_cast<std::size_t>(i)] >= 0) continue;
    textures[static_cast<std::size_t>(top)] = in[static_cast<std::size_t>(i)];
    ids[static_cast<std::size_t>(i)] = top++;
  }
  return true;
}

void MaterialBlock::Reset() {
  for (int i = 0; i < top && i < Slots; ++i) textures[static_cast<std::size_t>(i)] = nullptr;
  top = 0;
}

}  // namespace morvane::Core::ZGUI
