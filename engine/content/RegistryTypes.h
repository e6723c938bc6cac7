#pragma once
// Content types described by the type registry: data assets (and components) whose fields the
// bundle reader sets one by one through the registry's setters. References to other objects
// travel through the registry as {"$id": instance id}; fields of type Handle<T> take them.
//
//   TypeBuilder<ShaderList, DataAsset>("ShaderList", "DataAsset")
//       .Field("allShader", &ShaderList::allShader, "Shader[]") ...;
//   content::RegisterRegistryAsset<ShaderList>("ShaderList");
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/content/ContentTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

template <class T>
struct FieldCodec<Handle<T>> {
  static nlohmann::json ToJson(const Handle<T>& h) {
    T* obj = h.get();
    return obj ? nlohmann::json{{"$id", obj->GetInstanceID()}} : nlohmann::json();
  }
  // Null, or a reference to a live object; a reference to an object of another type reads as
  // null, as a missing reference does.
  static Handle<T> FromJson(const nlohmann::json& j) {
    if (j.is_null()) return {};
    if (!j.is_object() || !j.contains("$id") || !j["$id"].is_number_integer())
      throw JsonValueError(std::string("expected an object reference, got ") + j.type_name());
    Object* obj = Object::FindByInstanceID(static_cast<int>(JsonToInteger(j["$id"], INT32_MIN, INT32_MAX)));
    // A transform field refers to its object: a game object reference gives its transform.
    if constexpr (std::is_same_v<T, Transform>)
      if (auto* go = dynamic_cast<GameObject*>(obj)) return Handle<T>(go->transform());
    return Handle<T>(dynamic_cast<T*>(obj));
  }
};

namespace content {

// A field value of a record with its references resolved to {"$id": n} (null when missing) and
// its blobs turned into arrays of byte values.
nlohmann::json ResolveForRegistry(const nlohmann::json& value, ReadContext& ctx);

// Sets each field of the record that the registry's type `typeName` (or a base) declares;
// record keys the type does not declare are ignored, and a value that does not fit leaves its
// field as it was, with a warning in the log.
void FillThroughRegistry(void* object, std::string_view typeName, const Fields& fields, ReadContext& ctx);

// Registers T (made with Object::New<T>()) as a bundle asset type filled through the registry
// entry of the same name.
template <class T>
void RegisterRegistryAsset(const std::string& name) {
  ContentType t;
  t.name = name;
  t.make = [](GameObject*) -> Object* { return Object::New<T>(); };
  t.fill = [name](Object& o, const Fields& f, ReadContext& ctx) {
    FillThroughRegistry(static_cast<T*>(&o), name, f, ctx);
  };
  ContentTypes::Register(std::move(t));
}

// The same for a component type T (added to its game object with AddComponent<T>()).
template <class T>
void RegisterRegistryComponent(const std::string& name) {
  ContentType t;
  t.name = name;
  t.isComponent = true;
  t.make = [](GameObject* owner) -> Object* { return owner ? owner->AddComponent<T>() : nullptr; };
  t.fill = [name](Object& o, const Fields& f, ReadContext& ctx) {
    FillThroughRegistry(static_cast<T*>(&o), name, f, ctx);
  };
  ContentTypes::Register(std::move(t));
}

}  // namespace content
}  // namespace engine
