/*
 * Binds the orbit, jump and drop behaviours to Lua, along with the tween objects that some of
 * their methods return. The tween classes come before the behaviours and are bound only when the
 * Lua state lacks them, so this can be opened beside other code that binds the same classes.
 */
#include "engine/lua/EngineTypes.h"
#include "engine/lua/ScriptComponents.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "toolkit/behaviours/Behaviours_lua.h"
#include "toolkit/behaviours/OrbitBehaviours.h"

namespace Game {

void OpenOrbitBehaviours(engine::lua::LuaState& state) {
  using engine::tween::Sequence;
  using engine::tween::Tweener;
  engine::lua::OpenEngineTypes(state);
  RegisterOrbitBehaviourTypes();
  // The drop of DropDownBehaviour returns a Tweener, so a script needs this class to stop it or
  // ask whether it is active. An existing binding is left as it is.
  if (!state.Binds<Tweener>("Kill")) {
    state.Class<Tweener>("engine.tween.Tweener")
        .Method("Kill", [](Tweener& t, std::optional<bool> complete) { t.Kill(complete.value_or(false)); })
        .ReadOnly("active", &Tweener::active);
  }
  // Tested apart from Tweener, since either class may already be bound without the other.
  // JumpBehaviour's DoLocalJump returns a Sequence.
  if (!state.Binds<Sequence>("Kill")) {
    state.Class<Sequence>("engine.tween.Sequence")
        .Method("Kill", [](Sequence& s, std::optional<bool> complete) { s.Kill(complete.value_or(false)); })
        .ReadOnly("active", &Sequence::active);
  }
  state.Class<RotateAroundBehaviour, engine::Behaviour>("Game.RotateAroundBehaviour")
      .Method("SetRotateData", &RotateAroundBehaviour::SetRotateData);
  state.Class<JumpBehaviour, engine::Behaviour>("Game.JumpBehaviour")
      .Method("DoLocalJump", &JumpBehaviour::DoLocalJump)
      .Method("DoJump", &JumpBehaviour::DoJump)
      .Method("KillMove", &JumpBehaviour::KillMove);
  // This DoLocalDrop returns nothing to the script, so KillMove is the way to stop the motion
  // early.
  state.Class<JumpDropDownBehaviour, engine::Behaviour>("Game.JumpDropDownBehaviour")
      .Method("DoLocalDrop", &JumpDropDownBehaviour::DoLocalDrop)
      .Method("KillMove", &JumpDropDownBehaviour::KillMove);
  state.Class<DropDownBehaviour, engine::Behaviour>("Game.DropDownBehaviour")
      .Method("DoLocalDrop", &DropDownBehaviour::DoLocalDrop)
      .Method("KillMove", &DropDownBehaviour::KillMove);
  engine::lua::ScriptComponents::Register<RotateAroundBehaviour>("RotateAroundBehaviour");
  engine::lua::ScriptComponents::Register<JumpBehaviour>("JumpBehaviour");
  engine::lua::ScriptComponents::Register<JumpDropDownBehaviour>("JumpDropDownBehaviour");
  engine::lua::ScriptComponents::Register<DropDownBehaviour>("DropDownBehaviour");
}

}  // namespace Game
