/*
 * Moves, turns, scales and re-parents transforms, reads their placement back as single numbers,
 * and steers navigation agents. The functions keep no state of their own; a timed DoLookAt hands
 * the turn to a tween, and the other calls act directly. Euler input goes through EulerDegrees,
 * vector results leave through Write3, and both GetAroundPosition forms share Around. The agent
 * calls that set a destination do nothing while the agent is off the navigation mesh.
 */
#include "toolkit/GoUtils.h"

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/NavMesh.h"
#include "engine/physics/NavMeshAgent.h"
#include "engine/tween/LookAtTween.h"
#include "engine/ui/UIObject.h"

namespace Game {

using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// Degrees to radians as the scripts' helpers always did, then the engine's Euler rotation.
Quaternion EulerDegrees(float x, float y, float z) {
  // The two factors cancel apart from float rounding, so Euler gets degrees: 90 stays about 90.
  return Quaternion::Euler(x * kDegToRad * kRadToDeg, y * kDegToRad * kRadToDeg, z * kDegToRad * kRadToDeg);
}

void Write3(const Vector3& v, Out<float>& x, Out<float>& y, Out<float>& z) {
  *x = v.x;
  *y = v.y;
  *z = v.z;
}

// Offsets in the frame of forward, with world up: distance goes to the left and forwardDis ahead.
// From (10, 0, 10) facing (0, 0, 1), distance 2 and forwardDis 3 give (8, 0, 13); a negative
// distance goes to the right.
Vector3 Around(const Vector3& position, const Vector3& forward, float distance, float forwardDis) {
  return position + Quaternion::LookRotation(forward, Vector3::up) * Vector3(-distance, 0, forwardDis);
}

}  // namespace

void GoUtils::SetActive(engine::Transform& t, bool active) { t.gameObject()->SetActive(active); }

void GoUtils::SetPosition(engine::Transform& t, float x, float y, float z) { t.setPosition({x, y, z}); }

void GoUtils::SetPosition(engine::GameObject& obj, engine::Transform& to) { obj.transform()->setPosition(to.position()); }

void GoUtils::SetRotation(engine::Transform& t, float x, float y, float z) { t.setRotation(EulerDegrees(x, y, z)); }

void GoUtils::LookDirection(engine::Transform& t, float x, float y, float z) {
  t.setRotation(Quaternion::LookRotation({x, y, z}, Vector3::up));
}

void GoUtils::SetScale(engine::Transform& t, float x, float y, float z) { t.setLocalScale({x, y, z}); }

void GoUtils::SetPositionAndRotation(engine::Transform& t, float x, float y, float z, float rx, float ry, float rz) {
  t.setPosition({x, y, z});
  t.setRotation(EulerDegrees(rx, ry, rz));
}

void GoUtils::SetPositionAndLookAt(engine::Transform& t, float x, float y, float z) {
  // Turns before moving, so the facing runs from the old position towards the new one. After the
  // move the target would be the transform's own position, which leaves no direction to look in.
  t.LookAt({x, y, z});
  t.setPosition({x, y, z});
}

void GoUtils::DoLookAt(engine::Transform& t, float x, float y, float z, float time) {
  if (time > 0)
    engine::tween::DoLookAt(t, {x, y, z}, time);
  else
    t.LookAt({x, y, z});
}

void GoUtils::SetPositionByTransform(engine::Transform& t1, engine::Transform& t2) { t1.setPosition(t2.position()); }

void GoUtils::SetRotationByTransform(engine::Transform& t1, engine::Transform& t2) { t1.setRotation(t2.rotation()); }

void GoUtils::SetScaleByTransform(engine::Transform& t1, engine::Transform& t2) { t1.setLocalScale(t2.localScale()); }

// Position and rotation are copied in world space but scale is local, so under parents of
// different scale the two can still differ in size.
void GoUtils::SetAllByTransform(engine::Transform& t1, engine::Transform& t2) {
  SetPositionByTransform(t1, t2);
  SetRotationByTransform(t1, t2);
  SetScaleByTransform(t1, t2);
}

void GoUtils::FixLocalPosition(engine::Transform& fix, engine::GameObject& obj, engine::Transform& t) {
  // The point is taken into fix's space and stored as obj's local position, so obj lands on t when
  // its parent is fix.
  obj.transform()->setLocalPosition(fix.InverseTransformPoint(t.position()));
}

void GoUtils::SetLocalPosition(engine::Transform& t, float x, float y, float z) { t.setLocalPosition({x, y, z}); }

void GoUtils::SetLocalRotation(engine::Transform& t, float x, float y, float z) {
  t.setLocalRotation(EulerDegrees(x, y, z));
}

void GoUtils::SetLocalPositionAndRotation(engine::Transform& t, float x, float y, float z, float rx, float ry,
                                          float rz) {
  t.setLocalPosition({x, y, z});
  t.setLocalRotation(EulerDegrees(rx, ry, rz));
}

void GoUtils::SetParentAndReset(engine::Transform& t, engine::Transform* parent) {
  t.SetParent(parent, true);
  // These follow SetParent because local values count from the new parent; they replace whatever
  // placement the re-parenting left.
  t.setLocalPosition({0, 0, 0});
  t.setLocalRotation(EulerDegrees(0, 0, 0));
  t.setLocalScale({1, 1, 1});
}

void GoUtils::InitAll(engine::Transform& t) {
  // Unlike SetParentAndReset, position and rotation are zeroed in world space, whatever the
  // parent; only scale is local.
  t.setPosition({0, 0, 0});
  t.setRotation(EulerDegrees(0, 0, 0));
  t.setLocalScale({1, 1, 1});
}

void GoUtils::Move(engine::Transform& t, float x, float y, float z) { t.setPosition(t.position() + Vector3(x, y, z)); }

void GoUtils::SetLayerRecursively(engine::GameObject& obj, int layer) {
  // Only objects that carry a renderer get the layer; the false leaves inactive ones out.
  for (engine::Renderer* r : obj.GetComponentsInChildren<engine::Renderer>(false))
    if (r->gameObject()) r->gameObject()->setLayer(layer);
}

void GoUtils::GetPosition(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z) {
  Write3(t.position(), x, y, z);
}

void GoUtils::GetForward(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z) {
  Write3(t.forward(), x, y, z);
}

void GoUtils::GetRight(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z) { Write3(t.right(), x, y, z); }

void GoUtils::GetRotation(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z, Out<float>& w) {
  const Quaternion q = t.rotation();
  *x = q.x;
  *y = q.y;
  *z = q.z;
  *w = q.w;
}

void GoUtils::GetEulerAngles(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z) {
  Write3(t.eulerAngles(), x, y, z);
}

void GoUtils::GetAroundPosition(engine::Transform& t, float distance, float forwardDis, Out<float>& x, Out<float>& y,
                                Out<float>& z) {
  Write3(Around(t.position(), t.forward(), distance, forwardDis), x, y, z);
}

void GoUtils::GetAroundPositionByForward(float fx, float fy, float fz, float px, float py, float pz, float distance,
                                         float forwardDis, Out<float>& x, Out<float>& y, Out<float>& z) {
  Write3(Around({px, py, pz}, {fx, fy, fz}, distance, forwardDis), x, y, z);
}

std::string GoUtils::GetFullPath(engine::Transform& current) {
  std::vector<std::string> names;
  for (engine::Transform* t = &current; t; t = t->parent()) {
    engine::GameObject* go = t->gameObject();
    std::string name = go ? go->name() : std::string();
    if (go) {
      // A UI object's own name, when not empty, replaces that of the game object.
      auto* info = go->GetComponent<engine::ui::DisplayObjectInfo>();
      if (info && info->displayObject && info->displayObject->owner() && !info->displayObject->owner()->name().empty())
        name = info->displayObject->owner()->name();
    }
    names.push_back(std::move(name));
  }
  std::string path;
  // Names were gathered from the leaf up, so they are joined backwards: Btn, Panel, Root become
  // "Root.Panel.Btn". A level without a game object still adds an empty part.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) path += '.';
    path += *it;
  }
  return path;
}

void GoUtils::SetNavmeshDestination(engine::NavMeshAgent& agent, float x, float y, float z, bool updateRotation) {
  if (!agent.isOnNavMesh()) return;
  // StopNavmeshMove leaves the agent stopped, so the stop must be lifted for it to move again.
  agent.setIsStopped(false);
  agent.setUpdateRotation(updateRotation);
  agent.ResetPath();
  agent.setDestination({x, y, z});
}

void GoUtils::StopNavmeshMove(engine::NavMeshAgent& agent, engine::Transform& t) {
  if (!agent.isOnNavMesh()) return;
  agent.setIsStopped(true);
  agent.ResetPath();
  agent.setDestination(t.position());
}

void GoUtils::NavmeshWarp(engine::NavMeshAgent& agent, float x, float y, float z) {
  // Values nearer to zero than 0.001 become 0: -0.0004 turns into 0, while 0.002 stays.
  auto snap = [](float v) { return std::fabs(v) < 0.001f ? 0.0f : v; };
  agent.Warp({snap(x), snap(y), snap(z)});
}

void GoUtils::GetNavmeshPosition(float x, float y, float z, Out<float>& ox, Out<float>& oy, Out<float>& oz,
                                 float maxDistance) {
  engine::NavMeshHit hit;
  // Samples 15 units below the given height, so y = 20 is looked up at 5. On a miss the caller
  // gets its own point back, with the height not lowered.
  if (engine::NavMesh::SamplePosition({x, y - 15, z}, hit, maxDistance, engine::NavMesh::AllAreas))
    Write3(hit.position, ox, oy, oz);
  else
    Write3({x, y, z}, ox, oy, oz);
}

}  // namespace Game
