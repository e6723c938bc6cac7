#pragma once
// Collects the module names of Lua source files that change in the watched folder and keeps the
// scripts' global function "hotfix". The names are added on the watcher's thread under the set's
// lock; readers get a copy. The watcher belongs to this class: a second create replaces the
// first, and Shutdown stops it and joins its thread.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/lua/Stack.h"

namespace engine::lua {
class LuaState;
}

namespace NetLog {

class DirectoryWatcher;

class LuaFileWatcher {
 public:
  static void CreateLuaFileWatcher(engine::lua::LuaState& luaState, const std::string& folder);
  // The change handler: adds the file's module name.
  static void LuaFileOnChanged(const std::string& fullPath);
  // Every ".lua" removed, the text from four characters after the first "Lua" kept (from the
  // fourth character without one), "\" turned into ".".
  static std::string ModuleName(std::string path);

  static std::set<std::string> ChangedFiles();
  static const engine::lua::LuaFunction& ReloadFunction();
  static bool Watching();
  // Stops the watch and joins its thread; the collected names stay.
  static void Shutdown();
  static void ResetForTests();
};

}  // namespace NetLog
