#pragma once
// The game's shader state: the basis shader bundle (kept loaded for the whole run), its shader
// list and the shader-variant list, all three set by the start-up's preloading; the basis
// shaders loaded so far by name; and the registry of shader entries with the materials that use
// them. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/shaders/ShaderList.h"
#include "assets/shaders/VariantBundle.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/Object.h"
#include "engine/graphics/Shader.h"

namespace ZRender {

class ShaderEx;

class ShaderManager {
 public:
  // The pass tag that names a pass's lighting mode.
  static inline const std::string LightMode = "LightMode";
  static inline engine::Handle<engine::AssetBundle> basisShaders;
  static inline engine::Handle<ShaderList> shaderList;
  static inline std::shared_ptr<VariantBundle> bundle;
  static inline char Lod = '0';
  // The registry; empty unless its owner fills it.
  static inline std::vector<std::shared_ptr<ShaderEx>> shaders;
  static inline std::vector<engine::Handle<engine::Shader>> fixShaders;

  // A basis shader by name: from those loaded before, the engine's own in the editor, else the
  // basis shader bundle's asset named by the lower-case file name of shaderName (kept when found).
  static engine::Shader* LoadBasisShader(const std::string& shaderName);
  // The first registry entry whose name equals key ignoring ASCII case; null when none.
  static ShaderEx* GetShader(std::string_view key);

  // Tests: forgets everything (the bundle itself stays loaded).
  static void ResetForTests();
};

}  // namespace ZRender
