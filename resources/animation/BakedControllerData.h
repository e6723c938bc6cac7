#pragma once
// The baked animator's controller data: raw states, clip assets, the entry state, the bind pose
// (raw BoneEntity records, local to the parent bone) and named binding maps.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/TextAsset.h"
#include "resources/animation/AnimStateEx.h"
#include "resources/animation/BindingMap.h"
#include "resources/animation/Shift.h"

namespace morvane::Animation {

class BakedControllerData : public engine::DataAsset {
 public:
  std::vector<uint8_t> dat;  // AnimStateEx records; a remainder is ignored
  std::vector<engine::Handle<engine::TextAsset>> clips;
  std::vector<std::string> names;
  int32_t entry = -1;
  bool bake = false;
  bool smr = false;
  std::vector<uint8_t> entitys;  // BoneEntity records
  std::vector<BindingMap> maps;

  const std::vector<uint8_t>* GetBinding(std::string_view name) const { return FindBinding(maps, name); }
  std::vector<AnimStateEx> States() const;
  std::vector<Runtime::Render::BoneEntity> BindPose() const;
};

}  // namespace morvane::Animation
