#pragma once
// The component types scripts may add and look up by name (GameObject:AddComponent(name),
// GetComponent(name)). Each `*_lua.cpp` that binds a script-addable component enters it here;
// the entry is process-wide and the same for every state. Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

namespace engine::lua {

class ScriptComponents {
 public:
  using Adder = std::function<Component*(GameObject&)>;
  using Getter = std::function<Component*(const GameObject&)>;

  template <class T>
  static void Register(std::string name) {
    Add(std::move(name), [](GameObject& go) -> Component* { return go.AddComponent<T>(); },
        [](const GameObject& go) -> Component* { return go.GetComponent<T>(); });
  }
  // Adds or replaces the entry of that name.
  static void Add(std::string name, Adder add, Getter get);
  static bool Has(std::string_view name);
  // A new component of the named type on the object; null (with an error in the log) for a
  // name that is not entered.
  static Component* AddTo(GameObject& go, std::string_view name);
  // The object's first live component of the named type; null when it has none or the name is
  // not entered.
  static Component* Get(const GameObject& go, std::string_view name);
  static void ResetForTests();
};

}  // namespace engine::lua
