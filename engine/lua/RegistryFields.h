#pragma once
// The fields a bound class's type-registry description holds, reached by scripts as properties
// of its objects. The binding looks here after a class's own properties and methods, so a
// `*_lua.cpp` binds only what the registry does not describe.
//
// Values cross as the registry's JSON forms: numbers, booleans, strings, arrays as sequence
// tables, records as tables with named keys, the engine's value types (vectors, quaternions,
// colours, rects) as tables of their components (x, y, z, w / r, g, b, a / x, y, width, height),
// and object references ({"$id": n}) as the objects themselves (boxes of their most derived
// bound class).
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaCore.h"

namespace engine::lua::detail {

struct RegistryField {
  const ClassInfo* cls = nullptr;  // the bound class whose registered description holds it
  const TypeInfo* type = nullptr;
  const FieldInfo* field = nullptr;
};

// The registered field `key` of cls or a bound base class (most derived first); false when
// none of them is registered with such a field.
bool FindRegistryField(const ClassInfo* cls, const std::string& key, RegistryField* out);

// obj.key for the box at index 1: pushes the field's value and returns 1.
int PushRegistryField(lua_State* L, const RegistryField& f);
// obj.key = value with the box at 1 and the value at 3. A read-only field, or a value that does
// not fit, raises a Lua error and leaves the field unchanged.
void SetRegistryField(lua_State* L, const RegistryField& f, const std::string& key);

// The conversions, for other users of the registry's JSON forms.
// Value types (vectors, quaternions, colours, rects) are tables with their component names.
void PushJsonValue(lua_State* L, const nlohmann::json& value, const std::string& declared);
// `declared` is the field's declared type name; it settles what a value means where the script
// form alone does not ("int" truncates a float, "string" takes a number, "x[]" makes an empty
// table an empty array).
nlohmann::json ToJsonValue(lua_State* L, int idx, const std::string& declared);

}  // namespace engine::lua::detail
