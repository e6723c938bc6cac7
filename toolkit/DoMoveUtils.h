#pragma once
// The scripts' move list: objects moved in straight lines towards points at a given speed, all
// ticked once a frame by the app's update component instead of a behaviour per object. A move
// can follow the height of the navigation mesh and turn the object towards its motion.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"

namespace Game {

// One entry of the move list.
struct DoMoveVo {
  int32_t id = 0;                               // the script's key, unique within the list
  engine::Handle<engine::Transform> transform;  // the object moved (not owned)
  engine::Vector3 step;                         // world velocity, units per second
  float currTime = 0;                           // seconds moved so far
  float totalTime = 0;                          // seconds the whole move takes
  bool isAdapterY = false;                      // follow the navigation-mesh height
  bool updateRotate = false;                    // turn towards the motion
};

class DoMoveUtils {
 public:
  DoMoveUtils() = delete;

  // Nearer targets than this are not worth a move.
  static constexpr float MinDistance = 0.1f;
  // Navigation-mesh height sampling: search radius, area mask and the share of the height
  // difference taken each frame.
  static constexpr float NavSampleRadius = 10.0f;
  static constexpr int32_t NavAreaMask = 1;
  static constexpr float HeightFollow = 0.2f;
  // How fast the object turns towards its motion (fraction of the turn per second).
  static constexpr float TurnRate = 5.0f;

  // Starts the move of id towards (x, y, z) at speed units per second, or retargets the entry
  // of that id in place. A target nearer than MinDistance changes nothing. Does not move the
  // object itself.
  static void AddMove(int32_t id, engine::Transform* transform, float x, float y, float z, float speed,
                      bool isAdapterY, bool updateRotate);
  // Removes the first entry of that id, if any.
  static void RemoveMove(int32_t id);
  // One tick with the frame's scaled time: every entry moves, the finished ones are removed.
  // An entry whose object has been destroyed is dropped without a move.
  static void Update();
  static void ClearAll();

  static const std::vector<std::unique_ptr<DoMoveVo>>& List() { return _list; }
  // The entry of id, or null.
  static const DoMoveVo* Find(int32_t id) { return Entry(id); }

 private:
  static DoMoveVo* Entry(int32_t id);
  // One entry's tick; true when it has finished.
  static bool UpdateVo(DoMoveVo& vo, float dt);

  static inline std::vector<std::unique_ptr<DoMoveVo>> _list;
  // The entries that finished during the current tick; empty between ticks.
  static inline std::vector<DoMoveVo*> _deleteList;
};

}  // namespace Game
