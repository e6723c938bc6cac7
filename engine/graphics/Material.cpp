/*
 * Implements a material's state on top of its shader: queue, declared properties and pass count
 * have fixed answers when no shader is set, while keywords, disabled passes and buffers belong to
 * the material itself. Those three live in small lists searched from the front, and their setters
 * keep each name to a single entry.
 */
#include "engine/graphics/Material.h"

#include <algorithm>
#include <cctype>

#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/Shader.h"

namespace engine {
namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative char values, hence the unsigned char cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

Material::Material(Shader* shader) : shader_(shader) {
  if (shader) setName(shader->name());
}

// Buffers are copied as shared pointers, so both materials refer to the same ComputeBuffer
// objects.
Material::Material(const Material& source)
    : Object(source.name()),
      shader_(source.shader_),
      renderQueue_(source.renderQueue_),
      values_(source.values_),
      keywords_(source.keywords_),
      enableInstancing_(source.enableInstancing_),
      doubleSidedGI_(source.doubleSidedGI_),
      disabledPasses_(source.disabledPasses_),
      buffers_(source.buffers_) {
  setHideFlags(source.hideFlags());
}

void Material::setShader(Shader* shader) { shader_ = Handle<Shader>(shader); }

int Material::renderQueue() const {
  // Zero counts as a set queue; only a negative value defers to the shader.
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
  // Going through EnableKeyword drops empty and repeated names: A, B, A ends as A, B.
  for (auto& k : keywords) EnableKeyword(k);
}

void Material::SetShaderPassEnabled(std::string_view passName, bool enabled) {
  std::string key = Lower(passName);
  // Removing first keeps one entry however often a pass is disabled, and is all that enabling
  // needs.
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

namespace engine {

void Material::SetBuffer(std::string_view name, std::shared_ptr<ComputeBuffer> buffer) {
  for (auto it = buffers_.begin(); it != buffers_.end(); ++it) {
    if (it->first != name) continue;
    if (buffer)
      it->second = std::move(buffer);
    else
      buffers_.erase(it);
    // The loop must end here, as erase has invalidated the iterator.
    return;
  }
  if (buffer) buffers_.emplace_back(std::string(name), std::move(buffer));
}

ComputeBuffer* Material::GetBuffer(std::string_view name) const {
  for (const auto& [n, b] : buffers_)
    if (n == name) return b.get();
  return nullptr;
}

}  // namespace engine
