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
#include <array>
#include <cstddef>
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

// Fixed tables: JSON arrays of at most N elements, named "<element>[]" as arrays are; missing
// trailing elements take their default value.
template <class E, std::size_t N>
struct FieldCodec<std::array<E, N>> {
  static std::string Name()
    requires NamedFieldType<E>
  {
    return FieldCodec<E>::Name() + "[]";
  }
  static nlohmann::json ToJson(const std::array<E, N>& v) {
    nlohmann::json j = nlohmann::json::array();
    for (const E& e : v) j.push_back(FieldCodec<E>::ToJson(e));
    return j;
  }
  static std::array<E, N> FromJson(const nlohmann::json& j) {
    if (!j.is_array()) throw JsonValueError(std::string("expected an array, got ") + j.type_name());
    if (j.size() > N) throw JsonValueError("expected at most " + std::to_string(N) + " elements");
    std::array<E, N> out{};
    for (std::size_t i = 0; i < j.size(); ++i) out[i] = FieldCodec<E>::FromJson(j[i]);
    return out;
  }
};

// A record owned by its holder and built in place (one that can be neither copied nor moved):
// null for an absent one; otherwise made with `new T()` and filled field by field.
template <class T>
struct OwnedRecordCodec {
  static nlohmann::json ToJson(const std::unique_ptr<T>& v) {
    return v ? RegistryRecordCodec<T>::ToJson(*v) : nlohmann::json();
  }
  static std::unique_ptr<T> FromJson(const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    const TypeInfo& info = RegistryRecordCodec<T>::Info();
    if (!j.is_object()) throw JsonValueError("expected a " + info.name + " record, got " + j.type_name());
    auto v = std::make_unique<T>();
    for (const FieldInfo& f : info.fields) {
      if (auto it = j.find(f.name); it != j.end() && f.set) f.set(v.get(), *it);
    }
    return v;
  }
};

}  // namespace engine
