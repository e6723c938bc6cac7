#pragma once
#include "engine/core/Object.h"
#include "engine/graphics/Material.h"

namespace morvane::Core::ZGUI {

// One group of the material grouping: a material of its own (ID its instance id), or none with
// ID 0 for a group of shared textures.
struct MaterialInfo {
  engine::Handle<engine::Material> material;
  int ID = 0;
};

}  // namespace morvane::Core::ZGUI
