#pragma once
// The low layer of the script binding: errors, object liveness, the per-state class registry and
// the userdata box that carries a C++ object into Lua.
//
// Lua is built as C here, so a Lua error unwinds with longjmp. No Lua error may therefore cross a
// C++ frame that owns anything: every C function we hand to Lua runs its body inside Guard(),
// which turns C++ exceptions into a Lua error only after the body's objects are gone.
#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine::lua {

class LuaState;

// A failed script call, conversion or binding; what() is the Lua message, Trace() the traceback.
class LuaError : public std::runtime_error {
 public:
  explicit LuaError(const std::string& message, std::string trace = {})
      : std::runtime_error(message), trace_(std::move(trace)) {}
  const std::string& Trace() const { return trace_; }

 private:
  std::string trace_;
};

// How a bound object tells scripts whether it still lives. The token expires when the object is
// freed; `alive`, when set, is asked as well while the token still holds (an engine object that is
// destroyed but not yet freed).
struct Liveness {
  std::weak_ptr<const void> token;
  bool (*alive)(const void* subject) = nullptr;
  const void* subject = nullptr;
};

// An error raised by a script (its message already names the script position).
class ScriptError : public LuaError {
 public:
  using LuaError::LuaError;
};

namespace detail {

struct ClassInfo;

// A wrong argument; the dispatcher adds the function's name.
class ArgError : public LuaError {
 public:
  ArgError(int index, const std::string& message) : LuaError(message), index_(index) {}
  int Index() const { return index_; }

 private:
  int index_;
};

// Shared between a state and the references into it, so a reference that outlives its state
// knows not to touch it.
struct StateCore {
  lua_State* main = nullptr;
  lua_State* current = nullptr;  // the thread of the innermost bound call, if any
  LuaState* owner = nullptr;
  bool closing = false;
  int liveRefs = 0;  // references held from C++
};

// One callable form of a bound name: how many Lua values it takes and the call itself, which reads
// its arguments from the stack, may throw, and returns the number of results it pushed.
struct Overload {
  int minArgs = 0;
  int maxArgs = 0;  // INT32_MAX: any number
  std::function<int(lua_State*)> call;
};

// Every callable form of one name; a call picks the form by its number of arguments.
struct Overloads {
  std::string name;
  std::vector<Overload> forms;
  int Dispatch(lua_State* L) const;
};

struct Property {
  std::shared_ptr<Overloads> get;  // instance: (self); static: ()
  std::shared_ptr<Overloads> set;  // instance: (self, value); static: (value)
};

// A bound class as one state knows it.
struct ClassInfo {
  std::string name;  // as scripts see it, e.g. "GameObject" or "engine.Transform"
  std::type_index type = typeid(void);
  const ClassInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;  // this class's pointer to the base class's pointer
  std::unordered_map<std::string, Property> properties;
  std::unordered_map<std::string, Property> staticProperties;
  std::unordered_map<std::string, std::shared_ptr<Overloads>> methods;
  std::unordered_map<std::string, std::shared_ptr<Overloads>> statics;
  int metatable = LUA_NOREF;   // metatable of this class's boxes (registry reference)
  int methodTable = LUA_NOREF;  // name -> closure of this class's own instance methods
  int classTable = LUA_NOREF;   // the table scripts reach by the class name

  bool IsA(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->base)
      if (c == other) return true;
    return false;
  }
};

// The userdata that carries an object. A reference box points at an object owned elsewhere and
// checks its liveness on every access; an owning box keeps the object alive itself.
struct Box {
  static constexpr uint64_t kMagic = 0x6d6f7276616e6542ull;
  uint64_t magic = kMagic;
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;
  const void* identity = nullptr;  // the complete object's address, the same for every box of it
  std::shared_ptr<void> owned;
  Liveness liveness;
  bool checked = false;

  // A strong hold on the object while it lives, or null once it is gone.
  std::shared_ptr<const void> Lock() const;
};

// Runs the body of a C function handed to Lua: a C++ exception becomes a Lua error raised after
// every object of the body is gone.
int GuardImpl(lua_State* L, int (*body)(lua_State*, void*), void* context);
template <class F>
int Guard(lua_State* L, F&& body) {
  return GuardImpl(
      L, [](lua_State* l, void* ctx) -> int { return (*static_cast<std::remove_reference_t<F>*>(ctx))(l); },
      const_cast<void*>(static_cast<const void*>(&body)));
}

StateCore& CoreOf(lua_State* L);
LuaState& StateOf(lua_State* L);

// Pushes a closure that dispatches to the overload set (which the closure keeps alive).
void PushOverloads(lua_State* L, std::shared_ptr<Overloads> overloads);

// Class registry of the state that owns L.
const ClassInfo* FindClass(lua_State* L, std::type_index type);
const ClassInfo& RequireClass(lua_State* L, std::type_index type);

// The box at idx, or null when the value is not one of ours.
Box* ToBox(lua_State* L, int idx);
// The object at idx as `target`, with a hold that keeps it alive for the call. Nil gives null
// unless required; a wrong type or a destroyed object raises an ArgError.
void* ToObject(lua_State* L, int idx, const ClassInfo& target, bool required, std::shared_ptr<const void>* hold);
// Pushes a reference box for an object owned elsewhere (one box per live object and class).
void PushReference(lua_State* L, const ClassInfo& cls, void* ptr, const void* identity, Liveness liveness);
// Pushes a box that owns the object.
void PushOwned(lua_State* L, const ClassInfo& cls, std::shared_ptr<void> owned, Liveness liveness = {});

std::string TypeNameAt(lua_State* L, int idx);

// Creates the registry entries the binding needs in a new state.
void InitBinding(lua_State* L);

}  // namespace detail
}  // namespace engine::lua

namespace engine {
// Engine objects read as gone once destroyed, even while something still holds their memory.
inline lua::Liveness LivenessOf(const Object* obj) {
  lua::Liveness l;
  l.token = obj->weak_from_this();
  l.alive = [](const void* subject) { return static_cast<const Object*>(subject)->IsAlive(); };
  l.subject = obj;
  return l;
}
}  // namespace engine
