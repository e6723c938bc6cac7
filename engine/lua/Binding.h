#pragma once
// Binding C++ functions and classes for scripts.
//
// A bound function is any function pointer, lambda or std::function. Its parameters are read from
// the Lua arguments in order, except:
//   lua_State*              the calling thread; takes no argument, allows extra arguments
//   Out<T>&, or U& where U  output parameters: take no argument; their values are returned
//     is not a bound class  to the script after the function's own result, in order
//   std::optional<T>        may be left out at the end of the call
// An instance method is a function whose first parameter is the object (T&, const T&, T*), or a
// member function pointer. The object is checked on every call: a destroyed object, nil where an
// object is needed, or a value of another class raises a Lua error naming the argument.
//
// Several functions bound under one name are overloads, chosen by the number of arguments.
//
// A class registered in the type registry (engine/core/TypeRegistry.h) needs no properties for
// its fields: scripts read and write them from its registry description (RegistryFields.h).
// Bind only what the registry does not hold: methods, statics, constructors, script-only names.
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/lua/Stack.h"

namespace engine::lua {

// An output parameter: not read from the script, handed back to it as an extra result.
template <class T>
struct Out {
  T value{};
  T& operator*() { return value; }
  T* operator->() { return &value; }
  Out& operator=(T v) {
    value = std::move(v);
    return *this;
  }
};

// A function that works on the Lua stack itself: it reads its arguments, pushes its results and
// returns their number. Exceptions still become Lua errors.
struct Raw {
  std::function<int(lua_State*)> fn;
};

namespace detail {

template <class T>
inline constexpr bool kIsOut = false;
template <class T>
inline constexpr bool kIsOut<Out<T>> = true;
template <class T>
inline constexpr bool kIsTuple = false;
template <class... T>
inline constexpr bool kIsTuple<std::tuple<T...>> = true;

enum class ArgKind { State, Out, ObjectRef, ObjectPtr, Value };

template <class P>
constexpr ArgKind KindOf() {
  using D = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<D, lua_State*>) {
    return ArgKind::State;
  } else if constexpr (kIsOut<D>) {
    static_assert(std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>,
                  "take an Out<T> parameter by reference");
    return ArgKind::Out;
  } else if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                       !BoundClass<D>) {
    return ArgKind::Out;
  } else if constexpr (std::is_reference_v<P> && BoundClass<D>) {
    return ArgKind::ObjectRef;
  } else if constexpr (std::is_pointer_v<D> && BoundClass<std::remove_cv_t<std::remove_pointer_t<D>>>) {
    return ArgKind::ObjectPtr;
  } else {
    return ArgKind::Value;
  }
}

template <class P, ArgKind K = KindOf<P>()>
struct ArgHolder;

template <class P>
struct ArgHolder<P, ArgKind::State> {
  static constexpr int consumes = 0;
  static constexpr bool optional = false;
  lua_State* L;
  ArgHolder(lua_State* l, int) : L(l) {}
  lua_State* Get() { return L; }
  int PushOut(lua_State*) { return 0; }
};

template <class P>
struct ArgHolder<P, ArgKind::Out> {
  using D = std::remove_cvref_t<P>;
  static constexpr int consumes = 0;
  static constexpr bool optional = false;
  D value{};
  ArgHolder(lua_State*, int) {}
  D& Get() { return value; }
  int PushOut(lua_State* L) {
    if constexpr (kIsOut<D>)
      lua::Push(L, std::move(value.value));
    else
      lua::Push(L, std::move(value));
    return 1;
  }
};

template <class P>
struct ArgHolder<P, ArgKind::ObjectRef> {
  using D = std::remove_cvref_t<P>;
  static constexpr int consumes = 1;
  static constexpr bool optional = false;
  std::shared_ptr<const void> hold;  // keeps the object alive for the call
  D* ptr;
  ArgHolder(lua_State* L, int idx) : ptr(GetObject<D>(L, idx, true, &hold)) {}
  P Get() {
    if constexpr (std::is_rvalue_reference_v<P>)
      return std::move(*ptr);
    else
      return *ptr;
  }
  int PushOut(lua_State*) { return 0; }
};

template <class P>
struct ArgHolder<P, ArgKind::ObjectPtr> {
  using T = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<P>>>;
  static constexpr int consumes = 1;
  static constexpr bool optional = false;
  std::shared_ptr<const void> hold;
  T* ptr;
  ArgHolder(lua_State* L, int idx) : ptr(GetObject<T>(L, idx, false, &hold)) {}
  T* Get() { return ptr; }
  int PushOut(lua_State*) { return 0; }
};

template <class P>
struct ArgHolder<P, ArgKind::Value> {
  using D = std::remove_cvref_t<P>;
  static constexpr int consumes = 1;
  static constexpr bool optional = kIsOptional<D>;
  D value;
  ArgHolder(lua_State* L, int idx) : value(Stack<D>::Get(L, idx)) {}
  decltype(auto) Get() {
    if constexpr (std::is_lvalue_reference_v<P>)
      return static_cast<P>(value);
    else
      return std::move(value);
  }
  int PushOut(lua_State*) { return 0; }
};

template <class R, class V>
int PushResult(lua_State* L, V&& v) {
  using D = std::remove_cvref_t<R>;
  if constexpr (kIsTuple<D>) {
    std::apply([L](auto&&... e) { (lua::Push(L, std::forward<decltype(e)>(e)), ...); }, std::forward<V>(v));
    return static_cast<int>(std::tuple_size_v<D>);
  } else if constexpr (std::is_reference_v<R> && BoundClass<D>) {
    // A reference to an object with a lifetime of its own is handed out as a reference; anything
    // else is copied.
    if constexpr (HasLiveness<D>)
      PushObjectRef(L, &v);
    else
      lua::Push(L, D(v));
    return 1;
  } else {
    lua::Push(L, std::forward<V>(v));
    return 1;
  }
}

template <class R, class... A>
struct Invoker {
  static constexpr int N = static_cast<int>(sizeof...(A));
  static constexpr std::array<int, sizeof...(A)> kConsumes{ArgHolder<A>::consumes...};
  static constexpr std::array<bool, sizeof...(A)> kOptional{ArgHolder<A>::optional...};
  static constexpr bool kVariadic = ((KindOf<A>() == ArgKind::State) || ... || false);

  // The Lua index of each parameter's argument.
  static constexpr std::array<int, sizeof...(A)> Indices() {
    std::array<int, sizeof...(A)> idx{};
    int next = 1;
    for (int i = 0; i < N; ++i) {
      idx[i] = next;
      next += kConsumes[i];
    }
    return idx;
  }
  static constexpr int MaxArgs() {
    int n = 0;
    for (int i = 0; i < N; ++i) n += kConsumes[i];
    return n;
  }
  // Arguments up to the last one that may not be left out.
  static constexpr int MinArgs() {
    int n = 0, min = 0;
    for (int i = 0; i < N; ++i) {
      n += kConsumes[i];
      if (kConsumes[i] && !kOptional[i]) min = n;
    }
    return min;
  }

  template <class F>
  static int Call(lua_State* L, F& f) {
    return CallImpl(L, f, std::index_sequence_for<A...>{});
  }
  template <class F, size_t... I>
  static int CallImpl(lua_State* L, F& f, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto idx = Indices();
    // Braces: the arguments are read left to right, so the first wrong one is reported.
    std::tuple<ArgHolder<A>...> holders{ArgHolder<A>(L, idx[I])...};
    int n = 0;
    if constexpr (std::is_void_v<R>) {
      std::invoke(f, std::get<I>(holders).Get()...);
    } else {
      decltype(auto) result = std::invoke(f, std::get<I>(holders).Get()...);
      n = PushResult<R>(L, static_cast<decltype(result)&&>(result));
    }
    ((n += std::get<I>(holders).PushOut(L)), ...);
    return n;
  }
};

// Signatures of callables.
template <class F>
struct Sig : Sig<decltype(&F::operator())> {};
template <class R, class... A>
struct Sig<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Sig<R (*)(A...) noexcept> : Sig<R (*)(A...)> {};
template <class C, class R, class... A>
struct Sig<R (C::*)(A...)> : Sig<R (*)(A...)> {};
template <class C, class R, class... A>
struct Sig<R (C::*)(A...) const> : Sig<R (*)(A...)> {};
template <class C, class R, class... A>
struct Sig<R (C::*)(A...) noexcept> : Sig<R (*)(A...)> {};
template <class C, class R, class... A>
struct Sig<R (C::*)(A...) const noexcept> : Sig<R (*)(A...)> {};

template <class R, class F, class... A>
Overload MakeOverloadFrom(F f, std::tuple<A...>*) {
  using I = Invoker<R, A...>;
  Overload o;
  o.minArgs = I::MinArgs();
  o.maxArgs = I::kVariadic ? INT32_MAX : I::MaxArgs();
  o.call = [f = std::move(f)](lua_State* L) mutable -> int { return I::Call(L, f); };
  return o;
}

template <class F>
Overload MakeOverload(F f) {
  if constexpr (std::is_same_v<F, Raw>) {
    Overload o;
    o.minArgs = 0;
    o.maxArgs = INT32_MAX;
    o.call = std::move(f.fn);
    return o;
  } else {
    using S = Sig<std::decay_t<F>>;
    return MakeOverloadFrom<typename S::Ret>(std::move(f), static_cast<typename S::Args*>(nullptr));
  }
}

// Member function pointers become functions of the object.
template <class T, class C, class R, class... A>
auto BindMember(R (C::*f)(A...)) {
  static_assert(std::is_base_of_v<C, T>);
  return [f](T& self, A... a) -> R { return (self.*f)(std::forward<A>(a)...); };
}
template <class T, class C, class R, class... A>
auto BindMember(R (C::*f)(A...) const) {
  static_assert(std::is_base_of_v<C, T>);
  return [f](T& self, A... a) -> R { return (self.*f)(std::forward<A>(a)...); };
}
template <class T, class C, class R, class... A>
auto BindMember(R (C::*f)(A...) noexcept) {
  static_assert(std::is_base_of_v<C, T>);
  return [f](T& self, A... a) -> R { return (self.*f)(std::forward<A>(a)...); };
}
template <class T, class C, class R, class... A>
auto BindMember(R (C::*f)(A...) const noexcept) {
  static_assert(std::is_base_of_v<C, T>);
  return [f](T& self, A... a) -> R { return (self.*f)(std::forward<A>(a)...); };
}

template <class T, class F>
auto AsMethod(F f) {
  if constexpr (std::is_member_function_pointer_v<F>)
    return BindMember<T>(f);
  else
    return f;
}

template <class T, class G>
auto AsGetter(G g) {
  if constexpr (std::is_member_object_pointer_v<G>) {
    return [g](T& self) -> const auto& { return self.*g; };
  } else if constexpr (std::is_member_function_pointer_v<G>) {
    return BindMember<T>(g);
  } else {
    return g;
  }
}

template <class T, class S>
auto AsSetter(S s) {
  if constexpr (std::is_member_object_pointer_v<S>) {
    using V = std::remove_cvref_t<decltype(std::declval<T&>().*s)>;
    return [s](T& self, V value) { self.*s = std::move(value); };
  } else if constexpr (std::is_member_function_pointer_v<S>) {
    return BindMember<T>(s);
  } else {
    return s;
  }
}

template <class G>
constexpr bool kIsVariablePointer = std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>;

template <class G>
auto AsStaticGetter(G g) {
  if constexpr (kIsVariablePointer<G>)
    return [g]() -> const auto& { return *g; };
  else
    return g;
}
template <class S>
auto AsStaticSetter(S s) {
  if constexpr (kIsVariablePointer<S>) {
    using V = std::remove_cv_t<std::remove_pointer_t<S>>;
    return [s](V value) { *s = std::move(value); };
  } else {
    return s;
  }
}

// Registration (Binding.cpp).
ClassInfo& DefineClass(lua_State* L, std::string_view name, std::type_index type, std::type_index base,
                       void* (*toBase)(void*));
void AddMethod(lua_State* L, ClassInfo& cls, std::string_view name, Overload form);
void AddStatic(lua_State* L, ClassInfo& cls, std::string_view name, Overload form);
void AddProperty(ClassInfo& cls, std::string_view name, Overload get, std::optional<Overload> set, bool isStatic);
void AddFunction(lua_State* L, std::string_view name, Overload form);
// Pops the value on top of the stack into a global name ("a.b.c" nests it in tables).
void StoreGlobal(lua_State* L, std::string_view name);

}  // namespace detail

// A type where a C++ operation takes one (a lookup by type): scripts pass the table of a bound
// class, read as the class's simple name (its script name after the last dot), or the name
// itself as a string.
struct TypeArg {
  std::string name;
};
template <>
struct Stack<TypeArg> : ValueStack {
  static void Push(lua_State* L, const TypeArg& t) { lua_pushlstring(L, t.name.data(), t.name.size()); }
  static TypeArg Get(lua_State* L, int idx);
};

// Builds the script side of one class: state.Class<T, Base>("Name").Method(...).Property(...).
template <class T>
class ClassBuilder {
 public:
  ClassBuilder(lua_State* L, detail::ClassInfo& cls) : L_(L), cls_(&cls) {}

  // obj:name(...): a member function pointer or a function whose first parameter is the object.
  template <class F>
  ClassBuilder& Method(std::string_view name, F f) {
    detail::AddMethod(L_, *cls_, name, detail::MakeOverload(detail::AsMethod<T>(std::move(f))));
    return *this;
  }
  // Class.name(...).
  template <class F>
  ClassBuilder& Static(std::string_view name, F f) {
    detail::AddStatic(L_, *cls_, name, detail::MakeOverload(std::move(f)));
    return *this;
  }
  // obj.name: a data member (writable unless const), or a getter member function / function of
  // the object; with a setter, writable through it.
  template <class G>
  ClassBuilder& Property(std::string_view name, G get) {
    std::optional<detail::Overload> set;
    if constexpr (std::is_member_object_pointer_v<G>) {
      if constexpr (!std::is_const_v<std::remove_reference_t<decltype(std::declval<T&>().*get)>>)
        set = detail::MakeOverload(detail::AsSetter<T>(get));
    }
    detail::AddProperty(*cls_, name, detail::MakeOverload(detail::AsGetter<T>(get)), std::move(set), false);
    return *this;
  }
  template <class G, class S>
  ClassBuilder& Property(std::string_view name, G get, S set) {
    detail::AddProperty(*cls_, name, detail::MakeOverload(detail::AsGetter<T>(get)),
                        detail::MakeOverload(detail::AsSetter<T>(set)), false);
    return *this;
  }
  // obj.name that scripts may read but not write.
  template <class G>
  ClassBuilder& ReadOnly(std::string_view name, G get) {
    detail::AddProperty(*cls_, name, detail::MakeOverload(detail::AsGetter<T>(get)), std::nullopt, false);
    return *this;
  }
  // Class.name: a pointer to a variable (writable unless const) or a getter function.
  template <class G>
  ClassBuilder& StaticProperty(std::string_view name, G get) {
    std::optional<detail::Overload> set;
    if constexpr (detail::kIsVariablePointer<G>) {
      if constexpr (!std::is_const_v<std::remove_pointer_t<G>>)
        set = detail::MakeOverload(detail::AsStaticSetter(get));
    }
    detail::AddProperty(*cls_, name, detail::MakeOverload(detail::AsStaticGetter(get)), std::move(set), true);
    return *this;
  }
  template <class G, class S>
  ClassBuilder& StaticProperty(std::string_view name, G get, S set) {
    detail::AddProperty(*cls_, name, detail::MakeOverload(detail::AsStaticGetter(get)),
                        detail::MakeOverload(detail::AsStaticSetter(set)), true);
    return *this;
  }
  // Class.New(...) and Class(...): a new object owned by the script value.
  template <class... A>
  ClassBuilder& Constructor() {
    return Static("New", [](A... a) { return std::make_shared<T>(std::forward<A>(a)...); });
  }
  // Class.New(...) and Class(...) through a factory (returning a shared_ptr, a pointer to an
  // object owned elsewhere, or a value).
  template <class F>
  ClassBuilder& Factory(F f) {
    return Static("New", std::move(f));
  }

  const detail::ClassInfo& Info() const { return *cls_; }

 private:
  lua_State* L_;
  detail::ClassInfo* cls_;
};

template <class R, class... A>
struct Stack<std::function<R(A...)>> : ValueStack {
  static void Push(lua_State* L, std::function<R(A...)> f) {
    if (!f) {
      lua_pushnil(L);
      return;
    }
    auto set = std::make_shared<detail::Overloads>();
    set->name = "function";
    set->forms.push_back(detail::MakeOverload(std::move(f)));
    detail::PushOverloads(L, std::move(set));
  }
  // A script function as a C++ callback: calling it throws LuaError when the script fails.
  static std::function<R(A...)> Get(lua_State* L, int idx) {
    LuaFunction fn = Stack<LuaFunction>::Get(L, idx);
    if (!fn) return {};
    return [fn](A... a) -> R { return fn.template Call<R>(std::forward<A>(a)...); };
  }
};

}  // namespace engine::lua
