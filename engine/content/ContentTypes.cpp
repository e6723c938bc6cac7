/*
 * Keeps the table of content types by name and turns a record's JSON into checked values and
 * object pointers. Every table access goes through T(), which registers the built-in types on
 * first use. Fields finds a key and converts its value, raising BundleError for a wrong kind,
 * while ReadContext follows references to a record in the same bundle or to an asset of another
 * loaded one.
 */
#include "engine/content/ContentTypes.h"


#include "engine/content/AssetBundle.h"

namespace engine::content {

void RegisterBuiltinContentTypes();  // BuiltinTypes.cpp

namespace {

using nlohmann::json;

struct Table {
  std::unordered_map<std::string, ContentType> types;
};

Table& T() {
  static Table t;
  static bool builtins = false;
  if (!builtins) {
    builtins = true;  // set first: registering comes back through here
    RegisterBuiltinContentTypes();
  }
  return t;
}

[[noreturn]] void WrongKind(std::string_view key, const char* want) {
  throw BundleError("malformed bundle: field '" + std::string(key) + "' is not " + want);
}

}  // namespace

void ContentTypes::Register(ContentType type) {
  std::string name = type.name;
  T().types[name] = std::move(type);
}

// The pointer stays good while other types are added, since unordered_map does not move its
// elements, but not past Unregister of that name.
const ContentType* ContentTypes::Find(std::string_view name) {
  auto& types = T().types;
  auto it = types.find(std::string(name));
  return it == types.end() ? nullptr : &it->second;
}

void ContentTypes::Unregister(std::string_view name) { T().types.erase(std::string(name)); }

// A field that is present but null counts here, while the typed getters treat it as missing.
bool Fields::Has(std::string_view key) const { return Find(key) != nullptr; }

const json* Fields::Find(std::string_view key) const {
  if (!f_.is_object()) return nullptr;
  auto it = f_.find(key);
  return it == f_.end() ? nullptr : &*it;
}

std::string Fields::String(std::string_view key, std::string def) const {
  const json* v = Find(key);
  if (!v || v->is_null()) return def;
  if (!v->is_string()) WrongKind(key, "text");
  return v->get<std::string>();
}

int64_t Fields::Int(std::string_view key, int64_t def) const {
  const json* v = Find(key);
  if (!v || v->is_null()) return def;
  if (v->is_number_integer()) {
    // Converting 9223372036854775808 to int64_t would turn it negative, so values above INT64_MAX
    // are refused.
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) WrongKind(key, "an integer");
    return v->get<int64_t>();
  }
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  WrongKind(key, "an integer");
}

double Fields::Number(std::string_view key, double def) const {
  const json* v = Find(key);
  if (!v || v->is_null()) return def;
  if (!v->is_number()) WrongKind(key, "a number");
  return v->get<double>();
}

bool Fields::Bool(std::string_view key, bool def) const {
  const json* v = Find(key);
  if (!v || v->is_null()) return def;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer()) return v->get<int64_t>() != 0;
  WrongKind(key, "a flag");
}

std::vector<std::string> Fields::Strings(std::string_view key) const {
  std::vector<std::string> out;
  for (const auto& s : List(key)) {
    if (!s.is_string()) WrongKind(key, "a list of text");
    out.push_back(s.get<std::string>());
  }
  return out;
}

const json& Fields::List(std::string_view key) const {
  // Static, because the caller gets a reference that must outlive this call.
  static const json empty = json::array();
  const json* v = Find(key);
  if (!v || v->is_null()) return empty;
  if (!v->is_array()) WrongKind(key, "a list");
  return *v;
}

bool IsReference(const json& value) {
  return value.is_object() && (value.contains("$ref") || value.contains("$bundle"));
}

// A "$ref" is tried first and must be an unsigned number below the object count: with 5 objects, 4
// is accepted, while 5 and -1 raise. Otherwise both "$bundle" and "$asset" must be text; a bundle
// that is not loaded gives null, not an error.
Object* ReadContext::Resolve(const json& ref) {
  if (ref.is_null()) return nullptr;
  if (!ref.is_object()) throw BundleError("malformed bundle: a reference is not a map");
  if (auto it = ref.find("$ref"); it != ref.end()) {
    if (!it->is_number_unsigned() || it->get<uint64_t>() >= data_.objectCount())
      throw BundleError("malformed bundle: reference out of range");
    return resolve_(static_cast<std::size_t>(it->get<uint64_t>()));
  }
  auto b = ref.find("$bundle");
  auto a = ref.find("$asset");
  if (b == ref.end() || a == ref.end() || !b->is_string() || !a->is_string())
    throw BundleError("malformed bundle: a reference names no object");
  AssetBundle* other = AssetBundle::FindLoaded(b->get_ref<const std::string&>());
  return other ? other->LoadAsset(a->get_ref<const std::string&>()) : nullptr;
}

}  // namespace engine::content
