#pragma once
// The data asset of a motion world: its instance table and the packed resources the factories
// rebuild objects from (static-object templates, materials, scene meshes, particle systems and
// effect templates). Every field is a byte blob; only the instance table is read by the world
// itself.
#include <cstdint>
#include <vector>

#include "engine/content/TextAsset.h"

namespace ZRender {

class SceneDataN final : public engine::DataAsset {
 public:
  std::vector<uint8_t> fabDat;
  std::vector<uint8_t> insDat;
  std::vector<uint8_t> mat;
  std::vector<uint8_t> mesh;
  std::vector<uint8_t> particle;
  std::vector<uint8_t> ptcFab;

  static void RegisterType();
};

}  // namespace ZRender
