// The particle blob as it comes with downloaded scene data: Initial, then Load of ids 0 to 63
// (into one particle system, so that many inputs run). Nothing may throw out of the pack or touch
// memory outside it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/particles/ParticleSystem.h"
#include "resources/particles/ParticlePack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::SetEnabled(false);
  ZFramework::Data::ParticlePack pack;
  pack.Initial(std::span<const uint8_t>(data, size));
  auto* go = engine::Object::New<engine::GameObject>("fx");
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  for (int id = 0; id < 64; ++id) pack.Load(id, ps);
  engine::Object::DestroyImmediate(go);
  return 0;
}
