#pragma once
// One Lua 5.4 state with the standard libraries, the chunk searcher that asks the current
// resource loader for modules, and the registry of the classes bound into it.
//
// Scripts load chunks only through the resource loader (require, dofile, loadfile), only as text:
// Lua does not verify binary chunks, so a damaged or hostile one could take the process down. No
// native modules are loaded.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/lua/Binding.h"

namespace engine::lua {

class LuaState {
 public:
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* L() const { return L_; }
  // The state that owns L (any of its threads).
  static LuaState& From(lua_State* L);

  // Runs text as a chunk. A syntax or run-time error is written to the engine's error log
  // (message, then the Lua traceback) and false is returned.
  bool DoString(std::string_view text, std::string_view chunkName = "chunk");
  // Loads the chunk through the current resource loader and runs it; errors as DoString, and a
  // chunk no source has is logged too.
  bool DoFile(std::string_view fileName);
  // As DoString, but a failure throws LuaError.
  void Run(std::string_view text, std::string_view chunkName = "chunk");

  LuaTable Globals() const;
  // The global function of that name, or an empty reference.
  LuaFunction GetFunction(std::string_view name) const;
  template <class V>
  void SetGlobal(std::string_view name, V&& value) {
    lua::Push(L_, std::forward<V>(value));
    lua_setglobal(L_, std::string(name).c_str());
  }
  // A global function; "a.b.f" puts it into nested tables. A repeated name adds an overload.
  template <class F>
  void Function(std::string_view name, F f) {
    detail::AddFunction(L_, name, detail::MakeOverload(std::move(f)));
  }
  // Binds (or extends) class T under a global name ("a.b.Name" nests it). Base, when given, must
  // be bound already; its members are reachable through T.
  template <class T, class Base = void>
  ClassBuilder<T> Class(std::string_view name) {
    void* (*toBase)(void*) = nullptr;
    std::type_index base = typeid(void);
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
      toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
      base = typeid(Base);
    }
    return ClassBuilder<T>(L_, detail::DefineClass(L_, name, typeid(T), base, toBase));
  }

  // Whether class T is bound with a member of that name (method, static or property), so that a
  // binding opened by several parts can add itself once.
  template <class T>
  bool Binds(std::string_view member) const {
    auto it = classes_.byType.find(typeid(T));
    if (it == classes_.byType.end()) return false;
    const detail::ClassInfo& cls = *it->second;
    const std::string key(member);
    return cls.methods.count(key) || cls.statics.count(key) || cls.properties.count(key) ||
           cls.staticProperties.count(key);
  }

  // The script side of an enum: a table of its named values under a global name ("a.b.Name"
  // nests it).
  void Enum(std::string_view name, std::initializer_list<std::pair<const char*, lua_Integer>> values) {
    lua_createtable(L_, 0, static_cast<int>(values.size()));
    for (const auto& [key, value] : values) {
      lua_pushinteger(L_, value);
      lua_setfield(L_, -2, key);
    }
    detail::StoreGlobal(L_, name);
  }

  // Garbage collection, for tests and for the client's idle frames.
  void CollectGarbage();
  // Live registry references (a figure tests use to see references released).
  int ReferenceCount() const;

  // Internal to the binding.
  struct Classes {
    std::unordered_map<std::type_index, std::unique_ptr<detail::ClassInfo>> byType;
    std::unordered_set<const detail::ClassInfo*> all;
    std::unordered_map<std::string, std::shared_ptr<detail::Overloads>> functions;
  };
  Classes& classes() { return classes_; }
  detail::StateCore& core() { return *core_; }
  const std::shared_ptr<detail::StateCore>& sharedCore() const { return core_; }

 private:
  void InstallLoader();

  lua_State* L_ = nullptr;
  std::shared_ptr<detail::StateCore> core_;
  Classes classes_;
};

}  // namespace engine::lua
