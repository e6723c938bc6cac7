// Any byte string is either refused as a curve clip or samples and blends without reading past
// the clip, with and without binding maps taken from the input's tail.
#include <cstdint>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "resources/animation/AniClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::Clear();
  auto* asset = engine::Object::New<engine::TextAsset>();
  asset->setBytes(std::vector<uint8_t>(data, data + size));
  morvane::Animation::AniClip clip;
  clip.Initial(asset);
  std::vector<Runtime::Render::BoneEntity> pose(16);
  for (int tick : {-80, 0, 7, 40, 240, 2100, 1 << 20}) {
    clip.Sampling(pose, tick);
    clip.Blend(pose, tick, 0.5f);
  }
  clip.bind = true;
  clip.map.assign(data + size / 2, data + size);
  for (std::size_t targets : {std::size_t{3}, std::size_t{16}}) {
    std::vector<Runtime::Render::BoneEntity> small(targets);
    clip.Sampling(small, 40);
  }
  engine::Object::DestroyImmediate(asset);
  return 0;
}
