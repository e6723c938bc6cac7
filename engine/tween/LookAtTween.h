#pragma once
// The tween package's look-at tween of a transform: turns it toward a world point over a
// duration. The end rotation is taken when the tween starts (from where the transform then
// stands); each step is a spherical step from the start rotation. The transform is the tween's
// target (Tween::Kill(transform) stops it), and a destroyed transform ends the tween without
// another write.
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"

namespace engine {
class Transform;
}

namespace engine::tween {

TweenerPtr DoLookAt(Transform& transform, const Vector3& towards, float duration, const Vector3& up = Vector3::up);

}  // namespace engine::tween
