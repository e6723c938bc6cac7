// Any byte string is either refused as a baked clip or samples and blends every frame it is
// asked for without reading past the clip.
#include <cstdint>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "resources/animation/BakedClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::Clear();
  auto* asset = engine::Object::New<engine::TextAsset>();
  asset->setBytes(std::vector<uint8_t>(data, data + size));
  morvane::Animation::BakedClip clip;
  clip.Initial(asset);
  for (std::size_t bones : {std::size_t{2}, std::size_t{80}}) {
    std::vector<Runtime::Render::Shift> pose(bones);
    for (int frame : {-3, 0, 1, 255, 256, static_cast<int>(clip.frameCount) - 1, static_cast<int>(clip.frameCount), 70000}) {
      clip.Sampling(pose, frame);
      clip.Blend(pose, frame, 0.5f);
      clip.Blend(pose, frame, -2.0f);
    }
  }
  engine::Object::DestroyImmediate(asset);
  return 0;
}
