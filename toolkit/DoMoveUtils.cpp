/*
 * Moves listed objects along straight lines, one step per frame. AddMove turns a target and a
 * speed into a velocity and a duration, and Update applies them until the time is used up. Entries
 * are looked up by id in a linear search, and finished ones are collected during the tick and
 * removed after it.
 */
#include "toolkit/DoMoveUtils.h"

#include <algorithm>
#include <limits>

#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/NavMesh.h"
#include "toolkit/TickList.h"

namespace Game {

using engine::Quaternion;
using engine::Vector3;

DoMoveVo* DoMoveUtils::Entry(int32_t id) {
  for (const auto& vo : _list) {
    if (vo->id == id) return vo.get();
  }
  return nullptr;
}

void DoMoveUtils::AddMove(int32_t id, engine::Transform* transform, float x, float y, float z, float speed,
                          bool isAdapterY, bool updateRotate) {
  if (!transform || !transform->IsAlive()) return;
  DoMoveVo* found = Entry(id);
  const Vector3 from = transform->position();
  const Vector3 to(x, y, z);
  const float dist = Vector3::Distance(from, to);
  // Tested before an entry is created or changed, so a move already running under this id goes on
  // to its old target.
  if (dist < MinDistance) return;
  if (!found) {
    _list.push_back(std::make_unique<DoMoveVo>());
    found = _list.back().get();
  }
  found->transform = transform;
  if (speed == 0) {
    // Never arrives: the entry stays (its height may still adapt) until it is removed.
    found->totalTime = std::numeric_limits<float>::infinity();
    found->step = Vector3::zero;
  } else {
    found->totalTime = dist / speed;
    // From (0, 0, 0) to (3, 0, 4) at speed 2.5 the distance is 5, the time 2 s and the step (1.5,
    // 0, 2) per second.
    found->step = (to - from) / found->totalTime;
  }
  found->id = id;
  found->currTime = 0;
  found->isAdapterY = isAdapterY;
  found->updateRotate = updateRotate;
}

void DoMoveUtils::RemoveMove(int32_t id) {
  auto it = std::find_if(_list.begin(), _list.end(), [id](const std::unique_ptr<DoMoveVo>& vo) { return vo->id == id; });
  if (it != _list.end()) _list.erase(it);
}

bool DoMoveUtils::UpdateVo(DoMoveVo& vo, float dt) {
  engine::Transform* t = vo.transform.get();
  if (!t) return true;  // its object is gone: nothing left to move
  const Vector3 oldPos = t->position();
  // The step is added to the current position, not to a stored start, so a change made to the
  // object from elsewhere between ticks carries over.
  Vector3 newPos = oldPos + vo.step * dt;
  if (vo.isAdapterY) {
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(newPos, hit, NavSampleRadius, NavAreaMask)) {
      // Replaces the vertical part of the step with a fifth of the remaining height: with the mesh
      // at 10, a height of 0 becomes 2, then 3.6.
      newPos.y = oldPos.y + (hit.position.y - oldPos.y) * HeightFollow;
    } else {
      // No mesh in reach: the height is held and only the horizontal step counts.
      newPos.y = oldPos.y;
    }
  }
  if (vo.updateRotate) {
    const Quaternion look = Quaternion::LookRotation(newPos - oldPos, Vector3::up);
    // A frame of 0.02 s gives 0.02 * 5 = 0.1, a tenth of the turn still left.
    t->setRotation(Quaternion::Lerp(t->rotation(), look, dt * TurnRate));
  }
  t->setPosition(newPos);
  vo.currTime += dt;
  return vo.currTime >= vo.totalTime;
}

void DoMoveUtils::Update() {
  const float dt = engine::Time::deltaTime();
  const std::size_t n = _list.size();
  for (std::size_t i = 0; i < n; ++i) {
    DoMoveVo* vo = _list[i].get();
    // Only noted here, because erasing inside the loop would shift the indexes. The pointers stay
    // good until the removal below, as the list owns its entries through unique_ptr.
    if (UpdateVo(*vo, dt)) _deleteList.push_back(vo);
  }
  detail::RemoveFinished(_list, _deleteList);
}

void DoMoveUtils::ClearAll() {
  _list.clear();
  _deleteList.clear();
}

}  // namespace Game
