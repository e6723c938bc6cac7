#pragma once
// The tween package's local move and local jump of a transform. Both read the start (the local
// position) when they start, write the local position on every step and have the transform as
// their target: Tween::Kill(transform) stops them where they are, and a destroyed transform ends
// them without another write.
#include "engine/math/Vector3.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace engine {
class Transform;
}

namespace engine::tween {

// Eased (the default ease) from the local position to `to`.
TweenerPtr DoLocalMove(Transform& transform, const Vector3& to, float duration, bool snapping = false);

// A sequence of `numJumps` hops (at least one) to the local point `to`: x and z run linearly to
// the end, y linearly plus `power` × 4f(1 − f), f the fraction of the current hop done.
// `snapping` rounds every written coordinate to a whole unit.
SequencePtr DoLocalJump(Transform& transform, const Vector3& to, float power, int numJumps, float duration,
                        bool snapping = false);

}  // namespace engine::tween
