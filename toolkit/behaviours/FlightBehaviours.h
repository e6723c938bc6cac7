#pragma once
// Behaviours that move their object on their own each frame and tell a script function when it
// arrives: a flight along a quadratic curve to a point or a moving object, a straight move past
// a target point, a straight chase, and an eased follow. Each holds one script function; it is
// kept after a call and released when the behaviour is destroyed.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaState.h"
#include "engine/math/Vector3.h"

namespace Game {

class CurveBehaviour : public engine::Behaviour {
 public:
  float m_Speed = 10;
  engine::lua::LuaFunction LucFunc;
  engine::Handle<engine::Transform> m_Target;
  float m_OffsetY = 0;
  engine::Vector3 m_TransformPos;
  engine::Vector3 m_StartPos;
  engine::Vector3 m_CtrlPos;
  engine::Vector3 m_TargetPos;
  bool m_IsMoving = false;
  float m_Time = 0;
  bool m_IsPlay = false;

  // A flight to a fixed point; ignored while a flight is under way.
  void SetCurvePos(const engine::Vector3& target, float angle, float centerDis, float offsetDis, float speed1);
  // A flight to a moving object, ending at its position raised by offsetY; ignored without a
  // live target or while a flight is under way.
  void SetCurveTrans(engine::Transform* target, float offsetY, float angle, float centerDis, float offsetDis,
                     float speed1);
  // The flight under way goes on to the fixed point `pos`.
  void ChangeToPos(const engine::Vector3& pos);
  // (1 − t)² × startPos + 2t(1 − t) × centerPos + t² × endPos.
  static engine::Vector3 GetBezierPoint(float t, const engine::Vector3& startPos, const engine::Vector3& centerPos,
                                        const engine::Vector3& endPos);

  void Update() override;
  void OnDestroy() override;

 private:
  void MakeControlPoint(const engine::Vector3& end, float angle, float centerDis, float offsetDis);
  void MoveToTarget();
  void Finish();
};

class DiffuseMoveBehaviour : public engine::Behaviour {
 public:
  engine::lua::LuaFunction LucFunc;
  engine::Vector3 m_EndPos;
  float m_Speed = 10;
  engine::Vector3 m_TargetPos;
  bool m_IsPlay = false;

  void SetTargetTrans(const engine::Vector3& targetPos, const engine::Vector3& endPos, float speed);
  void Update() override;
  void OnDestroy() override;
};

class LineMoveBehaviour : public engine::Behaviour {
 public:
  engine::lua::LuaFunction LucFunc;
  engine::Handle<engine::Transform> m_Target;
  float m_OffsetY = 0;
  float m_Speed = 10;
  engine::Vector3 m_TransformPos;
  bool m_IsEmptyTarget = false;

  void SetTargetPos(const engine::Vector3& pos, float speed);
  // A null or destroyed target releases the arrival function; the chase goes on unchanged.
  void SetTargetTrans(engine::Transform* target, float offsetY, float speed);
  void Update() override;
  void OnDestroy() override;
};

class MoveFollowBehaviour : public engine::Behaviour {
 public:
  engine::Handle<engine::Transform> target;
  float speed = 0;
  float offsetY = 0;
  engine::lua::LuaFunction _luaFunc;
  engine::Handle<engine::Transform> _trans;

  void SetData(engine::Transform* trans, float sp, float y, engine::lua::LuaFunction callback);
  void Update() override;
  void OnDestroy() override;
};

// Type registry and bundle component entries of the family.
void RegisterFlightBehaviourTypes();

}  // namespace Game
