/*
 * Turns a transform toward a point by tweening one number from 0 to 1 and using it as the slerp
 * fraction. The getter stores both end rotations in a shared Turn when the tween starts, and the
 * setter reads them on later steps.
 */
#include "engine/tween/LookAtTween.h"

#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"

namespace engine::tween {

TweenerPtr DoLookAt(Transform& transform, const Vector3& towards, float duration, const Vector3& up) {
  struct Turn {
    Quaternion from;
    Quaternion to;
  };
  auto turn = std::make_shared<Turn>();
  Handle<Transform> target(&transform);
  Tweener::Spec spec;
  spec.start = {0, 0, 0, 0};
  spec.end = {1, 0, 0, 0};
  spec.dims = 1;
  spec.duration = duration;
  spec.getter = [turn, target, towards, up]() -> Values {
    if (Transform* t = target.get()) {
      turn->from = t->rotation();
      turn->to = Quaternion::LookRotation(towards - t->position(), up);
    }
    return {0, 0, 0, 0};
  };
  spec.setter = [turn, target](const Values& v) {
    // Unclamped, because eases such as BackOut pass 1 before they settle.
    if (Transform* t = target.get()) t->setRotation(Quaternion::SlerpUnclamped(turn->from, turn->to, v[0]));
  };
  TweenerPtr tw = Tween::Start(std::move(spec));
  tw->SetTarget(&transform, [target] { return target.get() != nullptr; });
  return tw;
}

}  // namespace engine::tween
