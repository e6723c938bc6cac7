/*
 * Turns change events of Lua files into a set of module names, kept with the watcher and the
 * reload function in one process-wide record. The watcher's thread adds names and readers take
 * copies, so the set alone needs the lock. Reading does not empty the set: names gather until the
 * reset for tests.
 */
#include "debugconsole/LuaFileWatcher.h"

#include <mutex>

#include "debugconsole/DirectoryWatcher.h"
#include "engine/lua/LuaState.h"

namespace NetLog {
namespace {

struct WatchState {
  std::mutex lock;  // guards changedFiles only
  std::set<std::string> changedFiles;
  // Main thread only.
  std::unique_ptr<DirectoryWatcher> watcher;
  engine::lua::LuaFunction reload;
};

// Allocated once and never freed, so a watcher thread still running at exit cannot touch a
// destroyed record.
WatchState& S() {
  static auto* s = new WatchState;
  return *s;
}

}  // namespace

void LuaFileWatcher::CreateLuaFileWatcher(engine::lua::LuaState& luaState, const std::string& folder) {
  auto& s = S();
  s.watcher.reset();  // joins the previous watch before the new one starts
  s.watcher = std::make_unique<DirectoryWatcher>(folder, &LuaFileWatcher::LuaFileOnChanged);
  s.reload = luaState.Globals().Get<engine::lua::LuaFunction>("hotfix");
}

std::string LuaFileWatcher::ModuleName(std::string path) {
  for (auto at = path.find(".lua"); at != std::string::npos; at = path.find(".lua", at)) path.erase(at, 4);
  const auto lua = path.find("Lua");
  const std::size_t start = lua == std::string::npos ? 3 : lua + 4;
  path = start < path.size() ? path.substr(start) : std::string();
  for (char& c : path)
    if (c == '\\') c = '.';
  return path;
}

void LuaFileWatcher::LuaFileOnChanged(const std::string& fullPath) {
  std::string name = ModuleName(fullPath);
  std::lock_guard lock(S().lock);
  S().changedFiles.insert(std::move(name));
}

std::set<std::string> LuaFileWatcher::ChangedFiles() {
  std::lock_guard lock(S().lock);
  return S().changedFiles;
}

const engine::lua::LuaFunction& LuaFileWatcher::ReloadFunction() { return S().reload; }

bool LuaFileWatcher::Watching() { return S().watcher && S().watcher->Watching(); }

void LuaFileWatcher::Shutdown() { S().watcher.reset(); }

void LuaFileWatcher::ResetForTests() {
  Shutdown();
  S().reload.Reset();
  std::lock_guard lock(S().lock);
  S().changedFiles.clear();
}

}  // namespace NetLog
