#pragma once
// Shows parts of an effect by quality level: a descendant whose name contains "_lv" has its
// renderer switched on when the name's last character is at most the current level digit, off
// otherwise. Applied when enabled, and only when the level differs from the last one applied.
#include "engine/core/Component.h"

namespace engine {
class Transform;
}

class ParticleQuality : public engine::Behaviour {
 public:
  char lv = '3';
  void OnEnable() override;

 private:
  static void SetLevel(engine::Transform* node, char level);
};
