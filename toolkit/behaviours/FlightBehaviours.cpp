/*
 * Moves objects towards a point or a transform frame by frame and calls a held script function on
 * arrival: along a curve, in a straight line, or by easing. A setter stores target and speed, and
 * Update then moves the object by an amount that follows from speed and frame time. In
 * CurveBehaviour and DiffuseMoveBehaviour m_IsPlay makes the setters ignore calls during a flight
 * and ends it after one callback. LineMoveBehaviour and MoveFollowBehaviour have no such flag and
 * call the function in each frame spent within reach.
 */
#include "toolkit/behaviours/FlightBehaviours.h"

#include <algorithm>

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "toolkit/behaviours/HeldFunction.h"

namespace Game {

namespace {
// Bundles may carry the family before any script binding is opened.
const bool registered = (RegisterFlightBehaviourTypes(), true);
}  // namespace

using engine::Vector3;

namespace {

// A step of `s` toward `to`, landing on it when it is no farther.
Vector3 StepToward(const Vector3& from, const Vector3& to, float s) {
  return Vector3::Distance(from, to) > s ? Vector3::MoveTowards(from, to, s) : to;
}

// A null transform, one without an object and one on an inactive object all give the same answer,
// so callers need no null check of their own.
bool Active(const engine::Transform* t) { return t && t->gameObject() && t->gameObject()->activeInHierarchy(); }

}  // namespace

// The three weights add up to 1. At t = 0.5 they are 0.25, 0.5 and 0.25, so the curve is drawn
// towards centerPos without passing through it; t = 0 gives startPos and t = 1 gives endPos.
Vector3 CurveBehaviour::GetBezierPoint(float t, const Vector3& startPos, const Vector3& centerPos, const Vector3& endPos) {
  const float u = 1 - t;
  return startPos * (u * u) + centerPos * (2 * t * u) + endPos * (t * t);
}

void CurveBehaviour::MakeControlPoint(const Vector3& end, float angle, float centerDis, float offsetDis) {
  const float dist = Vector3::Distance(m_StartPos, end);
  // Start and end that nearly coincide get a zero direction instead of a division by almost 0.
  const Vector3 d = dist <= 1e-5f ? Vector3() : (end - m_StartPos) * (1.0f / dist);
  const Vector3 up = engine::Quaternion::AngleAxis(angle, transform()->forward()) * Vector3::up;
  m_CtrlPos = m_StartPos + d * (dist * centerDis) + up * offsetDis;
}

void CurveBehaviour::SetCurvePos(const Vector3& target, float angle, float centerDis, float offsetDis, float speed1) {
  if (m_IsPlay) return;
  m_TargetPos = target;
  m_Speed = speed1;
  m_StartPos = transform()->position();
  // Turning comes first because MakeControlPoint reads the new forward direction.
  transform()->LookAt(target);
  MakeControlPoint(target, angle, centerDis, offsetDis);
  m_IsPlay = true;
  m_Time = 0;
}

void CurveBehaviour::SetCurveTrans(engine::Transform* target, float offsetY, float angle, float centerDis,
                                   float offsetDis, float speed1) {
  // A target that is unusable or about to be destroyed changes nothing, and neither does a call
  // during a flight; the function is not called in these cases.
  if (!target || !target->IsAlive() || target->IsDestroyPending() || m_IsPlay) return;
  m_Target = target;
  m_OffsetY = offsetY;
  m_Speed = speed1;
  const Vector3 end = target->position() + Vector3(0, offsetY, 0);
  // The last end point seen, so that a flight whose end object goes away finishes toward it.
  m_TransformPos = end;
  m_StartPos = transform()->position();
  transform()->LookAt(end);
  MakeControlPoint(end, angle, centerDis, offsetDis);
  m_IsPlay = true;
  m_Time = 0;
}

// Turns the flight towards a fixed end while start, control point and curve time stay. Clearing
// m_IsMoving drops the step still under way, so that the next Update works with the new end.
void CurveBehaviour::ChangeToPos(const Vector3& pos) {
  m_Target = nullptr;
  m_IsMoving = false;
  m_TargetPos = pos;
}

void CurveBehaviour::MoveToTarget() {
  engine::Transform* t = transform();
  const float s = m_Speed * engine::Time::deltaTime();
  const float dist = Vector3::Distance(t->position(), m_TargetPos);
  if (dist > s) {
    m_IsMoving = true;
    t->LookAt(m_TargetPos);
    t->setPosition(Vector3::MoveTowards(t->position(), m_TargetPos, s));
  } else {
    if (dist > 0) t->setPosition(m_TargetPos);
    m_IsMoving = false;
  }
}

void CurveBehaviour::Finish() {
  // Cleared before the call, so that the function can start the next flight at once; the setters
  // would ignore it otherwise.
  m_IsPlay = false;
  CallHeld(LucFunc);
}

void CurveBehaviour::Update() {
  if (!m_IsPlay) return;
  if (!gameObject()->activeInHierarchy()) {
    Finish();
    return;
  }
  // While the last curve point is unreached, only the movement goes on and m_Time stands still, so
  // a slow object lags behind without cutting the curve.
  if (m_IsMoving) {
    MoveToTarget();
    return;
  }
  // m_Time adds up frame seconds and is used directly as the curve parameter, so the curve takes
  // about 1 second plus the frames spent catching up.
  if (m_Time > 1) {
    Finish();
    return;
  }
  if (!m_Target.IsGone() && m_Target) {
    engine::Transform* end = m_Target.get();
    if (Active(end)) {
      // Read anew each time so that the curve bends after a moving target; the value also serves
      // as the end should the target go away.
      m_TransformPos = end->position() + Vector3(0, m_OffsetY, 0);
      m_TargetPos = GetBezierPoint(m_Time, m_StartPos, m_CtrlPos, m_TransformPos);
      MoveToTarget();
    } else {
      m_IsMoving = false;
      m_TargetPos = m_TransformPos;
      // With the target cleared, the following frames take the last branch and fly on along the
      // same curve to the stored end.
      m_Target = nullptr;
    }
  } else if (m_Target.IsGone()) {
    // A destroyed end object: finish toward the last end point seen, as for an inactive one.
    m_IsMoving = false;
    m_TargetPos = m_TransformPos;
    m_Target = nullptr;
  } else {
    const Vector3 p = GetBezierPoint(m_Time, m_StartPos, m_CtrlPos, m_TargetPos);
    transform()->LookAt(p);
    transform()->setPosition(StepToward(transform()->position(), p, m_Speed * engine::Time::deltaTime()));
  }
  m_Time += engine::Time::deltaTime();
}

void CurveBehaviour::OnDestroy() { LucFunc = {}; }

// The object heads for endPos; targetPos is a second point whose nearness also ends the flight.
void DiffuseMoveBehaviour::SetTargetTrans(const Vector3& targetPos, const Vector3& endPos, float speed) {
  if (m_IsPlay) return;
  m_TargetPos = targetPos;
  m_EndPos = endPos;
  m_Speed = speed;
  transform()->LookAt(endPos);
  m_IsPlay = true;
}

void DiffuseMoveBehaviour::Update() {
  if (!m_IsPlay) return;
  const float s = m_Speed * engine::Time::deltaTime();
  const Vector3 at = transform()->position();
  // Coming within one step of either point is arrival. That last step is not taken, so the object
  // stops up to s short.
  if (Vector3::Distance(at, m_EndPos) > s && Vector3::Distance(at, m_TargetPos) > s) {
    transform()->setPosition(Vector3::MoveTowards(at, m_EndPos, s));
    return;
  }
  // Cleared first, so that the function may call SetTargetTrans again.
  m_IsPlay = false;
  CallHeld(LucFunc);
}

void DiffuseMoveBehaviour::OnDestroy() { LucFunc = {}; }

void LineMoveBehaviour::SetTargetPos(const Vector3& pos, float speed) {
  m_Speed = speed;
  m_TransformPos = pos;
  // Keeps Update from replacing the fixed point with the position of a transform set earlier.
  m_IsEmptyTarget = true;
  transform()->LookAt(pos);
}

void LineMoveBehaviour::SetTargetTrans(engine::Transform* target, float offsetY, float speed) {
  if (!target || !target->IsAlive() || target->IsDestroyPending()) {
    // An unusable target drops the function, while the earlier target and speed stay in force.
    LucFunc = {};
    return;
  }
  m_Target = target;
  m_IsEmptyTarget = false;
  m_OffsetY = offsetY;
  m_Speed = speed;
  transform()->LookAt(target->position() + Vector3(0, offsetY, 0));
}

void LineMoveBehaviour::Update() {
  const float s = m_Speed * engine::Time::deltaTime();
  if (!m_IsEmptyTarget) {
    engine::Transform* t = m_Target.get();
    // An inactive or destroyed target leaves the point as it was, so the flight goes on to where
    // the target was last seen.
    if (Active(t)) m_TransformPos = t->position() + Vector3(0, m_OffsetY, 0);
  }
  const Vector3 at = transform()->position();
  if (Vector3::Distance(at, m_TransformPos) > s) {
    transform()->LookAt(m_TransformPos);
    transform()->setPosition(Vector3::MoveTowards(at, m_TransformPos, s));
  } else {
    CallHeld(LucFunc);
  }
}

void LineMoveBehaviour::OnDestroy() { LucFunc = {}; }

void MoveFollowBehaviour::SetData(engine::Transform* trans, float sp, float y, engine::lua::LuaFunction callback) {
  target = trans;
  speed = sp;
  offsetY = y;
  _luaFunc = std::move(callback);
  // Update does nothing while this handle or target is empty.
  _trans = transform();
}

void MoveFollowBehaviour::Update() {
  engine::Transform* t = target.get();
  engine::Transform* own = _trans.get();
  if (!t || !own) return;
  const Vector3 goal = t->position() + Vector3(0, offsetY, 0);
  // The fraction of the remaining way covered in this frame: speed 5 at 0.02 seconds gives 0.1.
  // The upper bound stops a long frame from overshooting the goal, and the lower one stops a
  // negative speed from moving away.
  const float f = std::clamp(engine::Time::deltaTime() * speed, 0.0f, 1.0f);
  const Vector3 at = own->position();
  const Vector3 next = at + (goal - at) * f;
  own->setPosition(next);
  // Easing only draws closer by fractions, so coming within 1.5 units counts as arrival.
  if (Vector3::Distance(next, goal) < 1.5f) CallHeld(_luaFunc);
}

void MoveFollowBehaviour::OnDestroy() { _luaFunc = {}; }

void RegisterFlightBehaviourTypes() {
  (void)registered;
  using engine::TypeBuilder;
  // CurveBehaviour stands for the whole family; once both registries know it, a repeated call
  // registers nothing twice.
  if (engine::TypeRegistry::Find("CurveBehaviour") && engine::content::ContentTypes::Find("CurveBehaviour")) return;
  TypeBuilder<CurveBehaviour, engine::Behaviour>("CurveBehaviour", "Behaviour")
      .Field("m_Speed", &CurveBehaviour::m_Speed)
      .Field("m_Target", &CurveBehaviour::m_Target, "Transform")
      .Field("m_OffsetY", &CurveBehaviour::m_OffsetY)
      .Field("m_TransformPos", &CurveBehaviour::m_TransformPos)
      .Field("m_StartPos", &CurveBehaviour::m_StartPos)
      .Field("m_CtrlPos", &CurveBehaviour::m_CtrlPos)
      .Field("m_TargetPos", &CurveBehaviour::m_TargetPos)
      .Field("m_IsMoving", &CurveBehaviour::m_IsMoving)
      .Field("m_Time", &CurveBehaviour::m_Time)
      .Field("m_IsPlay", &CurveBehaviour::m_IsPlay)
      .Register();
  engine::content::RegisterRegistryComponent<CurveBehaviour>("CurveBehaviour");
  TypeBuilder<DiffuseMoveBehaviour, engine::Behaviour>("DiffuseMoveBehaviour", "Behaviour")
      .Field("m_EndPos", &DiffuseMoveBehaviour::m_EndPos)
      .Field("m_Speed", &DiffuseMoveBehaviour::m_Speed)
      .Field("m_TargetPos", &DiffuseMoveBehaviour::m_TargetPos)
      .Field("m_IsPlay", &DiffuseMoveBehaviour::m_IsPlay)
      .Register();
  engine::content::RegisterRegistryComponent<DiffuseMoveBehaviour>("DiffuseMoveBehaviour");
  TypeBuilder<LineMoveBehaviour, engine::Behaviour>("LineMoveBehaviour", "Behaviour")
      .Field("m_Target", &LineMoveBehaviour::m_Target, "Transform")
      .Field("m_OffsetY", &LineMoveBehaviour::m_OffsetY)
      .Field("m_Speed", &LineMoveBehaviour::m_Speed)
      .Field("m_TransformPos", &LineMoveBehaviour::m_TransformPos)
      .Field("m_IsEmptyTarget", &LineMoveBehaviour::m_IsEmptyTarget)
      .Register();
  engine::content::RegisterRegistryComponent<LineMoveBehaviour>("LineMoveBehaviour");
  TypeBuilder<MoveFollowBehaviour, engine::Behaviour>("MoveFollowBehaviour", "Behaviour")
      .Field("target", &MoveFollowBehaviour::target, "Transform")
      .Field("speed", &MoveFollowBehaviour::speed)
      .Field("offsetY", &MoveFollowBehaviour::offsetY)
      .Field("_trans", &MoveFollowBehaviour::_trans, "Transform")
      .Register();
  engine::content::RegisterRegistryComponent<MoveFollowBehaviour>("MoveFollowBehaviour");
}

}  // namespace Game
