/*
 * Builds the default module set once, on the first call, and returns that same pointer afterwards.
 */
#include "engine/particles/ParticleModules.h"

namespace engine {

const std::shared_ptr<const ParticleModules>& MakeDefaultParticleModules() {
  static const std::shared_ptr<const ParticleModules> modules = std::make_shared<ParticleModules>();
  return modules;
}

}  // namespace engine
