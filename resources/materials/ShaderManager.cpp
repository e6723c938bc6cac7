/*
 * Finds shaders by name in two separate stores: basis shaders, loaded on demand and then kept, and
 * registry entries, which are only searched here.
 */
#include "resources/materials/ShaderManager.h"

#include <algorithm>
#include <cctype>

#include "framework/core/MacroDefinition.h"
#include "framework/io/FileHelper.h"
#include "resources/materials/ShaderEx.h"

namespace ZRender {

namespace {
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter because tolower is undefined for negative char values.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

engine::Shader* ShaderManager::LoadBasisShader(const std::string& shaderName) {
  // Handles whose shader is gone are passed over. Unlike GetShader, this comparison is
  // case-sensitive.
  for (const auto& s : fixShaders)
    if (engine::Shader* shader = s.get(); shader && shader->name() == shaderName) return shader;
  if (MacroDefinition::IsEditor) return engine::Shader::Find(shaderName);
  engine::AssetBundle* b = basisShaders.get();
  if (!b) return nullptr;
  std::string file = FileHelper::GetFileName2(shaderName);
  std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  engine::Shader* shader = b->LoadAsset<engine::Shader>(file);
  // Only a found shader is kept, so a failed name is looked up in the bundle again next time.
  if (shader) fixShaders.emplace_back(shader);
  return shader;
}

ShaderEx* ShaderManager::GetShader(std::string_view key) {
  for (const auto& entry : shaders)
    if (entry && EqualsIgnoreCase(entry->name, key)) return entry.get();
  return nullptr;
}

void ShaderManager::ResetForTests() {
  basisShaders = nullptr;
  shaderList = nullptr;
  bundle.reset();
  shaders.clear();
  fixShaders.clear();
}

}  // namespace ZRender
