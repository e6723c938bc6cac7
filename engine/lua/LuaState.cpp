/*
 * Owns a Lua state and routes its chunk loading through the resource loader. The constructor ties
 * the lua_State to its LuaState, prepares the binding and replaces the stock searchers, dofile,
 * loadfile and print. DoFile reads a chunk and hands it to DoString, which wraps Run and turns its
 * exceptions into log entries. The shared StateCore tells references whether the state is still
 * there and which thread is inside a bound call.
 */
#include "engine/lua/LuaState.h"

#include <algorithm>
#include <new>

#include "engine/core/Log.h"
#include "engine/lua/ResourceLoader.h"

namespace engine::lua {
namespace {

int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  Log::Error(std::string("unprotected Lua error: ") + (message ? message : "(no message)"));
  return 0;  // Lua aborts
}

// The module name as the loader sees it: "a.b" becomes "a/b"; a trailing ".lua" is dropped first
// so that require("ui/login.lua") and require("ui.login") ask for the same chunk.
std::string ModuleFileName(std::string name) {
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  std::replace(name.begin(), name.end(), '.', '/');
  return name;
}

// Asks the current loader for a chunk and pushes it compiled; false (and a message pushed) when no
// source has it. A syntax error throws.
bool LoadChunk(lua_State* L, const std::string& fileName, const std::string& chunkName) {
  std::optional<Chunk> bytes = ResourceLoader::Current().ReadFile(fileName);
  if (!bytes) {
    lua_pushfstring(L, "no chunk '%s' from the file loader", fileName.c_str());
    return false;
  }
  if (luaL_loadbufferx(L, bytes->data(), bytes->size(), chunkName.c_str(), "t") != LUA_OK) {
    // The message is copied before the pop, after which Lua may free the string.
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
    lua_pop(L, 1);
    throw ScriptError("error loading '" + fileName + "': " + message);
  }
  return true;
}

// package.searchers[2]: modules come from the resource loader.
int Searcher(lua_State* L) {
  return detail::Guard(L, [](lua_State* l) -> int {
    std::string file = ModuleFileName(Stack<std::string>::Get(l, 1));
    // A searcher that returns just a string has found nothing; require collects that text into its
    // own error message.
    if (!LoadChunk(l, file, "@" + file + ".lua")) return 1;
    lua_pushstring(l, file.c_str());
    // Two results: the compiled chunk, and the file name that require passes to it as an extra
    // argument.
    return 2;
  });
}

// dofile(name): through the resource loader.
int DoFileFn(lua_State* L) {
  lua_settop(L, 1);
  // The body reports no results but leaves the compiled chunk on the stack above the name, where
  // the call below picks it up.
  detail::Guard(L, [](lua_State* l) -> int {
    std::string file = Stack<std::string>::Get(l, 1);
    if (!LoadChunk(l, file, "@" + file)) throw ScriptError(std::string("cannot open ") + lua_tostring(l, -1));
    return 0;
  });
  // Called outside the guard: the chunk's own errors travel on as they are.
  lua_call(L, 0, LUA_MULTRET);
  // The name still sits at index 1 and the chunk's results start at index 2: with three results
  // the top is 4, so 3 are returned.
  return lua_gettop(L) - 1;
}

// loadfile(name [, mode [, env]]): through the resource loader; text chunks only.
int LoadFileFn(lua_State* L) {
  lua_settop(L, 3);
  return detail::Guard(L, [](lua_State* l) -> int {
    std::string file = Stack<std::string>::Get(l, 1);
    bool loaded;
    try {
      loaded = LoadChunk(l, file, "@" + file);
    } catch (const ScriptError& e) {
      lua_pushnil(l);
      lua_pushstring(l, e.what());
      return 2;
    }
    if (!loaded) {
      lua_pushnil(l);
      // The message was pushed first, so nil is moved beneath it to give the order nil, message.
      lua_insert(l, -2);
      return 2;
    }
    if (!lua_isnone(l, 3) && !lua_isnil(l, 3)) {
      lua_pushvalue(l, 3);
      // The first upvalue of a loaded chunk is its _ENV. When there is no upvalue to set, Lua
      // leaves the value on the stack, so it is popped to keep the chunk on top.
      if (!lua_setupvalue(l, -2, 1)) lua_pop(l, 1);
    }
    return 1;
  });
}

// print: into the engine log.
int PrintFn(lua_State* L) {
  int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&b, '\t');
    // This may run a script's __tostring and raise a Lua error that unwinds with longjmp, so no
    // C++ object with a destructor may be live in this loop.
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&b);
  }
  luaL_pushresult(&b);
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  // There is no Guard around this function, so an exception from the log has to end here instead
  // of passing through Lua's frames.
  try {
    Log::Info(std::string_view(s, len));
  } catch (...) {
  }
  return 0;
}

}  // namespace

LuaState::LuaState() : core_(std::make_shared<detail::StateCore>()) {
  L_ = luaL_newstate();
  if (!L_) throw std::bad_alloc();
  *static_cast<LuaState**>(lua_getextraspace(L_)) = this;
  core_->main = L_;
  core_->owner = this;
  lua_atpanic(L_, Panic);
  luaL_openlibs(L_);
  detail::InitBinding(L_);
  InstallLoader();
}

LuaState::~LuaState() {
  // Set before lua_close, because finalizers run during the close. References may keep the core
  // alive longer than the state, and they see the cleared main pointer afterwards. The class
  // registry is a member, so it outlives the close.
  core_->closing = true;
  core_->current = nullptr;
  lua_close(L_);
  core_->main = nullptr;
  core_->owner = nullptr;
}

LuaState& LuaState::From(lua_State* L) { return **static_cast<LuaState**>(lua_getextraspace(L)); }

void LuaState::InstallLoader() {
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "searchers");
  lua_pushcfunction(L_, Searcher);
  lua_rawseti(L_, -2, 2);
  // Slot 1, the preload searcher, stays. The rest are removed from the end down so the list never
  // has a hole: with four entries, slot 4 goes first and then slot 3.
  for (lua_Integer i = static_cast<lua_Integer>(lua_rawlen(L_, -1)); i > 2; --i) {
    lua_pushnil(L_);
    lua_rawseti(L_, -2, i);
  }
  lua_pop(L_, 1);
  lua_pushnil(L_);
  lua_setfield(L_, -2, "loadlib");
  lua_pushstring(L_, "");
  lua_setfield(L_, -2, "cpath");
  lua_pushstring(L_, "");
  lua_setfield(L_, -2, "path");
  lua_pop(L_, 1);

  lua_register(L_, "dofile", DoFileFn);
  lua_register(L_, "loadfile", LoadFileFn);
  lua_register(L_, "print", PrintFn);
}

void LuaState::Run(std::string_view text, std::string_view chunkName) {
  // Inside a bound call the chunk runs on the calling thread, which may be a coroutine; otherwise
  // it runs on the main one.
  lua_State* L = core_->current ? core_->current : L_;
  detail::TopGuard guard(L);
  int handler = detail::PushTraceback(L);
  std::string name(chunkName);
  if (luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t") != LUA_OK) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
    throw ScriptError(message);
  }
  detail::ProtectedCall(L, handler, 0, 0);
}

bool LuaState::DoString(std::string_view text, std::string_view chunkName) {
  try {
    Run(text, chunkName);
    return true;
  } catch (const std::exception& e) {
    detail::LogScriptError(e);
    return false;
  }
}

bool LuaState::DoFile(std::string_view fileName) {
  std::string file(fileName);
  std::optional<Chunk> bytes;
  try {
    bytes = ResourceLoader::Current().ReadFile(file);
  } catch (const std::exception& e) {
    Log::Error("cannot read " + file + ": " + e.what());
    return false;
  }
  if (!bytes) {
    Log::Error("cannot open " + file);
    return false;
  }
  // Lua takes a chunk name that starts with @ as a file name, so an error in Main.lua reads
  // "Main.lua:3: ...".
  return DoString(bytes->view(), "@" + file);
}

LuaTable LuaState::Globals() const {
  lua_pushglobaltable(L_);
  LuaTable t(L_, -1);
  lua_pop(L_, 1);
  return t;
}

LuaFunction LuaState::GetFunction(std::string_view name) const {
  lua_State* L = core_->current ? core_->current : L_;
  lua_pushglobaltable(L);
  lua_pushlstring(L, name.data(), name.size());
  // A raw read skips any __index on the globals table, which could raise an error outside a
  // protected call.
  lua_rawget(L, -2);
  LuaFunction f;
  if (lua_isfunction(L, -1)) f = LuaFunction(L, -1);
  lua_pop(L, 2);
  return f;
}

void LuaState::CollectGarbage() {
  // Two passes: an object with a finalizer is only finalized in the first, and its memory can be
  // freed in the second.
  lua_gc(L_, LUA_GCCOLLECT);
  lua_gc(L_, LUA_GCCOLLECT);
}

int LuaState::ReferenceCount() const { return core_->liveRefs; }

}  // namespace engine::lua
