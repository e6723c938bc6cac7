// The effect blob as it comes with downloaded scene data, over a small particle blob: Initial,
// then Create of every template (mesh renderers left out without a material table).
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "resources/factories/ParticleFactory.h"
#include "resources/particles/ParticlePack.h"
#include "tools/content/ParticleBlobWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::SetEnabled(false);
  static const std::vector<uint8_t> particles = [] {
    morvane::tools::ParticleBlobWriter w;
    morvane::tools::ModuleRecordWriter main;
    main.I32(0).U24(0).U8(0);
    w.AddSystem(0, main.bytes());
    return w.Build();
  }();
  ZFramework::Data::ParticlePack pack;
  pack.Initial(particles);
  ZFramework::Data::ParticleFactory factory;
  factory.Initial(std::span<const uint8_t>(data, size));
  factory.particlePack = &pack;
  const int count = static_cast<int>(factory.prefabs.size());
  for (int id = -1; id <= count; ++id) {
    if (engine::GameObject* root = factory.Create(id)) engine::Object::DestroyImmediate(root);
  }
  return 0;
}
