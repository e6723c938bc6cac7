#include "engine/graphics/Shader.h"

#include <algorithm>

namespace engine {
namespace {
std::vector<Shader*>& Live() {
  static std::vector<Shader*> live;
  return live;
}
}  // namespace

Shader::Shader() { Live().push_back(this); }

Shader::Shader(std::string name) : Shader() { setName(std::move(name)); }

Shader::~Shader() { std::erase(Live(), this); }

Shader* Shader::Find(std::string_view name) {
  for (Shader* s : Live()) {
    if (s->IsAlive() && s->name() == name) return s;
  }
  return nullptr;
}

std::string Shader::FindPassTagValue(int passIndex, std::string_view tag) const {
  if (passIndex < 0 || passIndex >= passCount()) return {};
  for (const auto& [k, v] : passes_[static_cast<std::size_t>(passIndex)].tags)
    if (k == tag) return v;
  return {};
}

int Shader::FindPass(std::string_view passName) const {
  for (std::size_t i = 0; i < passes_.size(); ++i)
    if (passes_[i].name == passName) return static_cast<int>(i);
  return -1;
}

void Shader::SetTag(std::string key, std::string value) {
  for (auto& [k, v] : tags_) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  tags_.emplace_back(std::move(key), std::move(value));
}

std::string Shader::GetTag(std::string_view key) const {
  for (const auto& [k, v] : tags_)
    if (k == key) return v;
  return {};
}

int Shader::FindPropertyIndex(std::string_view name) const {
  for (std::size_t i = 0; i < properties_.size(); ++i)
    if (properties_[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace engine
