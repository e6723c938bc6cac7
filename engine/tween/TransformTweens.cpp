/*
 * Builds the local move and the local jump on top of the tween core. Both hold the transform
 * through a handle, read its local position in the getter when the tween starts and write it in
 * the setter. The jump is wrapped in a sequence, which carries the target and the alive test for
 * it.
 */
#include "engine/tween/TransformTweens.h"

#include <cmath>
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine::tween {
namespace {

Vector3 Snap(const Vector3& v, bool snapping) {
  return snapping ? Vector3(std::round(v.x), std::round(v.y), std::round(v.z)) : v;
}

}  // namespace

TweenerPtr DoLocalMove(Transform& transform, const Vector3& to, float duration, bool snapping) {
  Handle<Transform> target(&transform);
  Tweener::Spec spec;
  spec.end = {to.x, to.y, to.z, 0};
  spec.dims = 3;
  spec.duration = duration;
  spec.getter = [target]() -> Values {
    Vector3 p = target ? target->localPosition() : Vector3();
    return {p.x, p.y, p.z, 0};
  };
  spec.setter = [target, snapping](const Values& v) {
    if (Transform* t = target.get()) t->setLocalPosition(Snap(Vector3(v[0], v[1], v[2]), snapping));
  };
  TweenerPtr tw = Tween::Start(std::move(spec));
  tw->SetTarget(&transform, [target] { return target.get() != nullptr; });
  return tw;
}

SequencePtr DoLocalJump(Transform& transform, const Vector3& to, float power, int numJumps, float duration,
                        bool snapping) {
  Handle<Transform> target(&transform);
  // Shared by the two lambdas: the getter fills it at the start, the setter reads it on each step.
  auto from = std::make_shared<Vector3>();
  const int hops = numJumps < 1 ? 1 : numJumps;
  Tweener::Spec spec;
  spec.start = {0, 0, 0, 0};
  spec.end = {1, 0, 0, 0};
  spec.dims = 1;
  spec.duration = duration;
  spec.getter = [target, from]() -> Values {
    if (Transform* t = target.get()) *from = t->localPosition();
    return {0, 0, 0, 0};
  };
  spec.setter = [target, from, to, power, hops, snapping](const Values& v) {
    Transform* t = target.get();
    if (!t) return;
    const float f = v[0];
    float hop = f * static_cast<float>(hops);
    // Keeps only the fraction within the current hop. With 2 hops, f = 0.75 gives 1.5, then 0.5,
    // and the lift is power × 4 × 0.5 × 0.5 = power, the peak. At f = 1 the fraction is 0, so the
    // jump lands without lift.
    hop -= std::floor(hop);
    Vector3 p = *from + (to - *from) * f;
    p.y += power * 4.0f * hop * (1.0f - hop);
    t->setLocalPosition(Snap(p, snapping));
  };
  TweenerPtr jump = Tween::Start(std::move(spec));
  // Keeps the hops equally long in time.
  jump->SetEase(Ease::Linear);
  SequencePtr seq = Sequence::Create();
  seq->Append(jump);
  seq->SetTarget(&transform, [target] { return target.get() != nullptr; });
  return seq;
}

}  // namespace engine::tween
