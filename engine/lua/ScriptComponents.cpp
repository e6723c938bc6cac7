/*
 * Keeps a process-wide table from component names to a pair of functions, one that adds the
 * component to an object and one that finds it there. Names must be entered before AddTo or Get
 * can resolve them.
 */
#include "engine/lua/ScriptComponents.h"

#include <map>

#include "engine/core/Log.h"

namespace engine::lua {
namespace {

struct Entry {
  ScriptComponents::Adder add;
  ScriptComponents::Getter get;
};

// The transparent comparator lets find take a string_view without building a string. The local
// static exists from the first call, even one made during static initialisation.
std::map<std::string, Entry, std::less<>>& Table() {
  static std::map<std::string, Entry, std::less<>> table;
  return table;
}

}  // namespace

void ScriptComponents::Add(std::string name, Adder add, Getter get) {
  Table()[std::move(name)] = Entry{std::move(add), std::move(get)};
}

bool ScriptComponents::Has(std::string_view name) { return Table().find(name) != Table().end(); }

Component* ScriptComponents::AddTo(GameObject& go, std::string_view name) {
  auto it = Table().find(name);
  if (it == Table().end()) {
    Log::Error("AddComponent: " + std::string(name) + " is not a component type scripts can add");
    return nullptr;
  }
  return it->second.add(go);
}

Component* ScriptComponents::Get(const GameObject& go, std::string_view name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : it->second.get(go);
}

void ScriptComponents::ResetForTests() { Table().clear(); }

}  // namespace engine::lua
