/*
 * Binds GoUtils to Lua and adds a parameter type that accepts a game object or a component where a
 * transform is wanted. Arguments of that type go through Stack::Get, which finds the transform or
 * raises an argument error; the lambdas then dereference it for the GoUtils call. The functions
 * bound without a lambda take their declared types instead. The engine classes are opened before
 * GoUtils, and NavMeshAgent is added if the state doesn't know it yet.
 */
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/lua/EngineTypes.h"
#include "engine/physics/NavMeshAgent.h"
#include "toolkit/GoUtils.h"
#include "toolkit/Toolkit_lua.h"

namespace Game {
// A parameter that takes a game object or any of its components and stands for its transform.
struct ObjectTransform {
  // Points at the engine's transform without owning it, so it should not be kept beyond the call.
  engine::Transform* t = nullptr;
  // Needs a value that Stack::Get has filled; a default-constructed one holds null.
  engine::Transform& operator*() const { return *t; }
};
}  // namespace Game

namespace engine::lua {
template <>
struct Stack<Game::ObjectTransform> : ValueStack {
  static Game::ObjectTransform Get(lua_State* L, int idx) {
    // A game object is tried first, then any component. The ArgError of a failed try is swallowed,
    // because the argument may still be of the other kind; the error at the end names both.
    try {
      return {detail::GetObject<GameObject>(L, idx, true, nullptr)->transform()};
    } catch (const detail::ArgError&) {
    }
    try {
      // A component without a transform isn't accepted and falls through to the error below.
      if (Transform* t = detail::GetObject<Component>(L, idx, true, nullptr)->transform()) return {t};
    } catch (const detail::ArgError&) {
    }
    throw detail::ArgError(idx, "game object or component expected, got " + detail::TypeNameAt(L, idx) +
                                    " (or one that is destroyed)");
  }
};
}  // namespace engine::lua

namespace Game {

using engine::GameObject;
using engine::Transform;
using OT = ObjectTransform;

void OpenGoUtils(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  // Registers the agent class once per Lua state: if another binding has already done so, that
  // registration stays as it is.
  if (!engine::lua::detail::FindClass(state.L(), typeid(engine::NavMeshAgent)))
    state.Class<engine::NavMeshAgent, engine::Component>("engine.NavMeshAgent")
        .ReadOnly("isOnNavMesh", &engine::NavMeshAgent::isOnNavMesh)
        .Property("isStopped", &engine::NavMeshAgent::isStopped, &engine::NavMeshAgent::setIsStopped)
        .Property("updateRotation", &engine::NavMeshAgent::updateRotation, &engine::NavMeshAgent::setUpdateRotation)
        .ReadOnly("hasPath", &engine::NavMeshAgent::hasPath);
  // SetPosition is registered twice under one name: an object with three numbers, or a game object
  // with the transform whose position it takes.
  state.Class<GoUtils>("Game.GoUtils")
      .Static("SetActive", &GoUtils::SetActive)
      .Static("SetPosition", [](OT t, float x, float y, float z) { GoUtils::SetPosition(*t, x, y, z); })
      .Static("SetPosition", [](GameObject& obj, Transform& to) { GoUtils::SetPosition(obj, to); })
      .Static("SetRotation", [](OT t, float x, float y, float z) { GoUtils::SetRotation(*t, x, y, z); })
      .Static("LookDirection", [](OT t, float x, float y, float z) { GoUtils::LookDirection(*t, x, y, z); })
      .Static("SetScale", &GoUtils::SetScale)
      .Static("SetPositionAndRotation",
              [](OT t, float x, float y, float z, float rx, float ry, float rz) {
                GoUtils::SetPositionAndRotation(*t, x, y, z, rx, ry, rz);
              })
      .Static("SetPositionAndLookAt", &GoUtils::SetPositionAndLookAt)
      .Static("DoLookAt", [](OT t, float x, float y, float z, float time) { GoUtils::DoLookAt(*t, x, y, z, time); })
      .Static("SetPositionByTransform", &GoUtils::SetPositionByTransform)
      .Static("SetRotationByTransform", &GoUtils::SetRotationByTransform)
      .Static("SetScaleByTransform", &GoUtils::SetScaleByTransform)
      .Static("SetAllByTransform", &GoUtils::SetAllByTransform)
      .Static("FixLocalPosition", &GoUtils::FixLocalPosition)
      .Static("SetLocalPosition", &GoUtils::SetLocalPosition)
      .Static("SetLocalRotation", &GoUtils::SetLocalRotation)
      .Static("SetLocalPositionAndRotation", &GoUtils::SetLocalPositionAndRotation)
      .Static("SetParentAndReset", &GoUtils::SetParentAndReset)
      .Static("InitAll", &GoUtils::InitAll)
      .Static("Move", &GoUtils::Move)
      .Static("SetLayerRecursively", &GoUtils::SetLayerRecursively)
      .Static("GetPosition", &GoUtils::GetPosition)
      .Static("GetForward", &GoUtils::GetForward)
      .Static("GetRight", &GoUtils::GetRight)
      .Static("GetRotation", &GoUtils::GetRotation)
      .Static("GetEulerAngles", &GoUtils::GetEulerAngles)
      .Static("GetAroundPosition", &GoUtils::GetAroundPosition)
      .Static("GetAroundPositionByForward", &GoUtils::GetAroundPositionByForward)
      .Static("GetFullPath", &GoUtils::GetFullPath)
      .Static("SetNavmeshDestination", &GoUtils::SetNavmeshDestination)
      .Static("StopNavmeshMove", &GoUtils::StopNavmeshMove)
      .Static("NavmeshWarp", &GoUtils::NavmeshWarp)
      .Static("GetNavmeshPosition", &GoUtils::GetNavmeshPosition);
}

}  // namespace Game
