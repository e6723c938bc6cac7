// The static object blob as it comes with downloaded scene data: Initial, then Create of every
// template, without a material table or mesh source (their renderers are left out with a log).
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "resources/factories/MeshRenderFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::SetEnabled(false);
  ZFramework::Data::MeshRenderFactory factory;
  factory.Initial(std::span<const uint8_t>(data, size));
  const int count = static_cast<int>(factory.prefabs.size());
  for (int id = -1; id <= count; ++id) {
    if (engine::GameObject* root = factory.Create(id)) engine::Object::DestroyImmediate(root);
  }
  return 0;
}
