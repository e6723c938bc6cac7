#pragma once
// A component that, from its start to its destruction, registers groups of materials with the
// shader registry's entries named by their keys (groups whose key names no entry are skipped).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/graphics/Material.h"

namespace ZRender {

class MaterialHelper final : public engine::Behaviour {
 public:
  struct MatContext {
    std::string key;
    std::vector<engine::Handle<engine::Material>> mats;
  };
  std::vector<MatContext> contexts;

  void Start() override;
  void OnDestroy() override;

  static void RegisterType();

 private:
  bool registered_ = false;
};

}  // namespace ZRender
