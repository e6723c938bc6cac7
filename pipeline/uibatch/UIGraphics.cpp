/*
 * Caches the default shader in a shared handle and keeps MatID in step with the assigned material.
 */
#include "pipeline/uibatch/UIGraphics.h"

namespace morvane::Core::ZGUI {
namespace {
engine::Handle<engine::Shader>& CachedShader() {
  static engine::Handle<engine::Shader> shader;
  return shader;
}
}  // namespace

engine::Shader* UIGraphics::DefShader() {
  auto& cached = CachedShader();
  if (!cached) cached = engine::Shader::Find("ZGUI/UIDef");
  return cached.get();
}

void UIGraphics::ResetShader() { CachedShader() = nullptr; }

void UIGraphics::SetMaterial(engine::Material* material) {
  m_material = material;
  // A null material gives MatID 0, which MaterialCollector reads as a graphic to be grouped by
  // texture.
  MatID = material ? material->GetInstanceID() : 0;
}

}  // namespace morvane::Core::ZGUI
