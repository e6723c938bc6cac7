/*
 * Exposes C++ classes, properties and functions to Lua and carries calls, objects and errors
 * between the two. DefineClass builds a class's tables and the Add functions fill in overload
 * sets. A member access runs a metamethod handler under Guard, which searches the class and its
 * bases and lets Overloads::Dispatch make a property call. Objects travel as Box userdata, which
 * ToObject unpacks after a liveness test, while LuaRef holds Lua values for C++ through registry
 * slots. InitBinding has to run before functions or references are pushed, and a base class has to
 * be defined before its derived classes.
 */
#include "engine/lua/Binding.h"

#include <new>
#include <string>

#include "engine/core/Log.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/RegistryFields.h"

namespace engine::lua {
namespace detail {
namespace {

// Registry keys: addresses no script value can have.
const char kClassKey = 0;     // in a box metatable: the ClassInfo
const char kObjectCache = 0;  // identity -> box, weak values
// Name of the metatable on the userdata that hold overload sets; OverloadsGc checks its argument
// against it.
const char* const kOverloadsMeta = "engine.lua.overloads";

// Level 1 is the function that called the running C function, so the message starts with the
// script's file and line when Lua knows them.
void PushErrorWithWhere(lua_State* L, const char* message) {
  luaL_where(L, 1);
  lua_pushstring(L, message);
  lua_concat(L, 2);
}

int OverloadsGc(lua_State* L) {
  auto* holder = static_cast<std::shared_ptr<Overloads>*>(luaL_testudata(L, 1, kOverloadsMeta));
  if (holder) {
    holder->~shared_ptr();
    // Lua may call a finalizer again on a resurrected value; leave a null pointer behind.
    new (holder) std::shared_ptr<Overloads>();
  }
  return 0;
}

// The holder is the closure's own upvalue, so it lives as long as the closure does. It can still
// be empty once OverloadsGc has run, which is why it is tested before use.
int CallOverloads(lua_State* L) {
  auto* holder = static_cast<std::shared_ptr<Overloads>*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Guard(L, [holder](lua_State* l) -> int {
    if (!*holder) throw LuaError("call of a released function");
    return (*holder)->Dispatch(l);
  });
}

// The Box sits in memory owned by Lua, so only its destructor is run here. Clearing magic makes a
// repeated finalizer call, and ToBox, turn the dead box away.
int BoxGc(lua_State* L) {
  auto* box = static_cast<Box*>(lua_touserdata(L, 1));
  if (box && lua_rawlen(L, 1) == sizeof(Box) && box->magic == Box::kMagic) {
    box->~Box();
    box->magic = 0;
  }
  return 0;
}

int BoxToString(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (!box) {
    lua_pushstring(L, "(box)");
    return 1;
  }
  bool alive = box->Lock() != nullptr;
  if (alive)
    lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->identity);
  else
    lua_pushfstring(L, "%s (destroyed)", box->cls->name.c_str());
  return 1;
}

// Compares identity rather than ptr or class, so two boxes showing one object as different classes
// are equal. No liveness test is made, and an operand that is not a box gives false.
int BoxEq(lua_State* L) {
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  lua_pushboolean(L, a && b && a->identity == b->identity);
  return 1;
}

// Pushes the instance method `key` of cls or a base class; false when there is none.
bool PushMethod(lua_State* L, const ClassInfo* cls, int keyIdx) {
  // Starts at the class itself, so a derived method hides one of the same name in a base. Success
  // leaves just the method on the stack and failure leaves the stack as it was. keyIdx must not be
  // relative to the top, because the table pushed first would shift it.
  for (const ClassInfo* c = cls; c; c = c->base) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->methodTable);
    lua_pushvalue(L, keyIdx);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
  }
  return false;
}

// The nearest class that has the name wins. The result points into that class's map, so it holds
// only while the entry stays there.
const Property* FindProperty(const ClassInfo* cls, const std::string& key, bool isStatic) {
  for (const ClassInfo* c = cls; c; c = c->base) {
    const auto& map = isStatic ? c->staticProperties : c->properties;
    auto it = map.find(key);
    if (it != map.end()) return &it->second;
  }
  return nullptr;
}

// Looks for a property, then a method, then a registry field, each including what base classes
// offer where the helper walks them; an unknown name or a key that is not a string reads as nil.
int InstanceIndex(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Guard(L, [cls](lua_State* l) -> int {
    if (lua_type(l, 2) != LUA_TSTRING) {
      lua_pushnil(l);
      return 1;
    }
    std::string key = lua_tostring(l, 2);
    if (const Property* p = FindProperty(cls, key, false)) {
      // Drops the key, so that the getter is dispatched with the object as its single argument.
      lua_settop(l, 1);
      return p->get->Dispatch(l);
    }
    if (PushMethod(l, cls, 2)) return 1;
    RegistryField field;
    if (FindRegistryField(cls, key, &field)) {
      lua_settop(l, 1);
      return PushRegistryField(l, field);
    }
    lua_pushnil(l);
    return 1;
  });
}

// Unlike a class table, an object takes no new fields from scripts: a name that is neither a
// property nor a registry field raises. For a key that is not a string, the message shows the
// key's type instead.
int InstanceNewIndex(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Guard(L, [cls](lua_State* l) -> int {
    std::string key = lua_type(l, 2) == LUA_TSTRING ? lua_tostring(l, 2) : TypeNameAt(l, 2);
    const Property* p = lua_type(l, 2) == LUA_TSTRING ? FindProperty(cls, key, false) : nullptr;
    if (!p) {
      RegistryField field;
      if (lua_type(l, 2) == LUA_TSTRING && FindRegistryField(cls, key, &field)) {
        lua_settop(l, 3);
        SetRegistryField(l, field, key);
        return 0;
      }
      throw LuaError(cls->name + " has no member '" + key + "' to set");
    }
    if (!p->set) throw LuaError("'" + key + "' of " + cls->name + " is read-only");
    // Object, key, value becomes object, value: the two arguments a setter is dispatched with.
    lua_remove(l, 2);
    lua_settop(l, 2);
    p->set->Dispatch(l);
    return 0;
  });
}

// Lua calls this only for keys the class table does not hold itself, so the class's own statics
// and fields added by scripts come before anything found here.
int ClassIndex(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Guard(L, [cls](lua_State* l) -> int {
    if (lua_type(l, 2) != LUA_TSTRING) {
      lua_pushnil(l);
      return 1;
    }
    std::string key = lua_tostring(l, 2);
    if (const Property* p = FindProperty(cls, key, true)) {
      // A static getter is dispatched with no arguments, so the class table and the key both go.
      lua_settop(l, 0);
      return p->get->Dispatch(l);
    }
    // Statics of base classes, then instance methods (Class.Method(obj, ...)).
    for (const ClassInfo* c = cls->base; c; c = c->base) {
      // Raw reads keep the base's own ClassIndex out of it; this loop does the climbing instead.
      lua_rawgeti(l, LUA_REGISTRYINDEX, c->classTable);
      lua_pushvalue(l, 2);
      lua_rawget(l, -2);
      if (!lua_isnil(l, -1)) return 1;
      lua_pop(l, 2);
    }
    if (PushMethod(l, cls, 2)) return 1;
    lua_pushnil(l);
    return 1;
  });
}

// Lua calls this only for keys not yet in the class table; assigning to a field that exists there
// goes straight to the table.
int ClassNewIndex(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Guard(L, [cls](lua_State* l) -> int {
    if (lua_type(l, 2) == LUA_TSTRING) {
      std::string key = lua_tostring(l, 2);
      if (const Property* p = FindProperty(cls, key, true)) {
        if (!p->set) throw LuaError("'" + key + "' of " + cls->name + " is read-only");
        lua_settop(l, 3);
        // Class, key, value loses its first element twice, which leaves the value as the setter's
        // only argument.
        lua_remove(l, 1);
        lua_remove(l, 1);
        p->set->Dispatch(l);
        return 0;
      }
    }
    // Scripts may extend a class table with their own fields.
    lua_settop(l, 3);
    // A raw write, since an ordinary one would call this handler again without end.
    lua_rawset(l, 1);
    return 0;
  });
}

// Makes Class(...) work like Class.New(...). Only the class's own statics are searched, so a
// constructor is not inherited from a base.
int ClassCall(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Guard(L, [cls](lua_State* l) -> int {
    auto it = cls->statics.find("New");
    if (it == cls->statics.end()) throw LuaError(cls->name + " has no constructor");
    // The class table that Lua passes first is removed, or it would count as an argument when a
    // form is picked.
    lua_remove(l, 1);
    return it->second->Dispatch(l);
  });
}

// Stores the value on top of the stack under a dotted global name, creating the tables between.
void SetPath(lua_State* L, std::string_view name) {
  // For "a.b.C" the loop finds or creates a in the globals, then b in a, and stores the value
  // there as C. The value is popped on success and on the errors raised here.
  int value = lua_gettop(L);
  lua_pushglobaltable(L);
  size_t start = 0;
  while (true) {
    size_t dot = name.find('.', start);
    std::string part(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    // Catches an empty name as well as doubled, leading and trailing dots, such as "a..b" or "a.".
    if (part.empty()) {
      lua_settop(L, value - 1);
      throw LuaError("bad script name '" + std::string(name) + "'");
    }
    if (dot == std::string_view::npos) {
      lua_pushstring(L, part.c_str());
      lua_pushvalue(L, value);
      lua_rawset(L, -3);
      break;
    }
    lua_pushstring(L, part.c_str());
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushstring(L, part.c_str());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    } else if (!lua_istable(L, -1)) {
      lua_settop(L, value - 1);
      throw LuaError("'" + part + "' of '" + std::string(name) + "' is not a table");
    }
    // Drops the parent, so the table just found or created is the one the next part is looked up
    // in.
    lua_remove(L, -2);
    start = dot + 1;
  }
  lua_settop(L, value - 1);
}

// The handler gets cls back as a bare pointer in upvalue 1, so the ClassInfo must keep its address
// and outlive the closure.
void SetField(lua_State* L, const char* key, lua_CFunction fn, const ClassInfo* cls) {
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, key);
}

Box* NewBox(lua_State* L, const ClassInfo& cls) {
  void* mem = lua_newuserdatauv(L, sizeof(Box), 0);
  // The Box is constructed before the metatable is attached, because from then on the collector
  // may run BoxGc on it.
  Box* box = new (mem) Box();
  box->cls = &cls;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_setmetatable(L, -2);
  return box;
}

// Compares ownership rather than addresses, which still works after both pointers have expired.
// Two empty pointers count as the same owner.
bool SameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// Runs C++ code called from Lua and turns its exceptions into Lua errors, since an exception must
// not travel through Lua's C frames.
int GuardImpl(lua_State* L, int (*body)(lua_State*, void*), void* context) {
  int results = 0;
  bool failed = false;
  {
    StateCore& core = CoreOf(L);
    lua_State* previous = core.current;
    // LuaRef pushes and releases through this thread, so inside a coroutine it must name the
    // coroutine. The previous one is put back below because calls can nest.
    core.current = L;
    try {
      results = body(L, context);
    } catch (const ScriptError& e) {
      // A ScriptError is passed on with its own text; the other cases get the script position put
      // in front.
      lua_pushstring(L, e.what());
      failed = true;
    } catch (const std::exception& e) {
      PushErrorWithWhere(L, e.what());
      failed = true;
    } catch (...) {
      PushErrorWithWhere(L, "unknown C++ exception");
      failed = true;
    }
    core.current = previous;
  }
  // Every C++ object of the body is gone here, so the longjmp of lua_error skips nothing.
  if (failed) return lua_error(L);
  return results;
}

StateCore& CoreOf(lua_State* L) { return LuaState::From(L).core(); }
LuaState& StateOf(lua_State* L) { return LuaState::From(L); }

// Picks a form by argument count alone, never by type: first one whose maximum equals the count,
// then one whose range includes it, with the earlier registration winning. Given forms taking 1 to
// 3 and exactly 2 arguments, a call with 2 picks the second and a call with 1 the first. For a
// method, the object counts as an argument.
int Overloads::Dispatch(lua_State* L) const {
  int n = lua_gettop(L);
  const Overload* pick = nullptr;
  for (const auto& f : forms) {
    if (f.maxArgs == n) {
      pick = &f;
      break;
    }
  }
  if (!pick) {
    for (const auto& f : forms) {
      if (n >= f.minArgs && n <= f.maxArgs) {
        pick = &f;
        break;
      }
    }
  }
  if (!pick) throw LuaError("no form of '" + name + "' takes " + std::to_string(n) + " argument(s)");
  try {
    return pick->call(L);
  } catch (const ArgError& e) {
    throw LuaError("bad argument #" + std::to_string(e.Index()) + " to '" + name + "' (" + e.what() + ")");
  } catch (const ScriptError&) {
    // Passed on as it is, so the function's name is not put in front of a script's own error.
    throw;
  } catch (const std::exception& e) {
    throw LuaError(name + ": " + e.what());
  }
}

// The closure shares the set instead of copying it, so forms added later are seen by functions
// already pushed. The shared_ptr is constructed before its metatable, and thus its finalizer, is
// attached.
void PushOverloads(lua_State* L, std::shared_ptr<Overloads> overloads) {
  void* mem = lua_newuserdatauv(L, sizeof(std::shared_ptr<Overloads>), 0);
  new (mem) std::shared_ptr<Overloads>(std::move(overloads));
  luaL_setmetatable(L, kOverloadsMeta);
  lua_pushcclosure(L, CallOverloads, 1);
}

void InitBinding(lua_State* L) {
  lua_newtable(L);
  lua_newtable(L);
  // Weak values let the collector free a box that only the cache still mentions.
  lua_pushstring(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kObjectCache);

  luaL_newmetatable(L, kOverloadsMeta);
  lua_pushcfunction(L, OverloadsGc);
  lua_setfield(L, -2, "__gc");
  // With this field set, getmetatable returns false to scripts instead of the real table.
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
}

const ClassInfo* FindClass(lua_State* L, std::type_index type) {
  auto& byType = StateOf(L).classes().byType;
  auto it = byType.find(type);
  return it == byType.end() ? nullptr : it->second.get();
}

const ClassInfo& RequireClass(lua_State* L, std::type_index type) {
  const ClassInfo* cls = FindClass(L, type);
  if (!cls) throw LuaError(std::string("no script class is bound for ") + type.name());
  return *cls;
}

std::string TypeNameAt(lua_State* L, int idx) {
  if (Box* box = ToBox(L, idx)) return box->cls->name;
  return luaL_typename(L, idx);
}

// Returns a strong pointer that keeps the object for as long as the caller holds it, or null when
// it is gone. An owning box uses its own pointer and a checked one its token; a box with neither
// counts as gone.
std::shared_ptr<const void> Box::Lock() const {
  std::shared_ptr<const void> strong;
  if (owned)
    strong = owned;
  else if (checked)
    strong = liveness.token.lock();
  if (!strong) return nullptr;
  // The extra test covers objects that still exist in memory but count as destroyed; it runs while
  // strong keeps them there.
  if (liveness.alive && !liveness.alive(liveness.subject)) return nullptr;
  return strong;
}

// The memory is read as a Box only after the size, the class key in the metatable and the class's
// membership in this state have matched, so userdata from other libraries give null.
Box* ToBox(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(Box)) return nullptr;
  if (!lua_getmetatable(L, idx)) return nullptr;
  lua_rawgetp(L, -1, &kClassKey);
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
  // Both values are popped before idx is used again, so callers may pass an index relative to the
  // top.
  lua_pop(L, 2);
  if (!cls || !StateOf(L).classes().all.count(cls)) return nullptr;
  auto* box = static_cast<Box*>(lua_touserdata(L, idx));
  if (box->magic != Box::kMagic || box->cls != cls) return nullptr;
  return box;
}

// Nil, or a missing argument, gives null unless it is required. Without hold, the strong reference
// ends on return, so the caller must know by other means that the object stays alive.
void* ToObject(lua_State* L, int idx, const ClassInfo& target, bool required, std::shared_ptr<const void>* hold) {
  if (lua_isnoneornil(L, idx)) {
    if (required) throw ArgError(idx, target.name + " expected, got nil");
    return nullptr;
  }
  Box* box = ToBox(L, idx);
  if (!box) throw ArgError(idx, target.name + " expected, got " + TypeNameAt(L, idx));
  auto strong = box->Lock();
  if (!strong) throw ArgError(idx, "the " + box->cls->name + " has been destroyed");
  void* p = box->ptr;
  const ClassInfo* c = box->cls;
  while (c && c != &target) {
    // A base part may lie at another address than the whole object, so the pointer is converted at
    // each step. Going from C over B to A applies C's conversion and then B's.
    if (c->toBase) p = c->toBase(p);
    c = c->base;
  }
  if (!c) throw ArgError(idx, target.name + " expected, got " + box->cls->name);
  if (hold) *hold = std::move(strong);
  return p;
}

// Pushes a box that does not own its object, reusing the cached one when it fits.
void PushReference(lua_State* L, const ClassInfo& cls, void* ptr, const void* identity, Liveness liveness) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectCache);
  lua_rawgetp(L, -1, identity);
  if (Box* old = ToBox(L, -1)) {
    // The same object seen as the same or a more derived class: scripts get the same value, so
    // it works as a table key and compares equal. A freed object's address may be reused by a
    // new one, hence the owner test.
    if (!old->owned && old->checked && SameOwner(old->liveness.token, liveness.token) && old->cls->IsA(&cls) &&
        old->Lock()) {
      lua_remove(L, -2);
      return;
    }
  }
  // Here the cached value is absent or unfit. If an object was first pushed as its base class and
  // now comes as a derived one, the old box is too general, and the new one takes its place in the
  // cache.
  lua_pop(L, 1);
  Box* box = NewBox(L, cls);
  box->ptr = ptr;
  box->identity = identity;
  box->liveness = std::move(liveness);
  box->checked = true;
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, identity);
  lua_remove(L, -2);
}

// These boxes bypass the cache, so pushing one object twice gives two values that compare equal
// but are different table keys.
void PushOwned(lua_State* L, const ClassInfo& cls, std::shared_ptr<void> owned, Liveness liveness) {
  Box* box = NewBox(L, cls);
  // The raw pointers are read before the move below empties owned.
  box->ptr = owned.get();
  box->identity = owned.get();
  box->owned = std::move(owned);
  box->liveness = std::move(liveness);
}

// Binding a type again returns the existing class, provided that a base, if one is given, is the
// same as before. typeid(void) stands for no base.
ClassInfo& DefineClass(lua_State* L, std::string_view name, std::type_index type, std::type_index base,
                       void* (*toBase)(void*)) {
  auto& classes = StateOf(L).classes();
  const ClassInfo* baseInfo = nullptr;
  if (base != typeid(void)) {
    baseInfo = FindClass(L, base);
    if (!baseInfo) throw LuaError("bind the base class of " + std::string(name) + " first");
  }
  auto it = classes.byType.find(type);
  if (it != classes.byType.end()) {
    ClassInfo& existing = *it->second;
    if (base != typeid(void) && existing.base != baseInfo)
      throw LuaError(std::string(name) + " is bound already with another base class");
    return existing;
  }

  auto info = std::make_unique<ClassInfo>();
  info->name = std::string(name);
  info->type = type;
  info->base = baseInfo;
  info->toBase = toBase;
  // The ClassInfo stays at this heap address when the unique_ptr moves into byType, so the
  // closures below can keep the plain pointer.
  const ClassInfo* raw = info.get();

  lua_newtable(L);
  info->methodTable = luaL_ref(L, LUA_REGISTRYINDEX);

  lua_newtable(L);
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(raw));
  // This entry is how ToBox recognizes the metatable; the key is an address inside this program,
  // which scripts cannot produce.
  lua_rawsetp(L, -2, &kClassKey);
  lua_pushstring(L, info->name.c_str());
  lua_setfield(L, -2, "__name");
  SetField(L, "__index", InstanceIndex, raw);
  SetField(L, "__newindex", InstanceNewIndex, raw);
  lua_pushcfunction(L, BoxGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, BoxToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushcfunction(L, BoxEq);
  lua_setfield(L, -2, "__eq");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");  // scripts cannot read or replace it
  info->metatable = luaL_ref(L, LUA_REGISTRYINDEX);

  lua_newtable(L);  // the class table
  lua_newtable(L);  // its metatable
  SetField(L, "__index", ClassIndex, raw);
  SetField(L, "__newindex", ClassNewIndex, raw);
  SetField(L, "__call", ClassCall, raw);
  lua_setmetatable(L, -2);
  // luaL_ref pops the copy for the registry, and SetPath pops the original for the script name.
  lua_pushvalue(L, -1);
  info->classTable = luaL_ref(L, LUA_REGISTRYINDEX);
  SetPath(L, name);

  // ToBox refuses classes missing from this set, so objects of the class are usable only from here
  // on.
  classes.all.insert(raw);
  ClassInfo& ref = *info;
  classes.byType.emplace(type, std::move(info));
  return ref;
}

// Methods and statics are overload sets stored in a table of the class (the method table for
// instance calls, the class table for statics); a new name installs its set once.
void AddOverload(lua_State* L, ClassInfo& cls, std::unordered_map<std::string, std::shared_ptr<Overloads>>& sets,
                 int table, const char* separator, std::string_view name, Overload form) {
  // Two calls for "Move" on a class Foo install one function named "Foo:Move" with two forms; the
  // second call only appends, as the Lua function shares the set.
  auto& slot = sets[std::string(name)];
  if (!slot) {
    slot = std::make_shared<Overloads>();
    slot->name = cls.name + separator + std::string(name);
    lua_rawgeti(L, LUA_REGISTRYINDEX, table);
    lua_pushlstring(L, name.data(), name.size());
    PushOverloads(L, slot);
    // A raw write, so that installing a static does not go through ClassNewIndex.
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  slot->forms.push_back(std::move(form));
}

void AddMethod(lua_State* L, ClassInfo& cls, std::string_view name, Overload form) {
  AddOverload(L, cls, cls.methods, cls.methodTable, ":", name, std::move(form));
}

void AddStatic(lua_State* L, ClassInfo& cls, std::string_view name, Overload form) {
  AddOverload(L, cls, cls.statics, cls.classTable, ".", name, std::move(form));
}

// Nothing is written to Lua, as the handlers look properties up in these maps on each access.
// Adding a name again replaces the whole property, and without a setter it is read-only.
void AddProperty(ClassInfo& cls, std::string_view name, Overload get, std::optional<Overload> set, bool isStatic) {
  std::string full = cls.name + "." + std::string(name);
  Property p;
  p.get = std::make_shared<Overloads>();
  p.get->name = full;
  p.get->forms.push_back(std::move(get));
  if (set) {
    p.set = std::make_shared<Overloads>();
    p.set->name = full;
    p.set->forms.push_back(std::move(*set));
  }
  (isStatic ? cls.staticProperties : cls.properties)[std::string(name)] = std::move(p);
}

void AddFunction(lua_State* L, std::string_view name, Overload form) {
  auto& slot = StateOf(L).classes().functions[std::string(name)];
  if (!slot) {
    auto set = std::make_shared<Overloads>();
    set->name = std::string(name);
    PushOverloads(L, set);
    SetPath(L, name);
    // Filled only after SetPath has returned, so if the name is refused, a later call tries to
    // install the function again.
    slot = std::move(set);
  }
  slot->forms.push_back(std::move(form));
}

void StoreGlobal(lua_State* L, std::string_view name) { SetPath(L, name); }

// Pushes the message handler and returns its index for ProtectedCall. It has to be pushed before
// the function and its arguments, which lua_pcall expects on top.
int PushTraceback(lua_State* L) {
  lua_pushcfunction(L, [](lua_State* l) -> int {
    // {message, traceback}: kept apart so the log can show them as its message and trace.
    if (!lua_isstring(l, 1)) luaL_tolstring(l, 1, nullptr);
    else lua_pushvalue(l, 1);
    lua_createtable(l, 2, 0);
    // Moves the new table below the message, so that the next line can pop the message into slot
    // 1.
    lua_insert(l, -2);
    lua_rawseti(l, -2, 1);
    luaL_traceback(l, l, nullptr, 1);
    lua_rawseti(l, -2, 2);
    return 1;
  });
  return lua_gettop(L);
}

// Expects the function and its arguments on top of the stack. An error is popped and thrown as
// ScriptError; the handler stays on the stack in either case, for the caller to remove.
void ProtectedCall(lua_State* L, int handlerIdx, int nargs, int nresults) {
  int status = lua_pcall(L, nargs, nresults, handlerIdx);
  if (status == LUA_OK) return;
  std::string message = "(error object is not a string)";
  std::string trace;
  // The handler's table is the usual form. Lua skips the handler when memory runs out, for
  // instance, and then leaves a plain string, taken in the other branch.
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, 1);
    // The text is copied before the pop, after which Lua may free it.
    if (const char* m = lua_tostring(L, -1)) message = m;
    lua_pop(L, 1);
    lua_rawgeti(L, -1, 2);
    if (const char* t = lua_tostring(L, -1)) trace = t;
    lua_pop(L, 1);
  } else if (const char* m = lua_tostring(L, -1)) {
    message = m;
  }
  lua_pop(L, 1);
  throw ScriptError(message, trace);
}

void LogScriptError(const std::exception& e) {
  if (auto* le = dynamic_cast<const LuaError*>(&e))
    Log::Write(LogType::Error, le->what(), le->Trace());
  else
    Log::Error(e.what());
}

}  // namespace detail

// Accepts a name, taken as it is without looking it up, or a class table, found by comparing it
// with the table of each bound class.
TypeArg Stack<TypeArg>::Get(lua_State* L, int idx) {
  idx = lua_absindex(L, idx);
  if (lua_type(L, idx) == LUA_TSTRING) return TypeArg{Stack<std::string>::Get(L, idx)};
  if (lua_type(L, idx) == LUA_TTABLE) {
    for (const detail::ClassInfo* cls : LuaState::From(L).classes().all) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTable);
      bool same = lua_rawequal(L, -1, idx) != 0;
      lua_pop(L, 1);
      if (same) {
        size_t dot = cls->name.rfind('.');
        // Only the part after the last dot is kept: "A.B.Door" gives "Door".
        return TypeArg{dot == std::string::npos ? cls->name : cls->name.substr(dot + 1)};
      }
    }
  }
  throw detail::ArgError(idx, "class or class name expected, got " + detail::TypeNameAt(L, idx));
}

// ---- references

LuaRef::LuaRef(lua_State* L, int idx) {
  // Nil makes an empty reference, which takes no registry slot and is not counted in liveRefs.
  if (lua_isnoneornil(L, idx)) return;
  LuaState& state = LuaState::From(L);
  // luaL_ref pops what it stores, so a copy is pushed and the caller's stack stays as it was.
  lua_pushvalue(L, idx);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  core_ = state.sharedCore();
  ++state.core().liveRefs;
}

LuaRef::LuaRef(const LuaRef& other) {
  // A copy gets a registry slot of its own, so each reference can release its slot independently.
  // Copying an empty reference, or one whose state is gone, gives an empty one.
  if (lua_State* L = other.Thread(); L && other.ref_ != LUA_NOREF) {
    other.Push(L);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    core_ = other.core_;
    ++detail::CoreOf(L).liveRefs;
  }
}

// Takes over the slot without calling Lua, so liveRefs stays the same and nothing can throw.
LuaRef::LuaRef(LuaRef&& other) noexcept
    : core_(std::move(other.core_)), ref_(std::exchange(other.ref_, LUA_NOREF)) {}

LuaRef& LuaRef::operator=(const LuaRef& other) {
  if (this != &other) {
    // The new slot is taken before the move releases the old one.
    LuaRef copy(other);
    *this = std::move(copy);
  }
  return *this;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
  if (this != &other) {
    Reset();
    core_ = std::move(other.core_);
    ref_ = std::exchange(other.ref_, LUA_NOREF);
  }
  return *this;
}

LuaRef::~LuaRef() { Reset(); }

// Clears ref_ whether or not the state still exists, so a second call, or the destructor after it,
// finds nothing to release.
void LuaRef::Reset() {
  if (ref_ != LUA_NOREF) {
    auto core = core_.lock();
    // A state being closed frees everything itself; its registry must not be touched then.
    if (core && !core->closing && core->main) {
      luaL_unref(core->current ? core->current : core->main, LUA_REGISTRYINDEX, ref_);
      --core->liveRefs;
    }
  }
  ref_ = LUA_NOREF;
  core_.reset();
}

bool LuaRef::IsValid() const {
  if (ref_ == LUA_NOREF) return false;
  auto core = core_.lock();
  return core && !core->closing && core->main;
}

// Prefers the thread now running C++ code, so that values are pushed on the stack in use; null
// means that the state is closed or closing.
lua_State* LuaRef::Thread() const {
  auto core = core_.lock();
  if (!core || core->closing || !core->main) return nullptr;
  return core->current ? core->current : core->main;
}

// Pushes exactly one value, nil for a dead reference. L must belong to the state the reference
// came from, since the slot number means nothing in another registry.
void LuaRef::Push(lua_State* L) const {
  if (IsValid())
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  else
    lua_pushnil(L);
}

int LuaRef::Type() const {
  lua_State* L = Thread();
  if (!L || ref_ == LUA_NOREF) return LUA_TNIL;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  int t = lua_type(L, -1);
  lua_pop(L, 1);
  return t;
}

LuaTable LuaTable::Create(lua_State* L) {
  lua_newtable(L);
  // The reference takes its own copy, so the pop below leaves the stack as it was found.
  LuaTable t(L, -1);
  lua_pop(L, 1);
  return t;
}

lua_Unsigned LuaTable::Length() const {
  lua_State* L = Thread();
  if (!L || ref_ == LUA_NOREF) return 0;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  // The raw length ignores a __len metamethod, and for a table with holes it may be any index
  // followed by nil.
  lua_Unsigned n = lua_rawlen(L, -1);
  lua_pop(L, 1);
  return n;
}

}  // namespace engine::lua
