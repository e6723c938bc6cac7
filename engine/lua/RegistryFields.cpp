/*
 * Carries field values between the type registry, which speaks JSON, and the Lua stack.
 * FindRegistryField locates a field along a bound class's bases, and PushRegistryField and
 * SetRegistryField then read or write it on the object at stack index 1. PushJson and ToJson do
 * the conversion recursively, steered by the declared type name. Engine objects travel as a record
 * holding only their instance id under "$id".
 */
#include "engine/lua/RegistryFields.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/Stack.h"

namespace engine::lua::detail {
namespace {

// Deeper values than this are refused: a table that contains itself would never end.
constexpr int kMaxDepth = 32;

bool IsIntegralName(const std::string& t) {
  return t == "int" || t == "uint" || t == "short" || t == "ushort" || t == "sbyte" || t == "byte" || t == "long" ||
         t == "ulong";
}

// The engine's value types travel as arrays; scripts see them with their component names.
const std::vector<const char*>* ComponentsOf(const std::string& t) {
  // The order of the names is the order of the array elements, and both directions rely on it: [1,
  // 2, 3] as a Vector3 is x=1, y=2, z=3.
  static const std::vector<const char*> xy{"x", "y"}, xyz{"x", "y", "z"}, xyzw{"x", "y", "z", "w"},
      rgba{"r", "g", "b", "a"}, rect{"x", "y", "width", "height"};
  if (t == "Vector2" || t == "Vector2Int") return &xy;
  if (t == "Vector3" || t == "Vector3Int") return &xyz;
  if (t == "Vector4" || t == "Quaternion") return &xyzw;
  if (t == "Color" || t == "Color32") return &rgba;
  if (t == "Rect") return &rect;
  return nullptr;
}

std::string ElementOf(const std::string& declared) {
  // Strips one array level: "Vector3[]" gives "Vector3" and "int[][]" gives "int[]". A type that
  // is not an array gives an empty name, which the callers treat as undeclared.
  if (declared.size() > 2 && declared.compare(declared.size() - 2, 2, "[]") == 0)
    return declared.substr(0, declared.size() - 2);
  return {};
}

void PushJson(lua_State* L, const nlohmann::json& j, const std::string& declared, int depth) {
  // The outermost value has depth 0, so depth 32 still passes and 33 is refused.
  if (depth > kMaxDepth) throw LuaError("value nested too deeply");
  // Room for a container, a key and a value; nested calls reserve their own.
  if (!lua_checkstack(L, 3)) throw LuaError("Lua stack overflow");
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      lua_pushnil(L);
      return;
    case nlohmann::json::value_t::boolean:
      lua_pushboolean(L, j.get<bool>());
      return;
    case nlohmann::json::value_t::number_integer:
      lua_pushinteger(L, static_cast<lua_Integer>(j.get<std::int64_t>()));
      return;
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      // A Lua integer is signed, so values from 2^63 up become floats and may lose their low
      // digits; 2^63 - 1 still fits as an integer.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<lua_Integer>::max()))
        lua_pushnumber(L, static_cast<lua_Number>(u));
      else
        lua_pushinteger(L, static_cast<lua_Integer>(u));
      return;
    }
    case nlohmann::json::value_t::number_float:
      lua_pushnumber(L, j.get<double>());
      return;
    case nlohmann::json::value_t::string: {
      const auto& s = j.get_ref<const std::string&>();
      lua_pushlstring(L, s.data(), s.size());
      return;
    }
    case nlohmann::json::value_t::binary: {
      const auto& b = j.get_binary();
      lua_pushlstring(L, reinterpret_cast<const char*>(b.data()), b.size());
      return;
    }
    case nlohmann::json::value_t::array: {
      // Names are used only when the lengths agree; a Vector3 holding two elements falls through
      // and becomes an ordinary list.
      if (const auto* names = ComponentsOf(declared); names && names->size() == j.size()) {
        lua_createtable(L, 0, static_cast<int>(names->size()));
        for (size_t i = 0; i < names->size(); ++i) {
          PushJson(L, j[i], {}, depth + 1);
          lua_setfield(L, -2, (*names)[i]);
        }
        return;
      }
      const std::string element = ElementOf(declared);
      lua_createtable(L, static_cast<int>(std::min<size_t>(j.size(), INT32_MAX)), 0);
      // Lua sequences start at 1. A null element still uses up its index, so [5, null, 7] fills
      // keys 1 and 3.
      lua_Integer i = 1;
      for (const auto& e : j) {
        PushJson(L, e, element, depth + 1);
        lua_rawseti(L, -2, i++);
      }
      return;
    }
    case nlohmann::json::value_t::object: {
      // Only a record whose sole key is "$id" is an object reference; with other keys beside it,
      // it is a plain table. An id outside the int range, an unknown one or a destroyed object
      // gives nil.
      if (j.size() == 1 && j.contains("$id") && j["$id"].is_number_integer()) {
        auto id = j["$id"].get<std::int64_t>();
        Object* obj = id >= INT32_MIN && id <= INT32_MAX ? Object::FindByInstanceID(static_cast<int>(id)) : nullptr;
        if (obj && obj->IsAlive())
          PushObjectRef(L, obj);
        else
          lua_pushnil(L);
        return;
      }
      lua_createtable(L, 0, static_cast<int>(std::min<size_t>(j.size(), INT32_MAX)));
      for (const auto& [key, value] : j.items()) {
        lua_pushlstring(L, key.data(), key.size());
        // Record members carry no declared type, so an array in here becomes a plain list whatever
        // its length.
        PushJson(L, value, {}, depth + 1);
        lua_rawset(L, -3);
      }
      return;
    }
  }
  lua_pushnil(L);
}

nlohmann::json ToJson(lua_State* L, int idx, const std::string& declared, int depth) {
  // Made absolute first, since the pushes below would shift a negative index.
  idx = lua_absindex(L, idx);
  if (depth > kMaxDepth) throw ArgError(idx, "value nested too deeply");
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      // A bool field reads nil as false, in line with Lua's truth rule; other types get a JSON
      // null.
      if (declared == "bool") return false;
      return nullptr;
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER:
      if (declared == "string") return std::string(Stack<std::string_view>::Get(L, idx));
      // A Lua integer stays an integer whatever other type is declared, so 5 given to a float
      // field arrives as integer 5.
      if (lua_isinteger(L, idx)) return static_cast<std::int64_t>(lua_tointeger(L, idx));
      // A float given to an integer field is truncated toward zero, as for bound setters.
      if (IsIntegralName(declared)) {
        double d = std::trunc(lua_tonumber(L, idx));
        // 2^63 is about 9.223e18, so this limit keeps the cast below from overflowing; NaN and
        // infinities are refused too. Before that, 2.9 becomes 2 and -2.9 becomes -2.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) throw ArgError(idx, "number out of range");
        return static_cast<std::int64_t>(d);
      }
      return static_cast<double>(lua_tonumber(L, idx));
    case LUA_TSTRING:
      return std::string(Stack<std::string_view>::Get(L, idx));
    case LUA_TUSERDATA: {
      const ClassInfo* objectClass = FindClass(L, typeid(Object));
      if (!objectClass || !ToBox(L, idx)) throw ArgError(idx, "an engine object expected, got " + TypeNameAt(L, idx));
      // The object is required, so a destroyed one raises an ArgError here. No hold is taken
      // because only the id is kept.
      auto* obj = static_cast<Object*>(ToObject(L, idx, *objectClass, true, nullptr));
      return nlohmann::json{{"$id", obj->GetInstanceID()}};
    }
    case LUA_TTABLE: {
      if (!lua_checkstack(L, 4)) throw ArgError(idx, "Lua stack overflow");
      // A table without a sequence is read by component name: {x=1, y=2, z=3} as a Vector3 gives
      // [1, 2, 3], and a missing component is an error. {1, 2, 3} goes on to the array code below
      // and gives the same result.
      if (const auto* names = ComponentsOf(declared); names && lua_rawlen(L, idx) == 0) {
        nlohmann::json arr = nlohmann::json::array();
        for (const char* name : *names) {
          lua_getfield(L, idx, name);
          if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            throw ArgError(idx, declared + " needs a number '" + name + "'");
          }
          arr.push_back(ToJson(L, -1, {}, depth + 1));
          lua_pop(L, 1);
        }
        return arr;
      }
      std::string element = ElementOf(declared);
      lua_Unsigned n = lua_rawlen(L, idx);
      // A sequence is an array; anything with other keys is a record.
      bool onlySequence = true;
      size_t count = 0;
      lua_pushnil(L);
      // Counts all keys to compare with the length: {10, 20, x=1} has 3 keys and length 2, so it
      // is not a plain sequence. Popping only the value leaves the key that lua_next continues
      // from.
      while (lua_next(L, idx) != 0) {
        ++count;
        lua_pop(L, 1);
      }
      if (count != n) onlySequence = false;
      // An empty table is ambiguous and the declared type decides: for "int[]" it becomes an empty
      // array, otherwise an empty record.
      if (onlySequence && (n > 0 || !element.empty())) {
        nlohmann::json arr = nlohmann::json::array();
        for (lua_Unsigned i = 1; i <= n; ++i) {
          lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
          try {
            arr.push_back(ToJson(L, -1, element, depth + 1));
          } catch (const ArgError& e) {
            lua_pop(L, 1);
            throw ArgError(idx, "element " + std::to_string(i) + ": " + e.what());
          }
          lua_pop(L, 1);
        }
        return arr;
      }
      nlohmann::json obj = nlohmann::json::object();
      lua_pushnil(L);
      while (lua_next(L, idx) != 0) {
        // The type is tested before lua_tostring is used, since that call converts a numeric key
        // in place and would confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) {
          lua_pop(L, 2);
          throw ArgError(idx, "a record takes string keys only");
        }
        std::string key = lua_tostring(L, -2);
        try {
          obj[key] = ToJson(L, -1, {}, depth + 1);
        } catch (const ArgError& e) {
          // Key and value both go, as the walk ends here; after a success only the value is
          // popped.
          lua_pop(L, 2);
          throw ArgError(idx, "'" + key + "': " + e.what());
        }
        lua_pop(L, 1);
      }
      return obj;
    }
    default:
      throw ArgError(idx, declared.empty() ? std::string("a plain value expected, got ") + TypeNameAt(L, idx)
                                           : declared + " expected, got " + TypeNameAt(L, idx));
  }
}

}  // namespace

bool FindRegistryField(const ClassInfo* cls, const std::string& key, RegistryField* out) {
  // The nearest class wins, and classes without a registry description are skipped. The result
  // keeps the class where the field was found, because the object's pointer must be converted to
  // that class before the registry may use it. When nothing is found, out is left untouched.
  for (const ClassInfo* c = cls; c; c = c->base) {
    const TypeInfo* type = TypeRegistry::FindByCppType(c->type);
    if (!type) continue;
    // The registry walks the description's own registered bases.
    if (const FieldInfo* f = TypeRegistry::FindField(type->name, key)) {
      *out = RegistryField{c, type, f};
      return true;
    }
  }
  return false;
}

int PushRegistryField(lua_State* L, const RegistryField& f) {
  // Keeps the object alive until the registry has finished reading from it.
  std::shared_ptr<const void> hold;
  void* object = ToObject(L, 1, *f.cls, true, &hold);
  std::string error;
  std::optional<nlohmann::json> value = TypeRegistry::Get(object, f.type->name, f.field->name, &error);
  if (!value) throw LuaError(f.cls->name + "." + f.field->name + ": " + error);
  PushJson(L, *value, f.field->type, 0);
  return 1;
}

void SetRegistryField(lua_State* L, const RegistryField& f, const std::string& key) {
  // Tested first, so a read-only field is reported before the object or the value is looked at.
  if (!f.field->set) throw LuaError("'" + key + "' of " + f.cls->name + " is read-only");
  std::shared_ptr<const void> hold;
  void* object = ToObject(L, 1, *f.cls, true, &hold);
  nlohmann::json value;
  try {
    // The stack has the layout of a __newindex call: object at 1, key at 2, value at 3.
    value = ToJson(L, 3, f.field->type, 0);
  } catch (const ArgError& e) {
    // An argument number means nothing in an assignment, so the error is rethrown with the class
    // and field name instead.
    throw LuaError("bad value for '" + f.cls->name + "." + key + "' (" + e.what() + ")");
  }
  std::string error;
  if (!TypeRegistry::Set(object, f.type->name, f.field->name, value, &error))
    throw LuaError("bad value for '" + f.cls->name + "." + key + "' (" + error + ")");
}

// The same conversion for values that do not come from a registry field; an empty declared type
// turns off the component names.
void PushJsonValue(lua_State* L, const nlohmann::json& value, const std::string& declared) {
  PushJson(L, value, declared, 0);
}

// Unlike SetRegistryField, this lets an ArgError through as it is, so the caller has to handle or
// report it.
nlohmann::json ToJsonValue(lua_State* L, int idx, const std::string& declared) { return ToJson(L, idx, declared, 0); }

}  // namespace engine::lua::detail
