#pragma once
// Conversions between C++ values and the Lua stack, and the references a C++ owner keeps to a
// script function or table. Include "engine/lua/Binding.h" (or LuaState.h) rather than this file:
// the conversion of std::function lives there.
//
//   numbers, bool, enums      Lua numbers and booleans (integers range-checked, floats truncated)
//   std::string(_view), char* Lua strings (bytes, not only text)
//   std::optional<T>          nil or T
//   std::vector<T>            a sequence table
//   T* / T& of a bound class  a reference box: reads as destroyed once the object is gone
//   std::shared_ptr<T>        a box that shares ownership
//   T of a bound class        a box owning a copy
//   LuaFunction, LuaTable     references that keep the value while their owner lives
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/lua/Chunk.h"
#include "engine/lua/LuaCore.h"

namespace engine::lua {

class LuaFunction;
class LuaTable;

// Base of every Stack specialisation that converts a plain value; the primary template instead
// carries a bound class.
struct ValueStack {};

template <class T, class Enable = void>
struct Stack;

template <class T>
concept BoundClass = std::is_class_v<T> && !std::is_base_of_v<ValueStack, Stack<T>>;

namespace detail {

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class T>
concept HasLivenessOf = requires(const T* p) {
  { LivenessOf(p) } -> std::convertible_to<Liveness>;
};
template <class T>
concept SharesFromThis = requires(const T* p) { p->weak_from_this(); };

// The liveness of an object handed to scripts by reference. A class is given one by a
// `LivenessOf(const T*)` found next to it, or by std::enable_shared_from_this; a class with
// neither cannot be handed out by reference, only copied.
template <class T>
Liveness LivenessFor(const T* p) {
  if constexpr (HasLivenessOf<T>) {
    return LivenessOf(p);
  } else if constexpr (SharesFromThis<T>) {
    Liveness l;
    l.token = p->weak_from_this();
    return l;
  } else {
    static_assert(kAlwaysFalse<T>, "a class handed to scripts by reference needs a liveness source");
    return {};
  }
}
template <class T>
constexpr bool HasLiveness = HasLivenessOf<T> || SharesFromThis<T>;

template <class T>
const ClassInfo& ClassForPush(lua_State* L, const T* p, void** ptr, const void** identity) {
  using U = std::remove_cv_t<T>;
  const ClassInfo* cls = FindClass(L, typeid(U));
  *ptr = const_cast<U*>(p);
  *identity = p;
  if constexpr (std::is_polymorphic_v<U>) {
    *identity = dynamic_cast<const void*>(p);
    if (typeid(*p) != typeid(U)) {
      // Scripts see the most derived class that is bound, so its own members are reachable.
      const ClassInfo* dyn = FindClass(L, typeid(*p));
      if (dyn && (!cls || dyn->IsA(cls))) {
        cls = dyn;
        *ptr = const_cast<void*>(*identity);
      }
    }
  }
  if (!cls) throw LuaError(std::string("no script class is bound for ") + typeid(U).name());
  return *cls;
}

// Pushes a reference box for an object owned elsewhere.
template <class T>
void PushObjectRef(lua_State* L, const T* p) {
  if (!p) {
    lua_pushnil(L);
    return;
  }
  void* ptr;
  const void* identity;
  const ClassInfo& cls = ClassForPush(L, p, &ptr, &identity);
  Liveness l = LivenessFor(p);
  if (l.token.expired()) throw LuaError("cannot hand scripts a " + cls.name + " that nothing owns");
  PushReference(L, cls, ptr, identity, std::move(l));
}

template <class T>
T* GetObject(lua_State* L, int idx, bool required, std::shared_ptr<const void>* hold) {
  using U = std::remove_cv_t<T>;
  const ClassInfo& cls = RequireClass(L, typeid(U));
  return static_cast<U*>(ToObject(L, idx, cls, required, hold));
}

inline void CheckType(lua_State* L, int idx, int type, const char* expected) {
  if (lua_type(L, idx) != type)
    throw ArgError(idx, std::string(expected) + " expected, got " + TypeNameAt(L, idx));
}

}  // namespace detail

// Pushes any convertible value.
template <class V>
void Push(lua_State* L, V&& value) {
  Stack<std::decay_t<V>>::Push(L, std::forward<V>(value));
}

// A bound class by value: scripts get a box owning a copy; reading one copies it out.
template <class T, class Enable>
struct Stack {
  static_assert(std::is_class_v<T>, "no conversion to Lua for this type");
  static void Push(lua_State* L, T value) {
    detail::PushOwned(L, detail::RequireClass(L, typeid(T)), std::make_shared<T>(std::move(value)));
  }
  static T Get(lua_State* L, int idx) {
    std::shared_ptr<const void> hold;
    return *detail::GetObject<T>(L, idx, true, &hold);
  }
};

template <>
struct Stack<bool> : ValueStack {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static bool Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return false;
    detail::CheckType(L, idx, LUA_TBOOLEAN, "boolean");
    return lua_toboolean(L, idx) != 0;
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : ValueStack {
  static void Push(lua_State* L, T v) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
      if (v > static_cast<T>(std::numeric_limits<lua_Integer>::max())) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return;
      }
    }
    lua_pushinteger(L, static_cast<lua_Integer>(v));
  }
  static T Get(lua_State* L, int idx) {
    detail::CheckType(L, idx, LUA_TNUMBER, "number");
    if (lua_isinteger(L, idx)) {
      lua_Integer v = lua_tointeger(L, idx);
      if (!std::in_range<T>(v)) throw detail::ArgError(idx, "number out of range");
      return static_cast<T>(v);
    }
    // A float argument to an integer parameter is truncated toward zero, as scripts expect.
    double d = std::trunc(lua_tonumber(L, idx));
    if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<T>::lowest()) ||
        d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
      throw detail::ArgError(idx, "number out of range");
    return static_cast<T>(d);
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> : ValueStack {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T Get(lua_State* L, int idx) {
    detail::CheckType(L, idx, LUA_TNUMBER, "number");
    return static_cast<T>(lua_tonumber(L, idx));
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> : ValueStack {
  using U = std::underlying_type_t<T>;
  static void Push(lua_State* L, T v) { Stack<U>::Push(L, static_cast<U>(v)); }
  static T Get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::Get(L, idx)); }
};

template <>
struct Stack<std::string_view> : ValueStack {
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  // The view lives as long as the Lua value stays on the stack.
  static std::string_view Get(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t != LUA_TSTRING && t != LUA_TNUMBER)
      throw detail::ArgError(idx, "string expected, got " + detail::TypeNameAt(L, idx));
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return {s, len};
  }
};

template <>
struct Stack<std::string> : ValueStack {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Get(lua_State* L, int idx) { return std::string(Stack<std::string_view>::Get(L, idx)); }
};

template <>
struct Stack<const char*> : ValueStack {
  static void Push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
  }
  static const char* Get(lua_State* L, int idx) { return Stack<std::string_view>::Get(L, idx).data(); }
};
template <>
struct Stack<char*> : Stack<const char*> {};

template <>
struct Stack<Chunk> : ValueStack {
  static void Push(lua_State* L, const Chunk& v) { lua_pushlstring(L, v.data(), v.size()); }
  static Chunk Get(lua_State* L, int idx) { return Chunk(std::string(Stack<std::string_view>::Get(L, idx))); }
};

template <>
struct Stack<std::nullptr_t> : ValueStack {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <class T>
struct Stack<std::optional<T>> : ValueStack {
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v)
      Stack<T>::Push(L, *v);
    else
      lua_pushnil(L);
  }
  static void Push(lua_State* L, std::optional<T>&& v) {
    if (v)
      Stack<T>::Push(L, std::move(*v));
    else
      lua_pushnil(L);
  }
  static std::optional<T> Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return Stack<T>::Get(L, idx);
  }
};

template <class T>
struct Stack<std::vector<T>> : ValueStack {
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(std::min<size_t>(v.size(), INT32_MAX)), 0);
    lua_Integer i = 1;
    for (const auto& e : v) {
      Stack<T>::Push(L, e);
      lua_rawseti(L, -2, i++);
    }
  }
  static std::vector<T> Get(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    detail::CheckType(L, idx, LUA_TTABLE, "table");
    std::vector<T> out;
    lua_Unsigned n = lua_rawlen(L, idx);
    out.reserve(static_cast<size_t>(std::min<lua_Unsigned>(n, 1u << 20)));
    for (lua_Unsigned i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
      try {
        out.push_back(Stack<T>::Get(L, -1));
      } catch (const detail::ArgError& e) {
        throw detail::ArgError(idx, "element " + std::to_string(i) + ": " + e.what());
      }
      lua_pop(L, 1);
    }
    return out;
  }
};

// Objects of bound classes by pointer: nil is null. A pointer read here carries no hold; bound
// functions receive theirs through the binding, which keeps the object alive for the call.
template <class T>
struct Stack<T*, std::enable_if_t<BoundClass<std::remove_cv_t<T>>>> : ValueStack {
  static void Push(lua_State* L, const T* p) { detail::PushObjectRef(L, p); }
  static T* Get(lua_State* L, int idx) { return detail::GetObject<T>(L, idx, false, nullptr); }
};

template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<BoundClass<std::remove_cv_t<T>>>> : ValueStack {
  using U = std::remove_cv_t<T>;
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    if (!p) {
      lua_pushnil(L);
      return;
    }
    void* ptr;
    const void* identity;
    const detail::ClassInfo& cls = detail::ClassForPush(L, p.get(), &ptr, &identity);
    Liveness l;
    if constexpr (detail::HasLiveness<U>) l = detail::LivenessFor(p.get());
    detail::PushOwned(L, cls, std::shared_ptr<void>(std::const_pointer_cast<U>(p), ptr), std::move(l));
  }
  static std::shared_ptr<T> Get(lua_State* L, int idx) {
    std::shared_ptr<const void> hold;
    U* p = detail::GetObject<U>(L, idx, false, &hold);
    if (!p) return nullptr;
    return std::shared_ptr<T>(hold, p);
  }
};

// A reference to a Lua value held from C++. The value stays alive while the reference does and is
// released when it goes, so a C++ owner (a behaviour, a loader request) releases what it holds
// when it dies. A reference that outlives its state is inert.
class LuaRef {
 public:
  LuaRef() = default;
  // References the value at idx of L (nil gives an empty reference).
  LuaRef(lua_State* L, int idx);
  LuaRef(const LuaRef& other);
  LuaRef(LuaRef&& other) noexcept;
  LuaRef& operator=(const LuaRef& other);
  LuaRef& operator=(LuaRef&& other) noexcept;
  ~LuaRef();

  // True while it holds a value of a state that is still open.
  bool IsValid() const;
  explicit operator bool() const { return IsValid(); }
  void Reset();
  // Pushes the value (nil when invalid) onto L, a thread of the same state.
  void Push(lua_State* L) const;
  // The thread calls should run on: the innermost bound call's, else the main one; null once
  // the state is gone.
  lua_State* Thread() const;
  // The Lua type of the value (LUA_TNIL when invalid).
  int Type() const;

 protected:
  std::weak_ptr<detail::StateCore> core_;
  int ref_ = LUA_NOREF;
};

class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;
  LuaFunction(lua_State* L, int idx) : LuaRef(L, idx) {}

  // Calls the function. R is void, one convertible type or a std::tuple of them. A Lua error, or
  // a result that does not convert, throws LuaError (with the Lua traceback in Trace()).
  template <class R = void, class... A>
  R Call(A&&... args) const;
  // Calls the function for its effect; an error is written to the engine's error log (message,
  // then the Lua traceback) and false is returned.
  template <class... A>
  bool Invoke(A&&... args) const;
};

class LuaTable : public LuaRef {
 public:
  LuaTable() = default;
  LuaTable(lua_State* L, int idx) : LuaRef(L, idx) {}
  // A new empty table of the state that owns L.
  static LuaTable Create(lua_State* L);

  // Raw access (no metamethods). Get of a missing key gives V's nil form (std::optional,
  // pointer, LuaRef) or throws LuaError for a type that has none.
  template <class V, class K>
  V Get(const K& key) const;
  template <class K, class V>
  void Set(const K& key, V&& value) const;
  lua_Unsigned Length() const;
};

template <>
struct Stack<LuaRef> : ValueStack {
  static void Push(lua_State* L, const LuaRef& r) { r.Push(L); }
  static LuaRef Get(lua_State* L, int idx) { return LuaRef(L, idx); }
};
template <>
struct Stack<LuaFunction> : ValueStack {
  static void Push(lua_State* L, const LuaFunction& r) { r.Push(L); }
  static LuaFunction Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    detail::CheckType(L, idx, LUA_TFUNCTION, "function");
    return LuaFunction(L, idx);
  }
};
template <>
struct Stack<LuaTable> : ValueStack {
  static void Push(lua_State* L, const LuaTable& r) { r.Push(L); }
  static LuaTable Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    detail::CheckType(L, idx, LUA_TTABLE, "table");
    return LuaTable(L, idx);
  }
};

// Declared here, defined in Binding.h: a std::function parameter without it would otherwise be
// taken for a bound class.
template <class R, class... A>
struct Stack<std::function<R(A...)>>;

namespace detail {

// Restores the stack top when a call from C++ ends, however it ends.
struct TopGuard {
  lua_State* L;
  int top;
  explicit TopGuard(lua_State* l) : L(l), top(lua_gettop(l)) {}
  ~TopGuard() { lua_settop(L, top); }
  TopGuard(const TopGuard&) = delete;
  TopGuard& operator=(const TopGuard&) = delete;
};

// Pushes the message handler that appends the traceback; returns its index.
int PushTraceback(lua_State* L);
// Calls the function below the nargs arguments with the handler at handlerIdx; on failure throws
// LuaError with the message and the traceback apart.
void ProtectedCall(lua_State* L, int handlerIdx, int nargs, int nresults);
void LogScriptError(const std::exception& e);

template <class R>
struct Results {
  static constexpr int count = 1;
  static_assert(!std::is_same_v<R, std::string_view> && !std::is_same_v<R, const char*>,
                "a string view of a result would outlive the result");
  static R Get(lua_State* L, int first) { return Stack<std::remove_cvref_t<R>>::Get(L, first); }
};
template <>
struct Results<void> {
  static constexpr int count = 0;
};
template <class... T>
struct Results<std::tuple<T...>> {
  static constexpr int count = sizeof...(T);
  static std::tuple<T...> Get(lua_State* L, int first) {
    return GetAll(L, first, std::index_sequence_for<T...>{});
  }
  template <size_t... I>
  static std::tuple<T...> GetAll(lua_State* L, int first, std::index_sequence<I...>) {
    return std::tuple<T...>{Stack<std::remove_cvref_t<T>>::Get(L, first + static_cast<int>(I))...};
  }
};

}  // namespace detail

template <class R, class... A>
R LuaFunction::Call(A&&... args) const {
  lua_State* L = Thread();
  if (!L || ref_ == LUA_NOREF) throw LuaError("call of a script function that is not there");
  detail::TopGuard guard(L);
  if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 4)) throw LuaError("Lua stack overflow");
  int handler = detail::PushTraceback(L);
  LuaRef::Push(L);
  (lua::Push(L, std::forward<A>(args)), ...);
  detail::ProtectedCall(L, handler, static_cast<int>(sizeof...(A)), detail::Results<R>::count);
  if constexpr (!std::is_void_v<R>) {
    try {
      return detail::Results<R>::Get(L, handler + 1);
    } catch (const detail::ArgError& e) {
      throw LuaError(std::string("bad result from a script function (") + e.what() + ")");
    }
  }
}

template <class... A>
bool LuaFunction::Invoke(A&&... args) const {
  try {
    Call<void>(std::forward<A>(args)...);
    return true;
  } catch (const std::exception& e) {
    detail::LogScriptError(e);
    return false;
  }
}

namespace detail {
template <class V>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class V>
struct NilForm {
  static V Make() {
    if constexpr (std::is_pointer_v<V> || std::is_base_of_v<LuaRef, V>) {
      return V{};
    } else if constexpr (kIsOptional<V>) {
      return V{std::nullopt};
    } else {
      throw LuaError("table has no such key");
    }
  }
};
}  // namespace detail

template <class V, class K>
V LuaTable::Get(const K& key) const {
  lua_State* L = Thread();
  if (!L || ref_ == LUA_NOREF) return detail::NilForm<V>::Make();
  detail::TopGuard guard(L);
  LuaRef::Push(L);
  lua::Push(L, key);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) return detail::NilForm<V>::Make();
  try {
    return Stack<std::remove_cvref_t<V>>::Get(L, -1);
  } catch (const detail::ArgError& e) {
    throw LuaError(std::string("bad table value (") + e.what() + ")");
  }
}

template <class K, class V>
void LuaTable::Set(const K& key, V&& value) const {
  lua_State* L = Thread();
  if (!L || ref_ == LUA_NOREF) throw LuaError("write to a script table that is not there");
  detail::TopGuard guard(L);
  LuaRef::Push(L);
  lua::Push(L, key);
  lua::Push(L, std::forward<V>(value));
  lua_rawset(L, -3);
}

}  // namespace engine::lua
