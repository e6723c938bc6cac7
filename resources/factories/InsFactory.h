#pragma once
// One effect instance per effect slot of a quad-tree world: the world's culling marks the slots
// in view, and once per frame the effects of newly visible slots are created under the root
// "Eff" and every made effect is switched on or off with its slot. Effects are never destroyed.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace ZFramework::Data {

class ParticleFactory;

class InsFactory {
 public:
  struct State {
    bool create = false;
    bool active = false;
    engine::Vector3 p{0.0f, 0.0f, 0.0f};
    engine::Quaternion q = engine::Quaternion::identity;
    engine::Vector3 s{1.0f, 1.0f, 1.0f};
    int32_t type = 0;
  };

  std::vector<engine::Handle<engine::GameObject>> allGames;
  ParticleFactory* factory = nullptr;
  engine::Handle<engine::Transform> root;
  std::vector<State> states;

  void Initial(int count);
  // Ignored for a slot outside the table.
  void Enable(const engine::Matrix4x4& matrix, int type, int id);
  void Clear();
  void Update();
};

}  // namespace ZFramework::Data
