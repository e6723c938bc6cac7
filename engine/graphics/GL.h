#pragma once
// Low-level device state that stays set until changed: the culling winding switch (mirrored
// views flip their triangles' winding, so back faces become front faces). Main thread.
namespace engine {

struct GL {
  static inline bool invertCulling = false;
  static void ResetForTests() { invertCulling = false; }
};

}  // namespace engine
