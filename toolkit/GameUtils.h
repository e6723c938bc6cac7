#pragma once
// Switches for a whole hierarchy's particle systems and mesh renderers, inactive parts included.
// Nothing calls it and scripts cannot reach it.
namespace engine {
class GameObject;
}

namespace Game {

class GameUtils {
 public:
  // The active state of the object of every particle system below (and on) gameObject.
  static void SetChildParticle(engine::GameObject& gameObject, bool flag);
  // Enables or disables every mesh renderer below (and on) gameObject.
  static void SetChildMeshRender(engine::GameObject& gameObject, bool flag);
};

}  // namespace Game
