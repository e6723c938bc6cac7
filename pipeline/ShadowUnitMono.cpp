/*
 * Collects the renderers under one object whose shader name falls in two families and files them
 * in the static caster registry of ShadowCasterPass, with the object itself as the key. Enabling
 * triggers the collection; disabling and destroying both remove the entry by that same key.
 */
#include "pipeline/ShadowUnitMono.h"

#include <string>
#include <vector>

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "pipeline/ShadowCasterPass.h"

namespace Lumeth::Rendering {

void ShadowUnitMono::Register() {
  const std::vector<engine::Renderer*> found = GetComponentsInChildren<engine::Renderer>();
  std::vector<engine::Renderer*> kept;
  for (engine::Renderer* r : found) {
    engine::Material* m = r->sharedMaterial();
    if (!m) {
      engine::Log::Warning(
          "[Lumeth.Rendering] ShadowUnitMono found Renderer with no material, GameObject: " + r->gameObject()->name(),
          r->gameObject());
      continue;
    }
    const std::string shader = m->shader() ? m->shader()->name() : std::string();
    // Only the start of the name counts: "qmtx/pbrCloth" is kept, "UI/qmtx/pbr" is not. A material
    // without a shader gives an empty name, which matches neither prefix.
    if (shader.starts_with("qmtx/pbr") || shader.starts_with("qmtx/Role")) kept.push_back(r);
  }
  ShadowCasterPass::RegisterUnit(this, kept);
}

void ShadowUnitMono::UnRegister() { ShadowCasterPass::UnregisterUnit(this); }

// The key is a raw pointer to this object, so the entry must not outlive it.
void ShadowUnitMono::OnDestroy() { ShadowCasterPass::UnregisterUnit(this); }

void ShadowUnitMono::RegisterType() {
  if (engine::TypeRegistry::Find("ShadowUnitMono")) return;
  engine::TypeBuilder<ShadowUnitMono, engine::Behaviour>("ShadowUnitMono", "Behaviour");
  engine::content::RegisterRegistryComponent<ShadowUnitMono>("ShadowUnitMono");
}

}  // namespace Lumeth::Rendering
