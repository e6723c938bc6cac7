#pragma once
// Canned motions: circling a centre object, and hops and falls of a child of the object through
// the tween package.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace Game {

class RotateAroundBehaviour : public engine::Behaviour {
 public:
  engine::Handle<engine::Transform> center;
  float rotationSpeed = 5;   // radians per second
  float rotationRadius = 2;
  float progress = 0;        // radians
  float randAng = 0;         // degrees about world up, chosen at start

  void SetRotateData(engine::Transform* target, float speed, float radius);
  void Start() override;
  void Update() override;
};

class JumpBehaviour : public engine::Behaviour {
 public:
  // The local jump of the last child to (0, 0, jumpLen); null without a child.
  engine::tween::SequencePtr DoLocalJump(float jumpLen, float power, int count, float duration);
  void DoJump(float jumpLen, float power, int count, float duration) {}
  // Stops the tweens of the last child; nothing without one.
  void KillMove();
};

class JumpDropDownBehaviour : public engine::Behaviour {
 public:
  engine::Handle<engine::Transform> m_Child;  // taken once, the first child

  void DoLocalDrop(float dropHeight, float duration, float jumpLen, float power, int count, float jumpDuration);
  void KillMove();
};

class DropDownBehaviour : public engine::Behaviour {
 public:
  // The local move of the first child down by dropHeight; null without a child.
  engine::tween::TweenerPtr DoLocalDrop(float dropHeight, float duration);
  // Stops the tweens of the first child; nothing without one.
  void KillMove();
};

void RegisterOrbitBehaviourTypes();

}  // namespace Game
