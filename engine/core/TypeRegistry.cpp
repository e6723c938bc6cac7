#include "engine/core/TypeRegistry.h"

#include <algorithm>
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

struct Store {
  std::shared_mutex mutex;
  std::map<std::string, TypePtr, std::less<>> types;
  // Replaced descriptions stay alive so pointers handed out earlier never dangle.
  std::vector<TypePtr> retired;
  // C++ class -> registered names, in order of registration.
  std::unordered_map<std::type_index, std::vector<std::string>> byCpp;
};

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
  std::vector<TypePtr> chain;
  Store& s = GetStore();
  std::shared_lock lock(s.mutex);
  std::string_view current = type;
  while (!current.empty() && static_cast<int>(chain.size()) < kMaxDepth) {
    auto it = s.types.find(current);
    if (it == s.types.end()) break;
    // A base chain that comes back to a type already walked is cut there.
    bool seen = std::any_of(chain.begin(), chain.end(), [&](const TypePtr& t) { return t->name == current; });
    if (seen) break;
    chain.push_back(it->second);
    current = it->second->base;
  }
  return chain;
}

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
    if (const FieldInfo* f = t->FindOwnField(field)) return {p, f};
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
  for (FieldInfo& f : info.fields) f.owner = info.name;
  auto ptr = std::make_shared<const TypeInfo>(std::move(info));
  Store& s = GetStore();
  std::unique_lock lock(s.mutex);
  auto [it, inserted] = s.types.try_emplace(ptr->name, ptr);
  if (!inserted) {
    s.retired.push_back(std::move(it->second));
    it->second = ptr;
  }
  if (ptr->cppType) {
    auto& names = s.byCpp[std::type_index(*ptr->cppType)];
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
  Located at = Locate(const_cast<void*>(object), type, field, error);
  if (!at.field) return std::nullopt;
  if (!at.field->get) {
    if (error) *error = "field '" + at.field->name + "' cannot be read";
    return std::nullopt;
  }
  try {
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
  }
  // The descriptions (and whatever their accessors captured) are destroyed outside the lock.
}

}  // namespace engine
