/*
 * Keeps one process-wide table of type and enumeration descriptions, and reads and writes object
 * fields by name through it. Register fills the table. Queries that concern inheritance first take
 * a snapshot of the base chain under a shared lock, then work on it with the lock released. Get
 * and Set use that chain to find the declaring type and to shift the object pointer to its
 * sub-object before calling the field's accessor. Later parts register the math value types over
 * their JSON forms and derive module and full names for types being registered.
 */
#include "engine/core/TypeRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Longest base chain followed.
constexpr int kMaxDepth = 64;

using TypePtr = std::shared_ptr<const TypeInfo>;

// The mutex guards every member: lookups take it shared, and Register, RegisterEnum and Reset take
// it exclusively. It is not recursive, so a function holding it must not call another one here
// that locks.
struct Store {
  std::shared_mutex mutex;
  // The transparent comparator lets find take a string_view without building a std::string.
  std::map<std::string, TypePtr, std::less<>> types;
  // Replaced descriptions stay alive so pointers handed out earlier never dangle.
  std::vector<TypePtr> retired;
  // C++ class -> registered names, in order of registration.
  std::unordered_map<std::type_index, std::vector<std::string>> byCpp;
  std::map<std::string, EnumInfo, std::less<>> enums;
};

// The store is built on first use, so builders that run during static initialisation in other
// source files find it ready whatever the initialisation order.
Store& GetStore() {
  static Store store;
  return store;
}

TypePtr FindShared(std::string_view name) {
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  auto it = s.types.find(name);
  return it == s.types.end() ? nullptr : it->second;
}

// The type followed by its registered bases, most derived first.
std::vector<TypePtr> Chain(std::string_view type) {
  // The shared pointers keep each description alive after the lock is released, even if its name
  // is re-registered meanwhile.
  std::vector<TypePtr> chain;
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  std::string_view current = type;
  // An empty base name ends the walk at a root type. With A based on B and B based on A, the walk
  // collects A and B, meets A again and stops, so callers can loop over the result without a cycle
  // check of their own.
  while (!current.empty() && static_cast<int>(chain.size()) < kMaxDepth) {
    auto it = s.types.find(current);
    if (it == s.types.end()) break;
    // A base chain that comes back to a type already walked is cut there.
    bool seen = std::any_of(chain.begin(), chain.end(), [&](const TypePtr& t) { return t->name == current; });
    if (seen) break;
    chain.push_back(it->second);
    // The view points into a description that the chain now owns, so it stays valid for the next
    // round.
    current = it->second->base;
  }
  return chain;
}

// The object pointer is already adjusted to the type that declares the field, as FieldInfo's
// accessors require. A null field means the lookup failed.
struct Located {
  void* object = nullptr;
  const FieldInfo* field = nullptr;
};

// The field and the sub-object of its declaring type, walking up from `type`.
Located Locate(void* object, std::string_view type, std::string_view field, std::string* error) {
  std::vector<TypePtr> chain = Chain(type);
  if (chain.empty()) {
    if (error) *error = "unknown type '" + std::string(type) + "'";
    return {};
  }
  void* p = object;
  for (const TypePtr& t : chain) {
    // Own fields are tested before moving up, so a field redeclared in a derived type hides the
    // base's one and p still addresses the type being tested.
    if (const FieldInfo* f = t->FindOwnField(field)) return {p, f};
    // An empty toBase means both types share the address, so p is kept. Skipping a non-empty one
    // would hand the base's accessor a pointer to the wrong sub-object.
    if (t->toBase) p = t->toBase(p);
  }
  if (error) *error = "type '" + std::string(type) + "' has no field '" + std::string(field) + "'";
  return {};
}

}  // namespace

const FieldInfo* TypeInfo::FindOwnField(std::string_view field) const {
  for (const FieldInfo& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

void TypeRegistry::Register(TypeInfo info) {
  if (info.name.empty()) {
    Log::Error("TypeRegistry: a type without a name cannot be registered");
    return;
  }
  if (info.base == info.name) {
    Log::Error("TypeRegistry: type '" + info.name + "' cannot be its own base");
    return;
  }
  for (FieldInfo& f : info.fields) {
    f.owner = info.name;
    // The size test keeps a bare "[]" from counting as an array: "int[]" has five characters and
    // passes, while "[]" has two and does not.
    if (f.type.size() > 2 && f.type.ends_with("[]")) f.isArray = true;
  }
  // The description becomes immutable and is allocated before the lock is taken. From here on info
  // is moved from, so the code below reads the name through ptr.
  auto ptr = std::make_shared<const TypeInfo>(std::move(info));
  Store& s = GetStore();
  std::unique_lock lock(s.mutex);
  // try_emplace leaves an existing entry untouched, which lets the old description move to the
  // retired list before the new one takes its place.
  auto [it, inserted] = s.types.try_emplace(ptr->name, ptr);
  if (!inserted) {
    s.retired.push_back(std::move(it->second));
    it->second = ptr;
  }
  if (ptr->cppType) {
    auto& names = s.byCpp[std::type_index(*ptr->cppType)];
    // Registering the same name for a class again adds no second entry and keeps its original
    // position, which decides the order FindByCppType tries.
    if (std::find(names.begin(), names.end(), ptr->name) == names.end()) names.push_back(ptr->name);
  }
}

const TypeInfo* TypeRegistry::FindByCppType(std::type_index type) {
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  auto it = s.byCpp.find(type);
  if (it == s.byCpp.end()) return nullptr;
  for (const std::string& name : it->second) {
    auto t = s.types.find(name);
    // A name since replaced by the description of another class no longer stands for this one.
    if (t != s.types.end() && t->second->cppType && std::type_index(*t->second->cppType) == type)
      return t->second.get();
  }
  return nullptr;
}

// The temporary shared pointer ends here, but the store or its retired list still owns the
// description, so the raw pointer lasts until Reset.
const TypeInfo* TypeRegistry::Find(std::string_view name) { return FindShared(name).get(); }

std::vector<std::string> TypeRegistry::Names() {
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  std::vector<std::string> names;
  names.reserve(s.types.size());
  for (const auto& [name, type] : s.types) names.push_back(name);
  return names;
}

std::vector<const FieldInfo*> TypeRegistry::AllFields(std::string_view type) {
  std::vector<TypePtr> chain = Chain(type);
  std::vector<const FieldInfo*> fields;
  // The chain runs from derived to base, so walking it backwards puts base fields first. A name
  // declared in both appears twice here, whereas FindField returns only the derived one.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const FieldInfo& f : (*it)->fields) fields.push_back(&f);
  }
  return fields;
}

const FieldInfo* TypeRegistry::FindField(std::string_view type, std::string_view field) {
  for (const TypePtr& t : Chain(type)) {
    if (const FieldInfo* f = t->FindOwnField(field)) return f;
  }
  return nullptr;
}

bool TypeRegistry::IsA(std::string_view type, std::string_view base) {
  for (const TypePtr& t : Chain(type)) {
    if (t->name == base) return true;
  }
  return false;
}

void* TypeRegistry::Upcast(void* object, std::string_view type, std::string_view base) {
  void* p = object;
  for (const TypePtr& t : Chain(type)) {
    // The name is compared before the pointer is converted, so asking for the object's own type
    // returns its address unchanged.
    if (t->name == base) return p;
    if (t->toBase && p) p = t->toBase(p);
  }
  return nullptr;
}

std::optional<nlohmann::json> TypeRegistry::Get(const void* object, std::string_view type, std::string_view field,
                                                std::string* error) {
  if (!object) {
    if (error) *error = "no object";
    return std::nullopt;
  }
  // The cast only fits Locate's signature; the getter receives the pointer as const again.
  Located at = Locate(const_cast<void*>(object), type, field, error);
  if (!at.field) return std::nullopt;
  if (!at.field->get) {
    if (error) *error = "field '" + at.field->name + "' cannot be read";
    return std::nullopt;
  }
  try {
    // No registry lock is held while an accessor runs, so a getter or setter may itself query the
    // registry without deadlocking.
    return at.field->get(at.object);
  } catch (const std::exception& e) {
    if (error) *error = "reading '" + at.field->name + "' failed: " + e.what();
    return std::nullopt;
  }
}

bool TypeRegistry::Set(void* object, std::string_view type, std::string_view field, const nlohmann::json& value,
                       std::string* error) {
  if (!object) {
    if (error) *error = "no object";
    return false;
  }
  Located at = Locate(object, type, field, error);
  if (!at.field) return false;
  if (!at.field->set) {
    if (error) *error = "field '" + at.field->name + "' is read-only";
    return false;
  }
  try {
    at.field->set(at.object, value);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = "field '" + at.field->name + "' (" + at.field->type + "): " + e.what();
    return false;
  }
}

void TypeRegistry::RegisterEnum(EnumInfo info) {
  Store& s = GetStore();
  std::unique_lock lock(s.mutex);
  // The name is copied because the key is moved into the map; moving info.name itself would leave
  // the stored enumeration nameless.
  std::string name = info.name;
  s.enums[std::move(name)] = std::move(info);
}

std::optional<EnumInfo> TypeRegistry::FindEnum(std::string_view name) {
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  auto it = s.enums.find(name);
  if (it == s.enums.end()) return std::nullopt;
  return it->second;
}

// Swapping into locals keeps the exclusive lock short. If a captured object's destructor called
// the registry while the lock was held, it would deadlock. Enumerations hold only strings and
// numbers, so they are cleared in place.
void TypeRegistry::Reset() {
  Store& s = GetStore();
  std::map<std::string, TypePtr, std::less<>> types;
  std::vector<TypePtr> retired;
  std::unordered_map<std::type_index, std::vector<std::string>> byCpp;
  {
    std::unique_lock lock(s.mutex);
    types.swap(s.types);
    retired.swap(s.retired);
    byCpp.swap(s.byCpp);
    s.enums.clear();
  }
  // The descriptions (and whatever their accessors captured) are destroyed outside the lock.
}

const TypeInfo* TypeRegistry::FindInModule(std::string_view module, std::string_view name) {
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  // The short name is the map key and is tried first. When it belongs to a type of another module,
  // the scan below can still match by full name.
  if (auto it = s.types.find(name); it != s.types.end() && it->second->module == module) return it->second.get();
  for (const auto& [key, type] : s.types)
    if (type->module == module && type->FullName() == name) return type.get();
  return nullptr;
}

bool TypeRegistry::HasModule(std::string_view module) {
  // Types of unknown module carry an empty module name, so without this test an empty query could
  // match them.
  if (module.empty()) return false;
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  return std::any_of(s.types.begin(), s.types.end(), [&](const auto& t) { return t.second->module == module; });
}

const TypeInfo* TypeRegistry::FindByAnyName(std::string_view name) {
  // Find takes and releases its own shared lock, so it has to run before the lock below is
  // acquired.
  if (const TypeInfo* t = Find(name)) return t;
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  for (const auto& [key, type] : s.types)
    if (type->FullName() == name) return type.get();
  return nullptr;
}

std::string TypeRegistry::ModuleFullName(std::string_view module) {
  return module.empty() ? std::string() : "morvane." + std::string(module);
}

bool TypeRegistry::IsObjectType(std::string_view declaredType) {
  std::string_view element = declaredType;
  // One array suffix is removed, so "Mesh[]" is judged as "Mesh".
  if (element.ends_with("[]")) element.remove_suffix(2);
  // These names are accepted before the chain is consulted, because Chain yields nothing for a
  // type that is not registered.
  if (element == "Object" || element == "GameObject" || element == "Component") return true;
  for (const TypePtr& t : Chain(element)) {
    if (t->engineObject || t->name == "Component" || t->name == "Object") return true;
  }
  return false;
}

namespace {

// Describes one member of a value type whose accessors receive a pointer to the nlohmann::json
// holding the value, not to a C++ V.
template <class V, class M>
FieldInfo ValueMember(std::string name, M V::*member) {
  FieldInfo f;
  f.name = std::move(name);
  f.type = FieldCodec<M>::Name();
  f.get = [member](const void* o) {
    const V v = static_cast<const nlohmann::json*>(o)->template get<V>();
    return FieldCodec<M>::ToJson(v.*member);
  };
  // Decodes the whole value, changes one member and encodes it back: setting y to 5 on a Vector3
  // of 1, 2, 3 stores 1, 5, 3. The JSON is assigned last, so a conversion that throws leaves it
  // unchanged.
  f.set = [member](void* o, const nlohmann::json& j) {
    auto& self = *static_cast<nlohmann::json*>(o);
    V v = self.template get<V>();
    v.*member = FieldCodec<M>::FromJson(j);
    self = nlohmann::json(v);
  };
  return f;
}

// cppType stays null, so FindByCppType does not return these descriptions; they are found by name.
template <class V>
void RegisterValueType(std::string name, std::vector<FieldInfo> members) {
  TypeInfo info;
  info.name = std::move(name);
  info.module = "engine";
  info.fullName = "engine." + info.name;
  info.valueType = true;
  info.fields = std::move(members);
  TypeRegistry::Register(std::move(info));
}

}  // namespace

void TypeRegistry::RegisterValueTypes() {
  // Vector3 stands for the whole set. Testing valueType as well means that an ordinary description
  // under that name does not stop the registration.
  if (const TypeInfo* t = Find("Vector3"); t && t->valueType) return;
  RegisterValueType<Vector2>("Vector2", {ValueMember("x", &Vector2::x), ValueMember("y", &Vector2::y)});
  RegisterValueType<Vector3>("Vector3", {ValueMember("x", &Vector3::x), ValueMember("y", &Vector3::y),
                                         ValueMember("z", &Vector3::z)});
  RegisterValueType<Vector4>("Vector4", {ValueMember("x", &Vector4::x), ValueMember("y", &Vector4::y),
                                         ValueMember("z", &Vector4::z), ValueMember("w", &Vector4::w)});
  RegisterValueType<Quaternion>("Quaternion", {ValueMember("x", &Quaternion::x), ValueMember("y", &Quaternion::y),
                                               ValueMember("z", &Quaternion::z), ValueMember("w", &Quaternion::w)});
  RegisterValueType<Color>("Color", {ValueMember("r", &Color::r), ValueMember("g", &Color::g),
                                     ValueMember("b", &Color::b), ValueMember("a", &Color::a)});
  RegisterValueType<Color32>("Color32", {ValueMember("r", &Color32::r), ValueMember("g", &Color32::g),
                                         ValueMember("b", &Color32::b), ValueMember("a", &Color32::a)});
  RegisterValueType<Vector2Int>("Vector2Int", {ValueMember("x", &Vector2Int::x), ValueMember("y", &Vector2Int::y)});
  RegisterValueType<Vector3Int>("Vector3Int", {ValueMember("x", &Vector3Int::x), ValueMember("y", &Vector3Int::y),
                                               ValueMember("z", &Vector3Int::z)});
  RegisterValueType<Rect>("Rect", {ValueMember("x", &Rect::x), ValueMember("y", &Rect::y),
                                   ValueMember("width", &Rect::width), ValueMember("height", &Rect::height)});
  RegisterValueType<Bounds>("Bounds", {ValueMember("center", &Bounds::center), ValueMember("extents", &Bounds::extents)});
}

namespace detail {

// For example, with the header at "src/engine/core/TypeRegistry.h" and a file
// "src/world/Door.cpp", the root is "src/", the remainder is "world/Door.cpp" and the result is
// "world". A file outside the root, or directly in it, gives an empty module.
std::string ModuleOfSource(std::string_view file, std::string_view registryHeader) {
  // This header sits at <root>/engine/core/TypeRegistry.h; the module is the registering
  // file's first folder below <root>.
  constexpr std::string_view own = "engine/core/TypeRegistry.h";
  if (!registryHeader.ends_with(own)) return {};
  const std::string_view root = registryHeader.substr(0, registryHeader.size() - own.size());
  if (!file.starts_with(root)) return {};
  file.remove_prefix(root.size());
  const auto slash = file.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash));
}

std::string DottedFullName(const std::type_info& type, std::string_view shortName) {
  int status = 0;
  // The demangler allocates its result with malloc, hence the free below, which also accepts the
  // null returned on failure. The name then stays empty and only shortName is returned.
  char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string cpp = (status == 0 && raw) ? raw : std::string();
  std::free(raw);
  // Namespaces only: drop the class's own name (and any template arguments after it).
  if (const auto lt = cpp.find('<'); lt != std::string::npos) cpp.resize(lt);
  std::string dotted;
  std::size_t start = 0;
  while (true) {
    const auto at = cpp.find("::", start);
    if (at == std::string::npos) break;
    const std::string part = cpp.substr(start, at - start);
    // Each part followed by "::" becomes a prefix, so engine::Transform gives "engine." and the
    // last part is replaced by shortName. The parenthesis test drops anonymous namespaces, which
    // demangle to "(anonymous namespace)".
    if (!part.empty() && part.front() != '(') dotted += part + ".";
    start = at + 2;
  }
  return dotted + std::string(shortName);
}

}  // namespace detail

}  // namespace engine
