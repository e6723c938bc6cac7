/*
 * Copies a game object in one of two ways. FindTemplate decides: a template goes to
 * InstantiateRecords, which builds the copy from its bundle records, and anything else goes to
 * CopyLive, which walks the live hierarchy. Either way the copy's root stays inactive until its
 * tree is complete.
 */
#include "engine/content/Instantiate.h"

#include <exception>
#include <typeinfo>

#include "engine/content/ObjectBuilder.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

GameObject* CopyLive(GameObject* src, Transform* parent, bool root) {
  auto* go = Object::New<GameObject>(src->name());
  if (root) go->SetActive(false);
  go->setLayer(src->layer());
  go->setTag(src->tag());
  go->setHideFlags(src->hideFlags());
  if (parent) go->transform()->SetParent(parent);
  for (const auto& c : src->components()) {
    // The new object already has its own transform, so this one is not reported as left out.
    if (c.get() == src->transform() || !c->IsAlive()) continue;
    const auto& comp = *c;
    Log::Warning(std::string("Instantiate: component ") + typeid(comp).name() + " of '" + src->name() +
                 "' cannot be copied, left out");
  }
  for (Transform* child : src->transform()->children()) {
    GameObject* copy = CopyLive(child->gameObject(), go->transform(), false);
    copy->SetActive(child->gameObject()->activeSelf());
  }
  return go;
}

}  // namespace

bool IsTemplate(const GameObject* go) { return content::FindTemplate(go) != nullptr; }

GameObject* Instantiate(GameObject* original, Transform* parent) {
  if (!original || !original->IsAlive()) {
    Log::Error("The Object you want to instantiate is null.");
    return nullptr;
  }
  if (const content::TemplateRef* ref = content::FindTemplate(original)) {
    // Copied out of the table entry, because making objects can add templates, and AddTemplate may
    // then erase this entry should the original have died meanwhile.
    auto cache = ref->cache;
    const std::size_t index = ref->index;
    try {
      return content::InstantiateRecords(cache, index, parent);
    } catch (const std::exception& e) {
      Log::Error("Instantiate '" + original->name() + "': " + e.what());
      return nullptr;
    }
  }
  GameObject* copy = CopyLive(original, parent, true);
  copy->SetActive(original->activeSelf());
  return copy;
}

std::optional<bool> TemplateActive(const GameObject* go) {
  if (const content::TemplateRef* ref = content::FindTemplate(go)) return ref->active;
  return std::nullopt;
}

}  // namespace engine
