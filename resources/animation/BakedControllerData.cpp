/*
 * Turns the raw byte arrays of a baked controller asset into typed records by copying them, and
 * finds a binding map by name with a linear scan.
 */
#include "resources/animation/BakedControllerData.h"

#include <cstring>

namespace morvane::Animation {

const std::vector<uint8_t>* FindBinding(const std::vector<BindingMap>& maps, std::string_view name) {
  for (const auto& m : maps)
    if (m.name == name) return &m.map;
  return nullptr;
}

std::vector<AnimStateEx> BakedControllerData::States() const {
  std::vector<AnimStateEx> out(dat.size() / sizeof(AnimStateEx));
  if (!out.empty()) std::memcpy(out.data(), dat.data(), out.size() * sizeof(AnimStateEx));
  return out;
}

std::vector<Runtime::Render::BoneEntity> BakedControllerData::BindPose() const {
  // The division drops a partial last record: 100 bytes of 44-byte bones give 2 entries and leave
  // 12 bytes unread.
  std::vector<Runtime::Render::BoneEntity> out(entitys.size() / sizeof(Runtime::Render::BoneEntity));
  if (!out.empty()) std::memcpy(out.data(), entitys.data(), out.size() * sizeof(Runtime::Render::BoneEntity));
  return out;
}

}  // namespace morvane::Animation
