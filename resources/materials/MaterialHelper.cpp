/*
 * Reads groups of materials from asset data and ties them to shader entries for the component's
 * lifetime. Start hands each group to the entry found by its key, which also switches the
 * materials to that entry's shader, and OnDestroy takes them out again.
 */
#include "resources/materials/MaterialHelper.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/TypeRegistry.h"
#include "resources/materials/ShaderEx.h"
#include "resources/materials/ShaderManager.h"

namespace engine {
template <>
struct FieldCodec<ZRender::MaterialHelper::MatContext> {
  static nlohmann::json ToJson(const ZRender::MaterialHelper::MatContext& c) {
    return {{"key", c.key}, {"mats", FieldCodec<std::vector<Handle<Material>>>::ToJson(c.mats)}};
  }
  static ZRender::MaterialHelper::MatContext FromJson(const nlohmann::json& j) {
    // Anything but an object is an error, while a missing or null field simply leaves that member
    // empty.
    if (!j.is_object()) throw JsonValueError("expected a material group");
    ZRender::MaterialHelper::MatContext c;
    if (auto it = j.find("key"); it != j.end() && !it->is_null()) c.key = FieldCodec<std::string>::FromJson(*it);
    if (auto it = j.find("mats"); it != j.end() && !it->is_null())
      c.mats = FieldCodec<std::vector<Handle<Material>>>::FromJson(*it);
    return c;
  }
};
}  // namespace engine

namespace ZRender {

namespace {
const bool registered = (MaterialHelper::RegisterType(), true);
}

void MaterialHelper::Start() {
  // Remembered so that a component destroyed before it started does not remove materials somebody
  // else registered.
  registered_ = true;
  for (const auto& c : contexts)
    if (ShaderEx* entry = ShaderManager::GetShader(c.key)) entry->RegMat(c.mats);
}

void MaterialHelper::OnDestroy() {
  if (!registered_) return;
  // Entries are looked up again by key rather than remembered, so `contexts` must not change after
  // Start or the wrong materials are removed.
  for (const auto& c : contexts)
    if (ShaderEx* entry = ShaderManager::GetShader(c.key)) entry->UnRegMat(c.mats);
}

void MaterialHelper::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("MaterialHelper")) {
    engine::TypeBuilder<MaterialHelper, engine::Behaviour>("MaterialHelper", "Behaviour")
        .Field("contexts", &MaterialHelper::contexts, "MatContext[]");
  }
  if (!engine::content::ContentTypes::Find("MaterialHelper"))
    engine::content::RegisterRegistryComponent<MaterialHelper>("MaterialHelper");
}

}  // namespace ZRender
