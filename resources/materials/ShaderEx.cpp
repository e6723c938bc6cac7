/*
 * Keeps a shader entry's lists of users, and gives newly registered materials the entry's shader.
 */
#include "resources/materials/ShaderEx.h"

#include <algorithm>

#include "resources/materials/MaterialEx.h"

namespace ZRender {

void ShaderEx::RegMat(MaterialEx* description) {
  if (!description) return;
  for (const auto& d : context2)
    if (d.get() == description) return;
  context2.emplace_back(description);
}

void ShaderEx::RegMat(std::span<const engine::Handle<engine::Material>> mats) {
  for (const auto& m : mats) {
    // Duplicates are kept: a material registered twice must be unregistered twice.
    context.push_back(m);
    if (engine::Material* mat = m.get(); mat && shader) mat->setShader(shader.get());
  }
}

void ShaderEx::UnRegMat(std::span<const engine::Handle<engine::Material>> mats) {
  for (const auto& m : mats) {
    engine::Material* mat = m.get();
    auto it = std::find_if(context.begin(), context.end(), [mat](const auto& c) { return c.get() == mat; });
    if (it == context.end()) continue;
    *it = context.back();
    // If the match was already last, the copy above changes nothing and this alone removes it.
    context.pop_back();
  }
}

}  // namespace ZRender
