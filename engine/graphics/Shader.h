#pragma once
// Shaders as the content needs them: a name, passes with their tags, the shader's own tags and
// its property names with their kinds. Live shaders are found by name.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

enum class ShaderPropertyType { Color = 0, Vector = 1, Float = 2, Range = 3, Texture = 4, Int = 5 };

struct ShaderPass {
  std::string name;
  std::vector<std::pair<std::string, std::string>> tags;  // in declaration order
};

struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
};

class Shader final : public Object {
 public:
  Shader();
  explicit Shader(std::string name);
  ~Shader() override;

  // The first live shader with exactly this name, or null.
  static Shader* Find(std::string_view name);

  int passCount() const { return static_cast<int>(passes_.size()); }
  const std::vector<ShaderPass>& passes() const { return passes_; }
  void AddPass(ShaderPass pass) { passes_.push_back(std::move(pass)); }
  // The value of a pass's tag; empty when the pass or the tag is missing.
  std::string FindPassTagValue(int passIndex, std::string_view tag) const;
  int FindPass(std::string_view passName) const;  // -1 when missing

  const std::vector<std::pair<std::string, std::string>>& tags() const { return tags_; }
  void SetTag(std::string key, std::string value);
  std::string GetTag(std::string_view key) const;

  const std::vector<ShaderProperty>& properties() const { return properties_; }
  void AddProperty(ShaderProperty p) { properties_.push_back(std::move(p)); }
  int FindPropertyIndex(std::string_view name) const;

  bool isSupported() const { return true; }

 private:
  std::vector<ShaderPass> passes_;
  std::vector<std::pair<std::string, std::string>> tags_;
  std::vector<ShaderProperty> properties_;
};

}  // namespace engine
