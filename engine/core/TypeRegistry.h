#pragma once
// The type registry: one description of every serialisable type (its name, its base type's name,
// its fields with declared type, getter, setter and obsolete mark, and an optional factory).
// The bundle reader fills objects through it; the script bindings and the debug console read
// and edit fields through it. Values travel as nlohmann::json.
//
// A class registers itself next to its definition:
//
//   TypeBuilder<Light, Behaviour>("Light", "Behaviour")
//       .Field("range", &Light::range)
//       .Field("color", &Light::color)
//       .Field("oldIntensity", &Light::oldIntensity).Obsolete();
//
// (registered when the builder goes out of scope, or by calling Register()). Giving the C++ base
// class as the second template argument lets the registry find the base sub-object of a derived
// object even when it does not sit at the object's address.
//
// Pointers handed out (TypeInfo, FieldInfo) stay valid until Reset(), also across re-registration
// of the same name (which replaces the description for later lookups). Reads are safe from any
// thread; registration takes the registry's one lock briefly and never calls out while holding it.
#include <cstdint>
#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/math/MathJson.h"

namespace engine {

struct FieldInfo {
  std::string name;
  std::string type;  // declared type name ("float", "int", "string", "Vector3", "Mesh", "int[]", ...)
  bool obsolete = false;
  // Both take a pointer to an object of the declaring type (`owner`); for an object of a derived
  // type, pass TypeRegistry::Upcast(object, type, owner), or use TypeRegistry::Get/Set.
  std::function<nlohmann::json(const void*)> get;
  // May be empty: a read-only field. Throws (JsonValueError or another std::exception) when the
  // value does not fit; the field is then unchanged.
  std::function<void(void*, const nlohmann::json&)> set;
  std::string owner;  // the declaring type, filled in by Register

  // Reflection over members: a data member (Field) or a computed one (Property); an array
  // ("<element>[]", filled in by Register from the declared type) and whether the value refers
  // to an engine object (an element of one for an array). A member whose declared type names a
  // type registered later still counts as one through TypeRegistry::IsObjectMember.
  enum class Kind : uint8_t { Field, Property };
  Kind kind = Kind::Field;
  bool isArray = false;
  bool engineObject = false;
  bool CanRead() const { return static_cast<bool>(get); }
  bool CanWrite() const { return static_cast<bool>(set); }
};

struct TypeInfo {
  std::string name;
  std::string base;  // empty for a root type
  std::vector<FieldInfo> fields;
  std::function<void*()> create;       // may be empty: not creatable by name
  std::function<void(void*)> destroy;  // destroys what create made
  // From an object of this type to its base sub-object; empty when both share the address.
  std::function<void*(void*)> toBase;
  // The C++ class described, when registered through TypeBuilder (the script bindings find a
  // class's fields by it).
  const std::type_info* cppType = nullptr;

  const FieldInfo* FindOwnField(std::string_view field) const;

  // Reflection: the code module the type belongs to (the layer that registers it: "engine",
  // "world", ...; empty when unknown) and its dotted full name (C++ namespaces and the short
  // name, "engine.Transform"); the short name stays what bundles keep. An engine object type
  // (derived from Object) is referred to by other members; a value type (a vector, a colour)
  // describes the members of its registry JSON form, reached through a pointer to that JSON.
  std::string module;
  std::string fullName;
  bool engineObject = false;
  bool valueType = false;
  const std::string& FullName() const { return fullName.empty() ? name : fullName; }
};

// An enumeration's members by name and number, in declaration order.
struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int64_t>> members;
};

class TypeRegistry {
 public:
  // Registers (or replaces) an enumeration under info.name.
  static void RegisterEnum(EnumInfo info);
  // A copy: enumerations are small and may be replaced at any time.
  static std::optional<EnumInfo> FindEnum(std::string_view name);
  // Registers (or replaces) the description under info.name. A type naming itself as its base
  // is refused with a log error.
  static void Register(TypeInfo info);
  static const TypeInfo* Find(std::string_view name);
  // The description of a C++ class: the first name registered for it that is still registered
  // for it; nullptr when there is none.
  static const TypeInfo* FindByCppType(std::type_index type);
  // Every registered type name, sorted.
  static std::vector<std::string> Names();
  // The fields of the type and all its registered bases, base fields first; empty for an
  // unknown type. The walk stops at the first base that is not registered.
  static std::vector<const FieldInfo*> AllFields(std::string_view type);
  // The field by name, looked for in the type first, then in its bases.
  static const FieldInfo* FindField(std::string_view type, std::string_view field);
  // True when `type` is registered and is `base` or derives from it through registered types.
  static bool IsA(std::string_view type, std::string_view base);
  // The base sub-object of an object of `type`; nullptr when type is not a `base`.
  static void* Upcast(void* object, std::string_view type, std::string_view base);
  static const void* Upcast(const void* object, std::string_view type, std::string_view base) {
    return Upcast(const_cast<void*>(object), type, base);
  }
  // Field access on an object of `type` (the field may be declared in a base). Failures (unknown
  // type or field, a read-only field, a value that does not fit, a throwing accessor) return
  // nullopt / false with the reason in *error; the object is then unchanged.
  static std::optional<nlohmann::json> Get(const void* object, std::string_view type, std::string_view field,
                                           std::string* error = nullptr);
  static bool Set(void* object, std::string_view type, std::string_view field, const nlohmann::json& value,
                  std::string* error = nullptr);
  // Tests: forget every type. Invalidates every pointer handed out.
  static void Reset();

  // Reflection lookups. A type of the module named `module` whose short or full name is `name`
  // (nullptr when the module has none); whether any registered type belongs to `module`.
  static const TypeInfo* FindInModule(std::string_view module, std::string_view name);
  static bool HasModule(std::string_view module);
  // A type by short name, else by full name.
  static const TypeInfo* FindByAnyName(std::string_view name);
  // The module's full name ("morvane.<module>"; empty for an unknown module).
  static std::string ModuleFullName(std::string_view module);
  // True when the declared type names an engine object type (or an array of them): Object,
  // GameObject, Component and every registered type derived from Object.
  static bool IsObjectType(std::string_view declaredType);
  static bool IsObjectMember(const FieldInfo& field) { return field.engineObject || IsObjectType(field.type); }
  // Registers the members of the math value types (Vector3 x, y, z; Color r, g, b, a; Bounds
  // center, extents; ...) over their JSON forms. Called by the registry's users that walk
  // member paths; idempotent.
  static void RegisterValueTypes();
};

namespace detail {
// The module (layer folder) of a source file, taken relative to this header's own place, and
// the dotted full name of a C++ class registered under `shortName`.
std::string ModuleOfSource(std::string_view file, std::string_view registryHeader);
std::string DottedFullName(const std::type_info& type, std::string_view shortName);

template <class M>
struct IsObjectValue : std::false_type {};
template <class X>
struct IsObjectValue<X*> : std::is_base_of<Object, X> {};
template <class X>
struct IsObjectValue<std::vector<X>> : IsObjectValue<X> {};
template <class M>
concept HandleLike = requires(const M& m) {
  { m.get() } -> std::convertible_to<const Object*>;
};
template <class M>
constexpr bool ObjectValue() {
  if constexpr (HandleLike<M>) return true;
  else return IsObjectValue<M>::value;
}
template <class M>
constexpr bool ObjectMember() {
  if constexpr (requires { typename M::value_type; } && !std::is_same_v<M, std::string>)
    return ObjectValue<M>() || ObjectValue<typename M::value_type>();
  else return ObjectValue<M>();
}
}  // namespace detail

// How a field's C++ type converts to and from JSON, and its declared type name. Specialise for
// your own types (with `static std::string Name()` when Field may infer the name).
template <class M, class Enable = void>
struct FieldCodec {
  // Any type nlohmann-json knows; no inferred name.
  static nlohmann::json ToJson(const M& v) { return nlohmann::json(v); }
  static M FromJson(const nlohmann::json& j) { return j.template get<M>(); }
};

template <>
struct FieldCodec<bool> {
  static std::string Name() { return "bool"; }
  static nlohmann::json ToJson(bool v) { return v; }
  static bool FromJson(const nlohmann::json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return JsonToInteger(j, 0, 1) != 0;
    throw JsonValueError(std::string("expected a boolean, got ") + j.type_name());
  }
};

template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
  static std::string Name() {
    constexpr bool s = std::is_signed_v<M>;
    switch (sizeof(M)) {
      case 1: return s ? "sbyte" : "byte";
      case 2: return s ? "short" : "ushort";
      case 4: return s ? "int" : "uint";
      default: return s ? "long" : "ulong";
    }
  }
  static nlohmann::json ToJson(M v) { return v; }
  static M FromJson(const nlohmann::json& j) {
    if constexpr (std::is_unsigned_v<M> && sizeof(M) == 8) {
      if (j.is_number_unsigned()) return static_cast<M>(j.get<std::uint64_t>());
      return static_cast<M>(JsonToInteger(j, 0, std::numeric_limits<long long>::max()));
    } else {
      return static_cast<M>(JsonToInteger(j, static_cast<long long>(std::numeric_limits<M>::min()),
                                          static_cast<long long>(std::numeric_limits<M>::max())));
    }
  }
};

template <>
struct FieldCodec<float> {
  static std::string Name() { return "float"; }
  static nlohmann::json ToJson(float v) { return v; }
  static float FromJson(const nlohmann::json& j) { return JsonToFloat(j); }
};

template <>
struct FieldCodec<double> {
  static std::string Name() { return "double"; }
  static nlohmann::json ToJson(double v) { return v; }
  static double FromJson(const nlohmann::json& j) {
    if (!j.is_number()) throw JsonValueError(std::string("expected a number, got ") + j.type_name());
    return j.get<double>();
  }
};

template <>
struct FieldCodec<std::string> {
  static std::string Name() { return "string"; }
  static nlohmann::json ToJson(const std::string& v) { return v; }
  static std::string FromJson(const nlohmann::json& j) {
    if (!j.is_string()) throw JsonValueError(std::string("expected a string, got ") + j.type_name());
    return j.get<std::string>();
  }
};

// Enumerations travel as their underlying integer; give their declared name to Field.
template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_enum_v<M>>> {
  using U = std::underlying_type_t<M>;
  static nlohmann::json ToJson(M v) { return FieldCodec<U>::ToJson(static_cast<U>(v)); }
  static M FromJson(const nlohmann::json& j) { return static_cast<M>(FieldCodec<U>::FromJson(j)); }
};

// The math value types: their to_json/from_json forms (MathJson.h) under their own names.
#define MORVANE_MATH_FIELD_CODEC(T)                                             \
  template <>                                                                   \
  struct FieldCodec<T> {                                                        \
    static std::string Name() { return #T; }                                    \
    static nlohmann::json ToJson(const T& v) { return nlohmann::json(v); }      \
    static T FromJson(const nlohmann::json& j) { return j.template get<T>(); }  \
  };
MORVANE_MATH_FIELD_CODEC(Vector2)
MORVANE_MATH_FIELD_CODEC(Vector3)
MORVANE_MATH_FIELD_CODEC(Vector4)
MORVANE_MATH_FIELD_CODEC(Vector2Int)
MORVANE_MATH_FIELD_CODEC(Vector3Int)
MORVANE_MATH_FIELD_CODEC(Quaternion)
MORVANE_MATH_FIELD_CODEC(Color)
MORVANE_MATH_FIELD_CODEC(Color32)
MORVANE_MATH_FIELD_CODEC(Rect)
MORVANE_MATH_FIELD_CODEC(Bounds)
MORVANE_MATH_FIELD_CODEC(Plane)
MORVANE_MATH_FIELD_CODEC(Ray)
MORVANE_MATH_FIELD_CODEC(Matrix4x4)
#undef MORVANE_MATH_FIELD_CODEC

template <class M>
concept NamedFieldType = requires { { FieldCodec<M>::Name() } -> std::convertible_to<std::string>; };

// Arrays: JSON arrays of their elements, named "<element>[]".
template <class E>
struct FieldCodec<std::vector<E>> {
  static std::string Name()
    requires NamedFieldType<E>
  {
    return FieldCodec<E>::Name() + "[]";
  }
  static nlohmann::json ToJson(const std::vector<E>& v) {
    nlohmann::json j = nlohmann::json::array();
    for (const E& e : v) j.push_back(FieldCodec<E>::ToJson(e));
    return j;
  }
  static std::vector<E> FromJson(const nlohmann::json& j) {
    if (!j.is_array()) throw JsonValueError(std::string("expected an array, got ") + j.type_name());
    std::vector<E> out;
    out.reserve(j.size());
    for (const auto& e : j) out.push_back(FieldCodec<E>::FromJson(e));
    return out;
  }
};

// Builds a TypeInfo for class T (optionally naming its C++ base class B) and registers it.
template <class T, class B = void>
class TypeBuilder {
 public:
  explicit TypeBuilder(std::string name, std::string base = {},
                       std::source_location where = std::source_location::current()) {
    info_.name = std::move(name);
    info_.base = std::move(base);
    info_.cppType = &typeid(T);
    info_.module = detail::ModuleOfSource(where.file_name(), std::source_location::current().file_name());
    info_.fullName = detail::DottedFullName(typeid(T), info_.name);
    info_.engineObject = std::is_base_of_v<Object, T>;
    if constexpr (!std::is_void_v<B>) {
      static_assert(std::is_base_of_v<B, T>, "B must be a base class of T");
      info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    }
  }
  TypeBuilder(const TypeBuilder&) = delete;
  TypeBuilder& operator=(const TypeBuilder&) = delete;
  ~TypeBuilder() {
    if (!registered_) TypeRegistry::Register(std::move(info_));
  }

  // A data member whose declared type name follows from its C++ type.
  template <class M>
    requires NamedFieldType<M>
  TypeBuilder& Field(std::string name, M T::*member) {
    return Field(std::move(name), member, FieldCodec<M>::Name());
  }
  // A data member with an explicit declared type name (enums, references, own records).
  template <class M>
  TypeBuilder& Field(std::string name, M T::*member, std::string typeName) {
    FieldInfo f;
    f.name = std::move(name);
    f.type = std::move(typeName);
    f.engineObject = detail::ObjectMember<M>();
    f.get = [member](const void* o) { return FieldCodec<M>::ToJson(static_cast<const T*>(o)->*member); };
    f.set = [member](void* o, const nlohmann::json& j) {
      M value = FieldCodec<M>::FromJson(j);  // decode first: a bad value leaves the field alone
      static_cast<T*>(o)->*member = std::move(value);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // A computed field; without a setter it is read-only.
  TypeBuilder& Property(std::string name, std::string typeName, std::function<nlohmann::json(const T&)> getter,
                        std::function<void(T&, const nlohmann::json&)> setter = {}) {
    FieldInfo f;
    f.name = std::move(name);
    f.type = std::move(typeName);
    f.kind = FieldInfo::Kind::Property;
    f.get = [g = std::move(getter)](const void* o) { return g(*static_cast<const T*>(o)); };
    if (setter) f.set = [s = std::move(setter)](void* o, const nlohmann::json& j) { s(*static_cast<T*>(o), j); };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // Marks the field added last as obsolete.
  TypeBuilder& Obsolete() {
    if (info_.fields.empty()) throw std::logic_error("TypeBuilder::Obsolete needs a field before it");
    info_.fields.back().obsolete = true;
    return *this;
  }
  // Creatable by name with `new T()`.
  TypeBuilder& DefaultFactory()
    requires std::is_default_constructible_v<T>
  {
    info_.create = []() -> void* { return new T(); };
    info_.destroy = [](void* p) { delete static_cast<T*>(p); };
    return *this;
  }
  TypeBuilder& Factory(std::function<void*()> create, std::function<void(void*)> destroy) {
    info_.create = std::move(create);
    info_.destroy = std::move(destroy);
    return *this;
  }
  // The module and full name, when those taken from the registering file and the C++ class
  // do not fit (a class registered on behalf of another layer).
  TypeBuilder& Module(std::string module) {
    info_.module = std::move(module);
    return *this;
  }
  TypeBuilder& FullName(std::string fullName) {
    info_.fullName = std::move(fullName);
    return *this;
  }
  // Marks the member added last as a reference to an engine object (a computed one whose
  // declared type is registered later).
  TypeBuilder& ObjectReference() {
    if (info_.fields.empty()) throw std::logic_error("TypeBuilder::ObjectReference needs a field before it");
    info_.fields.back().engineObject = true;
    return *this;
  }
  // Registers now (instead of when the builder is destroyed) and returns the description.
  const TypeInfo* Register() {
    std::string name = info_.name;
    if (!registered_) TypeRegistry::Register(std::move(info_));
    registered_ = true;
    return TypeRegistry::Find(name);
  }

 private:
  TypeInfo info_;
  bool registered_ = false;
};

}  // namespace engine
