#include "engine/graphics/Material.h"

#include <algorithm>
#include <cctype>

#include "engine/graphics/Shader.h"

namespace engine {
namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

Material::Material(Shader* shader) : shader_(shader) {
  if (shader) setName(shader->name());
}

Material::Material(const Material& source)
    : Object(source.name()),
      shader_(source.shader_),
      renderQueue_(source.renderQueue_),
      values_(source.values_),
      keywords_(source.keywords_),
      enableInstancing_(source.enableInstancing_),
      doubleSidedGI_(source.doubleSidedGI_),
      disabledPasses_(source.disabledPasses_) {
  setHideFlags(source.hideFlags());
}

void Material::setShader(Shader* shader) { shader_ = Handle<Shader>(shader); }

int Material::renderQueue() const {
  if (renderQueue_ >= 0) return renderQueue_;
  const Shader* s = shader();
  return s ? s->renderQueue() : 2000;
}

bool Material::HasProperty(std::string_view name) const {
  const Shader* s = shader();
  return s && s->HasProperty(name);
}

bool Material::HasProperty(int id) const {
  const Shader* s = shader();
  return s && s->HasProperty(id);
}

void Material::EnableKeyword(std::string_view keyword) {
  if (keyword.empty() || IsKeywordEnabled(keyword)) return;
  keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) { std::erase(keywords_, keyword); }

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

void Material::setShaderKeywords(std::vector<std::string> keywords) {
  keywords_.clear();
  for (auto& k : keywords) EnableKeyword(k);
}

void Material::SetShaderPassEnabled(std::string_view passName, bool enabled) {
  std::string key = Lower(passName);
  std::erase(disabledPasses_, key);
  if (!enabled) disabledPasses_.push_back(std::move(key));
}

bool Material::GetShaderPassEnabled(std::string_view passName) const {
  const std::string key = Lower(passName);
  return std::find(disabledPasses_.begin(), disabledPasses_.end(), key) == disabledPasses_.end();
}

int Material::passCount() const {
  const Shader* s = shader();
  return s ? s->passCount() : 0;
}

}  // namespace engine
