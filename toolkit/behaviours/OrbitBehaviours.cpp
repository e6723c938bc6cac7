/*
 * Moves objects in two ways: RotateAroundBehaviour recomputes its own object's position each
 * frame, while the jump and drop behaviours start a tween on a child and leave the rest to the
 * tween package. Their KillMove methods find the tween again through the child it was started on,
 * so starting and stopping must agree on which child that is. Type registration runs during static
 * initialisation and can be requested again later.
 */
#include "toolkit/behaviours/OrbitBehaviours.h"

#include <cmath>
#include <numbers>

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/tween/TransformTweens.h"

namespace Game {

namespace {
// Bundles may carry the family before any script binding is opened.
const bool registered = (RegisterOrbitBehaviourTypes(), true);
}  // namespace

using engine::Vector3;

// The angle reached so far and randAng are kept, so a new centre or radius takes effect from the
// present point of the circle. A null target stops the motion until another is set.
void RotateAroundBehaviour::SetRotateData(engine::Transform* target, float speed, float radius) {
  center = target;
  rotationSpeed = speed;
  rotationRadius = radius;
}

// Replaces any randAng loaded with the component; Update only reads it, so the tilt of the orbit
// does not change from frame to frame.
void RotateAroundBehaviour::Start() { randAng = static_cast<float>(engine::Random::Range(0, 181)); }

void RotateAroundBehaviour::Update() {
  engine::Transform* c = center.get();
  // Without a live centre the object stays where it is and progress does not advance.
  if (!c) return;
  constexpr float kTurn = 2 * std::numbers::pi_v<float>;
  progress += engine::Time::deltaTime() * rotationSpeed;
  // Taking off a full turn keeps progress small, where a float is still precise, without changing
  // the angle. At speed 5 a frame of 0.02 s adds 0.1, so 6.25 becomes 6.35 and then about 0.067.
  if (progress >= kTurn) progress -= kTurn;
  const Vector3 cp = c->position();
  const Vector3 p(cp.x + rotationRadius * std::cos(progress), cp.y + rotationRadius * std::sin(progress), 0);
  // The offset from the centre is turned about the vertical axis and then added back, so objects
  // with different randAng circle in differently turned planes. AngleAxis takes degrees, whereas
  // progress is in radians.
  transform()->setPosition(cp + engine::Quaternion::AngleAxis(randAng, Vector3::up) * (p - cp));
}

engine::tween::SequencePtr JumpBehaviour::DoLocalJump(float jumpLen, float power, int count, float duration) {
  engine::Transform* t = transform();
  if (t->childCount() == 0) return nullptr;
  engine::Transform* child = t->GetChild(t->childCount() - 1);
  return engine::tween::DoLocalJump(*child, Vector3(0, 0, jumpLen), power, count, duration, false);
}

// The last child is looked up afresh, so a child added after DoLocalJump would be the one
// addressed here, and the jump of the earlier one would go on.
void JumpBehaviour::KillMove() {
  engine::Transform* t = transform();
  if (t->childCount() == 0) return;
  engine::tween::Tween::Kill(t->GetChild(t->childCount() - 1));
}

void JumpDropDownBehaviour::DoLocalDrop(float dropHeight, float duration, float jumpLen, float power, int count,
                                        float jumpDuration) {
  engine::Transform* t = transform();
  if (t->childCount() == 0) return;
  // Taken once; a child destroyed since counts as unset.
  if (!m_Child) m_Child = t->GetChild(0);
  engine::Transform* child = m_Child.get();
  if (!child) return;
  auto seq = engine::tween::Sequence::Create();
  // The sequence is tied to the child, which is what KillMove passes to Kill. The liveness test
  // captures a copy of the handle and not this behaviour, so it stays valid after the behaviour is
  // destroyed.
  seq->SetTarget(child, [h = m_Child] { return h.get() != nullptr; });
  seq->Append(engine::tween::DoLocalJump(*child, Vector3(0, 0, jumpLen), power, count, jumpDuration, false));
  // Runs after the jump and ends at a fixed local point, whatever the child's starting position:
  // with jumpLen 3 and dropHeight 2 the child lands at (0,0,3), then falls to (0,-2,3).
  seq->Append(engine::tween::DoLocalMove(*child, Vector3(0, -dropHeight, jumpLen), duration));
}

// Uses the stored child and not the current first one, so reordering the children does not lose
// the running tween. With no stored child there is nothing to stop.
void JumpDropDownBehaviour::KillMove() {
  if (engine::Transform* child = m_Child.get()) engine::tween::Tween::Kill(child);
}

engine::tween::TweenerPtr DropDownBehaviour::DoLocalDrop(float dropHeight, float duration) {
  engine::Transform* t = transform();
  if (t->childCount() == 0) return nullptr;
  engine::Transform* child = t->GetChild(0);
  const Vector3 p = child->localPosition();
  // The fall is relative to where the child is now: from (1,5,0) with dropHeight 2 it ends at
  // (1,3,0). A second call after that would go on to (1,1,0).
  return engine::tween::DoLocalMove(*child, Vector3(p.x, p.y - dropHeight, p.z), duration);
}

void DropDownBehaviour::KillMove() {
  engine::Transform* t = transform();
  if (t->childCount() == 0) return;
  engine::tween::Tween::Kill(t->GetChild(0));
}

void RegisterOrbitBehaviourTypes() {
  (void)registered;
  using engine::TypeBuilder;
  // One name stands for the whole family, and it must be present in both registries, because each
  // type is entered in both. This makes repeated calls harmless, such as the one from the script
  // binding after static initialisation.
  if (engine::TypeRegistry::Find("RotateAroundBehaviour") && engine::content::ContentTypes::Find("RotateAroundBehaviour")) return;
  TypeBuilder<RotateAroundBehaviour, engine::Behaviour>("RotateAroundBehaviour", "Behaviour")
      .Field("center", &RotateAroundBehaviour::center, "Transform")
      .Field("rotationSpeed", &RotateAroundBehaviour::rotationSpeed)
      .Field("rotationRadius", &RotateAroundBehaviour::rotationRadius)
      .Field("progress", &RotateAroundBehaviour::progress)
      .Field("randAng", &RotateAroundBehaviour::randAng)
      .Register();
  engine::content::RegisterRegistryComponent<RotateAroundBehaviour>("RotateAroundBehaviour");
  TypeBuilder<JumpBehaviour, engine::Behaviour>("JumpBehaviour", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<JumpBehaviour>("JumpBehaviour");
  TypeBuilder<JumpDropDownBehaviour, engine::Behaviour>("JumpDropDownBehaviour", "Behaviour")
      .Field("m_Child", &JumpDropDownBehaviour::m_Child, "Transform")
      .Register();
  engine::content::RegisterRegistryComponent<JumpDropDownBehaviour>("JumpDropDownBehaviour");
  TypeBuilder<DropDownBehaviour, engine::Behaviour>("DropDownBehaviour", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<DropDownBehaviour>("DropDownBehaviour");
}

}  // namespace Game
