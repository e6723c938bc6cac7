#pragma once
// Named bone binding maps of curve clips, and the data assets that hold them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/TextAsset.h"

namespace morvane::Animation {

struct BindingMap {
  std::string name;
  std::vector<uint8_t> map;
};

// The first map of that name (ordinal comparison), or null.
const std::vector<uint8_t>* FindBinding(const std::vector<BindingMap>& maps, std::string_view name);

// Binding maps kept for authoring; nothing at run time asks it.
class ClipBindingData : public engine::DataAsset {
 public:
  std::vector<BindingMap> maps;
  const std::vector<uint8_t>* GetBinding(std::string_view name) const { return FindBinding(maps, name); }
};

// The clip-writing tool's list: each clip with the names of its bones.
struct ClipInfo {
  engine::Handle<engine::TextAsset> clip;
  std::vector<std::string> bones;
};

class ClipBoneData : public engine::DataAsset {
 public:
  std::vector<ClipInfo> clips;
  bool IsBaked = false;
  bool IsLocal = false;
};

}  // namespace morvane::Animation
