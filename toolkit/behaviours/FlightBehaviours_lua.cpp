/*
 * Binds the flight behaviours to Lua, so that scripts can start a motion and set the function
 * called on arrival. Opening runs in order: engine types first, then the C++ type registration,
 * then the script classes, and last the component names. Points are loose numbers on the script
 * side, and small lambdas pack them into Vector3 before calling the C++ methods.
 */
#include "engine/lua/EngineTypes.h"
#include "engine/lua/ScriptComponents.h"
#include "toolkit/behaviours/Behaviours_lua.h"
#include "toolkit/behaviours/FlightBehaviours.h"

namespace Game {

using engine::Vector3;
using engine::lua::Out;

void OpenFlightBehaviours(engine::lua::LuaState& state) {
  // The classes below name engine::Behaviour as their base, so the engine types are opened ahead
  // of them.
  engine::lua::OpenEngineTypes(state);
  RegisterFlightBehaviourTypes();
  // Points cross as three numbers each.
  state.Class<CurveBehaviour, engine::Behaviour>("Game.CurveBehaviour")
      .Method("SetCurvePos",
              [](CurveBehaviour& b, float x, float y, float z, float angle, float centerDis, float offsetDis,
                 float speed1) { b.SetCurvePos({x, y, z}, angle, centerDis, offsetDis, speed1); })
      .Method("SetCurveTrans", &CurveBehaviour::SetCurveTrans)
      .Method("ChangeToPos", [](CurveBehaviour& b, float x, float y, float z) { b.ChangeToPos({x, y, z}); })
      .Property("LucFunc", &CurveBehaviour::LucFunc)
      .Static("GetBezierPoint",
              [](float t, float sx, float sy, float sz, float cx, float cy, float cz, float ex, float ey, float ez,
                 Out<float>& x, Out<float>& y, Out<float>& z) {
                // The curve point leaves through three Out values, mirroring how points come in.
                // With t = 0.5, start (0,0,0), control (0,4,0) and end (4,0,0), the script
                // receives 1, 2, 0.
                const Vector3 p = CurveBehaviour::GetBezierPoint(t, {sx, sy, sz}, {cx, cy, cz}, {ex, ey, ez});
                x = p.x;
                y = p.y;
                z = p.z;
              });
  state.Class<DiffuseMoveBehaviour, engine::Behaviour>("Game.DiffuseMoveBehaviour")
      .Method("SetTargetTrans",
              [](DiffuseMoveBehaviour& b, float tx, float ty, float tz, float ex, float ey, float ez, float speed) {
                // The first triple is the target and the second the end point. Both are plain
                // Vector3 arguments, so swapping them would still compile.
                b.SetTargetTrans({tx, ty, tz}, {ex, ey, ez}, speed);
              })
      .Property("LucFunc", &DiffuseMoveBehaviour::LucFunc);
  state.Class<LineMoveBehaviour, engine::Behaviour>("Game.LineMoveBehaviour")
      .Method("SetTargetPos",
              [](LineMoveBehaviour& b, float x, float y, float z, float speed) { b.SetTargetPos({x, y, z}, speed); })
      .Method("SetTargetTrans", &LineMoveBehaviour::SetTargetTrans)
      .Property("LucFunc", &LineMoveBehaviour::LucFunc);
  // The arrival function is named _luaFunc here, not LucFunc as in the classes above. It is also
  // an argument of SetData, so a script can pass it with the target.
  state.Class<MoveFollowBehaviour, engine::Behaviour>("Game.MoveFollowBehaviour")
      .Method("SetData", &MoveFollowBehaviour::SetData)
      .Property("_luaFunc", &MoveFollowBehaviour::_luaFunc);
  // Component names carry no "Game." prefix, unlike the script class names above.
  engine::lua::ScriptComponents::Register<CurveBehaviour>("CurveBehaviour");
  engine::lua::ScriptComponents::Register<DiffuseMoveBehaviour>("DiffuseMoveBehaviour");
  engine::lua::ScriptComponents::Register<LineMoveBehaviour>("LineMoveBehaviour");
  engine::lua::ScriptComponents::Register<MoveFollowBehaviour>("MoveFollowBehaviour");
}

}  // namespace Game
