#pragma once
// The shader state the start-up's preloading fills: the basis shader bundle (kept loaded for the
// whole run), its shader list, and the shader-variant list whose warm-up runs across frames. The
// rest of the shader manager (the cache of basis shaders by name and the shader registry) builds
// on these. Main thread only.
#include <memory>

#include "assets/shaders/ShaderList.h"
#include "assets/shaders/VariantBundle.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/Object.h"

namespace ZRender {

class ShaderManager {
 public:
  static inline engine::Handle<engine::AssetBundle> basisShaders;
  static inline engine::Handle<ShaderList> shaderList;
  static inline std::shared_ptr<VariantBundle> bundle;

  // Tests: forgets all three (the bundle itself stays loaded).
  static void ResetForTests() {
    basisShaders = nullptr;
    shaderList = nullptr;
    bundle.reset();
  }
};

}  // namespace ZRender
