/*
 * Carries a bundle record into a live object: the record's keys are walked one by one, each value
 * is rewritten as plain JSON, and the type registry's setter stores it.
 */
#include "engine/content/RegistryTypes.h"

#include "engine/core/Log.h"

namespace engine::content {

using nlohmann::json;

json ResolveForRegistry(const json& value, ReadContext& ctx) {
  if (value.is_object()) {
    // Tested before the plain-object copy below, which would otherwise rebuild the reference key
    // by key and leave it unresolved.
    if (IsReference(value)) {
      Object* obj = ctx.Resolve(value);
      return obj ? json{{"$id", obj->GetInstanceID()}} : json();
    }
    if (value.contains("$blob")) {
      auto bytes = ctx.Blob(value);
      json out = json::array();
      for (uint8_t b : bytes) out.push_back(b);
      return out;
    }
    json out = json::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = ResolveForRegistry(it.value(), ctx);
    return out;
  }
  if (value.is_array()) {
    json out = json::array();
    for (const auto& e : value) out.push_back(ResolveForRegistry(e, ctx));
    return out;
  }
  return value;
}

void FillThroughRegistry(void* object, std::string_view typeName, const Fields& fields, ReadContext& ctx) {
  const json& raw = fields.raw();
  if (!raw.is_object()) return;
  for (auto it = raw.begin(); it != raw.end(); ++it) {
    if (!TypeRegistry::FindField(typeName, it.key())) continue;
    std::string error;
    // A refused value only logs, so the remaining keys are still applied; an exception raised
    // while resolving is not caught here and ends the fill.
    if (!TypeRegistry::Set(object, typeName, it.key(), ResolveForRegistry(it.value(), ctx), &error))
      Log::Warning("bundle '" + ctx.data().name + "': field " + std::string(typeName) + "." + it.key() +
                   " not set: " + error);
  }
}

}  // namespace engine::content
