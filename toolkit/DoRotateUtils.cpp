/*
 * Turns listed objects about the vertical towards a heading within a given time. Both Add
 * functions reduce their input to a ground-plane direction and hand it to Setup, which fills the
 * entry, derives a constant speed and runs the first tick. Update then ticks the entries each
 * frame and removes those whose time is up.
 */
#include "toolkit/DoRotateUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"
#include "toolkit/TickList.h"

namespace Game {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

DoRoateVo* DoRotateUtils::Entry(int32_t id) {
  for (const auto& vo : _list) {
    if (vo->id == id) return vo.get();
  }
  return nullptr;
}

void DoRotateUtils::AddLookAt(int32_t id, engine::Transform* transform, float x, float z, float time) {
  if (!transform || !transform->IsAlive()) return;
  DoRoateVo* found = Entry(id);
  const Vector3 p = transform->position();
  const float dx = x - p.x;
  const float dz = z - p.z;
  // Height is left out of the distance, so a point straight above or below the object gives no
  // heading.
  if (std::sqrt(dx * dx + dz * dz) < MinDistance) return;
  Setup(id, transform, dx, dz, time, found);
}

void DoRotateUtils::AddLookAtDirection(int32_t id, engine::Transform* transform, float x, float z, float time) {
  if (!transform || !transform->IsAlive()) return;
  Setup(id, transform, x, z, time, Entry(id));
}

void DoRotateUtils::Setup(int32_t id, engine::Transform* transform, float dirX, float dirZ, float time,
                          DoRoateVo* found) {
  if (!found) {
    _list.push_back(std::make_unique<DoRoateVo>());
    found = _list.back().get();
  }
  found->transform = transform;
  found->id = id;
  found->target = Quaternion::LookRotation(Vector3(dirX, 0, dirZ), Vector3::up);
  const float targetYaw = found->target.eulerAngles().y;
  const float currentYaw = transform->eulerAngles().y;
  // Takes the shorter way round: yaw 350 to 10 differs by 340, which becomes -20, so the turn is
  // 20 degrees and over 2 s runs at 10 degrees per second.
  float d = Mathf::Repeat(currentYaw - targetYaw, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  // A turn with no time to take snaps (rather than dividing by zero into a NaN speed).
  found->speed = time > 0 ? std::fabs(d) / time : std::numeric_limits<float>::infinity();
  found->currTime = 0;
  found->totalTime = time;
  // The result is not used, so even a turn that finishes here stays in the list until the next
  // Update removes it.
  UpdateVo(*found, engine::Time::deltaTime());
}

void DoRotateUtils::RemoveLookAt(int32_t id) {
  auto it =
      std::find_if(_list.begin(), _list.end(), [id](const std::unique_ptr<DoRoateVo>& vo) { return vo->id == id; });
  if (it != _list.end()) _list.erase(it);
}

bool DoRotateUtils::UpdateVo(DoRoateVo& vo, float dt) {
  engine::Transform* t = vo.transform.get();
  if (!t) return true;  // its object is gone
  vo.currTime += dt;
  const Quaternion current = t->rotation();
  // Infinity needs its own branch: multiplied by a frame time of 0 it would give NaN, and the
  // comparison below would fail.
  if (std::isinf(vo.speed)) {
    t->setRotation(vo.target);
  } else {
    const float maxDelta = vo.speed * dt;
    // At 10 degrees per second and 0.1 s the limit is 1 degree; with 0.6 left the target itself is
    // set, which leaves no rounding remainder.
    if (Quaternion::Angle(current, vo.target) <= maxDelta) {
      t->setRotation(vo.target);  // lands exactly on the heading
    } else {
      t->setRotation(Quaternion::RotateTowards(current, vo.target, maxDelta));
    }
  }
  // Time alone ends the entry, not the angle reached.
  return vo.currTime >= vo.totalTime;
}

void DoRotateUtils::Update() {
  const float dt = engine::Time::deltaTime();
  const std::size_t n = _list.size();
  for (std::size_t i = 0; i < n; ++i) {
    DoRoateVo* vo = _list[i].get();
    // Finished entries are gathered first and erased after the loop, so the indexes stay valid
    // while it runs.
    if (UpdateVo(*vo, dt)) _deleteList.push_back(vo);
  }
  detail::RemoveFinished(_list, _deleteList);
}

void DoRotateUtils::ClearAll() {
  // Cleared together, because the delete list holds plain pointers to entries that the first line
  // has just destroyed.
  _list.clear();
  _deleteList.clear();
}

}  // namespace Game
