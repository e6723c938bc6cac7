#pragma once
// Lights as the render pipeline sees them: kind, colour, intensity, range, shadows, and the
// layers they light. Every enabled light is listed for the pipeline's per-camera light list.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light final : public Behaviour {
 public:
  LightType type = LightType::Point;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
  float spotAngle = 30.0f;
  LightShadows shadows = LightShadows::None;
  int cullingMask = -1;

  // Every enabled light, in enable order.
  static std::vector<Light*> allLights();

  void OnEnable() override;
  void OnDisable() override;

  static void RegisterType();
  // Tests: forget every enabled light.
  static void ResetForTests();
};

}  // namespace engine
