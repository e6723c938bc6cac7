#pragma once
// Plain value records (settings objects edited on a component, list entries) in the type
// registry: a record type registered with TypeBuilder<T> travels as an object of its fields, in
// the registry's order, through the fields' own codecs. Specialise FieldCodec for the record:
//
//   template <> struct FieldCodec<WindSetting> : RegistryRecordCodec<WindSetting> {
//     static std::string Name() { return "WindSetting"; }
//   };
//
// Unknown keys are ignored and missing ones keep the record's defaults; a value that does not
// fit its field throws, as every codec does.
#include <memory>
#include <string>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"

namespace engine {

template <class T>
struct RegistryRecordCodec {
  static const TypeInfo& Info() {
    const TypeInfo* info = TypeRegistry::FindByCppType(std::type_index(typeid(T)));
    if (!info) throw JsonValueError(std::string("record type not registered: ") + typeid(T).name());
    return *info;
  }
  static nlohmann::json ToJson(const T& v) {
    nlohmann::json j = nlohmann::json::object();
    for (const FieldInfo& f : Info().fields) j[f.name] = f.get(&v);
    return j;
  }
  static T FromJson(const nlohmann::json& j) {
    const TypeInfo& info = Info();
    if (!j.is_object()) throw JsonValueError("expected a " + info.name + " record, got " + j.type_name());
    T v{};
    for (const FieldInfo& f : info.fields) {
      if (auto it = j.find(f.name); it != j.end() && f.set) f.set(&v, *it);
    }
    return v;
  }
};

// An optional record held by pointer: null for an absent one.
template <class T>
struct OptionalRecordCodec {
  static nlohmann::json ToJson(const std::shared_ptr<T>& v) {
    return v ? RegistryRecordCodec<T>::ToJson(*v) : nlohmann::json();
  }
  static std::shared_ptr<T> FromJson(const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    return std::make_shared<T>(RegistryRecordCodec<T>::FromJson(j));
  }
};

}  // namespace engine
