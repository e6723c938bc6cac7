/*
 * Groups stateless static calls on engine objects: setters, copies between transforms, getters and
 * navigation commands. Objects come in as references and must exist; only the parent of
 * SetParentAndReset may be null. Numeric getters write each number to its own Out parameter, while
 * GetFullPath returns a string.
 */
#pragma once
// Transform, navigation and naming operations for scripts: plain numbers in, numbers out
// (vectors and rotations through output parameters, one number each). Angles are Euler degrees,
// positions world positions unless the name says local. Main thread only.
#include <string>

#include "engine/lua/Binding.h"

namespace engine {
class GameObject;
class NavMeshAgent;
class Transform;
}  // namespace engine

namespace Game {

using engine::lua::Out;

class GoUtils {
 public:
  static void SetActive(engine::Transform& t, bool active);
  static void SetPosition(engine::Transform& t, float x, float y, float z);
  static void SetPosition(engine::GameObject& obj, engine::Transform& to);
  static void SetRotation(engine::Transform& t, float x, float y, float z);
  // (x, y, z) is a direction, not a point to look at; for a point use DoLookAt.
  static void LookDirection(engine::Transform& t, float x, float y, float z);
  // Sets the local scale, although the name doesn't say so.
  static void SetScale(engine::Transform& t, float x, float y, float z);
  static void SetPositionAndRotation(engine::Transform& t, float x, float y, float z, float rx, float ry, float rz);
  static void SetPositionAndLookAt(engine::Transform& t, float x, float y, float z);
  // time is the length of the turn; zero or less turns at once.
  static void DoLookAt(engine::Transform& t, float x, float y, float z, float time);
  // In the four ByTransform calls t1 is changed and t2 is only read.
  static void SetPositionByTransform(engine::Transform& t1, engine::Transform& t2);
  static void SetRotationByTransform(engine::Transform& t1, engine::Transform& t2);
  static void SetScaleByTransform(engine::Transform& t1, engine::Transform& t2);
  static void SetAllByTransform(engine::Transform& t1, engine::Transform& t2);
  static void FixLocalPosition(engine::Transform& fix, engine::GameObject& obj, engine::Transform& t);
  static void SetLocalPosition(engine::Transform& t, float x, float y, float z);
  static void SetLocalRotation(engine::Transform& t, float x, float y, float z);
  static void SetLocalPositionAndRotation(engine::Transform& t, float x, float y, float z, float rx, float ry,
                                          float rz);
  // A null parent re-parents to the root.
  static void SetParentAndReset(engine::Transform& t, engine::Transform* parent);
  static void InitAll(engine::Transform& t);
  // The offset runs along the world axes, whichever way t faces.
  static void Move(engine::Transform& t, float x, float y, float z);
  static void SetLayerRecursively(engine::GameObject& obj, int layer);

  static void GetPosition(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z);
  static void GetForward(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z);
  static void GetRight(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z);
  // Gives the four quaternion parts, not degrees; GetEulerAngles gives degrees.
  static void GetRotation(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z, Out<float>& w);
  static void GetEulerAngles(engine::Transform& t, Out<float>& x, Out<float>& y, Out<float>& z);
  // distance is measured to the left of t and forwardDis ahead of it.
  static void GetAroundPosition(engine::Transform& t, float distance, float forwardDis, Out<float>& x,
                                Out<float>& y, Out<float>& z);
  // (fx, fy, fz) is the facing and (px, py, pz) the starting point, so no transform is needed.
  static void GetAroundPositionByForward(float fx, float fy, float fz, float px, float py, float pz, float distance,
                                         float forwardDis, Out<float>& x, Out<float>& y, Out<float>& z);
  // Dotted names from the root down to current, which is included.
  static std::string GetFullPath(engine::Transform& current);

  // Does nothing when the agent is off the navigation mesh, and the caller gets no sign of it.
  static void SetNavmeshDestination(engine::NavMeshAgent& agent, float x, float y, float z, bool updateRotation);
  static void StopNavmeshMove(engine::NavMeshAgent& agent, engine::Transform& t);
  static void NavmeshWarp(engine::NavMeshAgent& agent, float x, float y, float z);
  // Fills the outputs either way: with the sampled point, or with the input if none is found
  // within maxDistance.
  static void GetNavmeshPosition(float x, float y, float z, Out<float>& ox, Out<float>& oy, Out<float>& oz,
                                 float maxDistance);
};

}  // namespace Game
