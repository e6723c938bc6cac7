#pragma once
// The scripts' turn list: objects turned over a given time to face a point or a direction of the
// ground plane, all ticked once a frame by the app's update component.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"

namespace Game {

// One entry of the turn list (the type name is spelled so: scripts and data know it by it).
struct DoRoateVo {
  int32_t id = 0;                               // the script's key, unique within the list
  engine::Handle<engine::Transform> transform;  // the object turned (not owned)
  engine::Quaternion target;                    // the rotation to reach, level
  float speed = 0;                              // degrees per second; infinite: snap
  float currTime = 0;                           // seconds turned so far
  float totalTime = 0;                          // seconds the turn takes
};

class DoRotateUtils {
 public:
  DoRotateUtils() = delete;

  // Ground-plane points nearer than this give no heading.
  static constexpr float MinDistance = 0.1f;

  // Turns the object, over time seconds, to face the ground-plane point (x, z); a point nearer
  // than MinDistance on the ground plane changes nothing. The entry of id is reused in place.
  // The first tick runs inside the call. A time of 0 or less snaps onto the heading.
  static void AddLookAt(int32_t id, engine::Transform* transform, float x, float z, float time);
  // The same towards the ground-plane direction (x, z), without the distance test.
  static void AddLookAtDirection(int32_t id, engine::Transform* transform, float x, float z, float time);
  static void RemoveLookAt(int32_t id);
  // One tick with the frame's scaled time; finished entries are removed. An entry whose object
  // has been destroyed is dropped.
  static void Update();
  static void ClearAll();

  static const std::vector<std::unique_ptr<DoRoateVo>>& List() { return _list; }
  static const DoRoateVo* Find(int32_t id) { return Entry(id); }

 private:
  static DoRoateVo* Entry(int32_t id);
  static void Setup(int32_t id, engine::Transform* transform, float dirX, float dirZ, float time, DoRoateVo* found);
  static bool UpdateVo(DoRoateVo& vo, float dt);

  static inline std::vector<std::unique_ptr<DoRoateVo>> _list;
  static inline std::vector<DoRoateVo*> _deleteList;
};

}  // namespace Game
