#pragma once
// The script runtime's client component. When it is added it opens the main Lua state, lets every
// registered opener bind its part of the system, runs "Main.lua" through the resource loader and
// calls the scripts' global "Main". It calls "OnLevelWasLoaded" on every scene load and
// "OnApplicationQuit" when the application quits.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/lua/LuaState.h"

namespace engine::lua {

class LuaClient : public Behaviour {
 public:
  LuaClient();
  ~LuaClient() override;

  // The live client, or null.
  static LuaClient* Instance();
  // The main state (null before Awake and after destruction).
  LuaState* luaState() const { return state_.get(); }

  // True once "Main.lua" ran and its global "Main" returned without an error.
  bool mainRan() const { return mainRan_; }

  // Calls the scripts' "OnLevelWasLoaded" with level. The stand-in engine has no build index,
  // so its own scene loads report level 0, as the framework's scene switches do.
  void OnLevelLoaded(int level);

  // Functions that bind part of the system into each new main state, in the order added.
  static int AddOpener(std::function<void(LuaState&)> opener);
  static void RemoveOpener(int id);
  // Tests: no openers and no instance.
  static void Reset();

 protected:
  void Awake() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  // Calls a global function of the scripts if they define one; errors are logged. False when
  // it is not defined or failed.
  bool CallGlobal(const char* name, std::optional<int> arg = std::nullopt);
  void Close();

  std::shared_ptr<LuaState> state_;
  int sceneLoadedId_ = 0;
  bool mainRan_ = false;
};

}  // namespace engine::lua
