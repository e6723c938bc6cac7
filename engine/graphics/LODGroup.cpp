/*
 * Converts between the caller's LOD records, which hold raw renderer pointers, and stored levels
 * that hold handles; setting replaces all earlier levels.
 */
#include "engine/graphics/LODGroup.h"

namespace engine {

void LODGroup::SetLODs(const std::vector<LOD>& lods) {
  levels_.clear();
  levels_.reserve(lods.size());
  for (const LOD& l : lods) {
    Level level{l.screenRelativeTransitionHeight, l.fadeTransitionWidth, {}};
    for (Renderer* r : l.renderers) level.renderers.emplace_back(r);
    levels_.push_back(std::move(level));
  }
}

std::vector<LOD> LODGroup::GetLODs() const {
  std::vector<LOD> out;
  out.reserve(levels_.size());
  for (const Level& l : levels_) {
    LOD lod;
    lod.screenRelativeTransitionHeight = l.height;
    lod.fadeTransitionWidth = l.fade;
    // A destroyed renderer stays in the list as null, so positions do not shift.
    for (const auto& h : l.renderers) lod.renderers.push_back(h.get());
    out.push_back(std::move(lod));
  }
  return out;
}

}  // namespace engine
