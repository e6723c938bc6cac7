/*
 * Moves volume profiles between live objects and JSON through the type registry. Saving walks a
 * profile's components and writes the registered fields of each; loading reads the type name,
 * creates the object through the registry and sets its fields by key. RegisterVolumeTypes connects
 * the two as the getter and setter of the profile's "components" property.
 */
#include "engine/srp/VolumeTypes.h"

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/srp/Volume.h"

namespace engine {
namespace {

using nlohmann::json;

// Returns a null json when the type is not registered or the address check fails.
json ComponentToJson(const VolumeComponent& c) {
  const TypeInfo* info = TypeRegistry::FindByCppType(c.type());
  // Components derive from VolumeComponentOf<T> alone, so the component sits at its object's
  // address; anything else is left out rather than read through a wrong pointer.
  void* self = const_cast<VolumeComponent*>(&c);
  if (!info || TypeRegistry::Upcast(self, info->name, "VolumeComponent") != self) return json();
  json out{{"$type", info->name}};
  for (const FieldInfo* f : TypeRegistry::AllFields(info->name)) {
    if (auto v = TypeRegistry::Get(self, info->name, f->name)) out[f->name] = *v;
  }
  return out;
}

// A component made from its entry, or null (with a warning) when the entry names no registered
// component type.
std::shared_ptr<VolumeComponent> ComponentFromJson(const json& entry) {
  if (!entry.is_object() || !entry.contains("$type") || !entry["$type"].is_string()) {
    Log::Warning("volume profile: an entry without a component type is skipped");
    return nullptr;
  }
  const std::string type = entry["$type"].get<std::string>();
  const TypeInfo* info = TypeRegistry::Find(type);
  if (!info || !info->create || !TypeRegistry::IsA(type, "VolumeComponent")) {
    Log::Warning("volume profile: '" + type + "' is not a volume component type; its entry is skipped");
    return nullptr;
  }
  void* made = info->create();
  // The two pointers have different uses: made goes back to the registry together with its type
  // name, component is the base pointer the profile keeps.
  auto* component = static_cast<VolumeComponent*>(TypeRegistry::Upcast(made, type, "VolumeComponent"));
  if (!component) {
    if (info->destroy) info->destroy(made);
    return nullptr;
  }
  std::shared_ptr<VolumeComponent> out(component);  // the destructor is virtual
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    // Unknown keys are passed over silently, and a value that fails to set costs only a warning,
    // so the remaining fields still load.
    if (it.key() == "$type" || !TypeRegistry::FindField(type, it.key())) continue;
    std::string error;
    if (!TypeRegistry::Set(made, type, it.key(), it.value(), &error))
      Log::Warning("volume profile: " + type + "." + it.key() + " not set: " + error);
  }
  return out;
}

}  // namespace

void RegisterVolumeTypes() {
  // Each Find guard makes a repeated call harmless.
  if (!TypeRegistry::Find("VolumeComponent")) {
    TypeBuilder<VolumeComponent>("VolumeComponent").Field("active", &VolumeComponent::active);
  }
  if (!TypeRegistry::Find("VolumeProfile")) {
    TypeBuilder<VolumeProfile, DataAsset>("VolumeProfile", "DataAsset")
        .Property(
            "components", "VolumeComponent[]",
            [](const VolumeProfile& p) {
              json list = json::array();
              for (const auto& c : p.components)
                if (c) list.push_back(ComponentToJson(*c));
              return list;
            },
            [](VolumeProfile& p, const json& j) {
              // Throws before the profile is touched. The new list is built aside and moved in at
              // the end, replacing the old components rather than adding to them.
              if (!j.is_array()) throw JsonValueError(std::string("expected an array, got ") + j.type_name());
              std::vector<std::shared_ptr<VolumeComponent>> list;
              for (const auto& entry : j)
                if (auto c = ComponentFromJson(entry)) list.push_back(std::move(c));
              p.components = std::move(list);
            });
    content::RegisterRegistryAsset<VolumeProfile>("VolumeProfile");
  }
}

}  // namespace engine
