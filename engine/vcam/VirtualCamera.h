#pragma once
// The virtual-camera package stand-in: virtual cameras with a lens, an optional third-person
// follow stage, and the brain on the real camera with its default blend. Nothing here moves a
// camera; the values are what scripts set and read. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"

namespace engine::vcam {

struct LensSettings {
  float FieldOfView = 60.0f;
};

// The third-person follow stage of a virtual camera (a component beside it).
class ThirdPersonFollow final : public Component {
 public:
  float CameraDistance = 2.0f;
  Vector3 ShoulderOffset{0.5f, -0.4f, 0.0f};
};

class VirtualCamera final : public Behaviour {
 public:
  LensSettings m_Lens;
  // The follow stage, or null when the camera has none.
  ThirdPersonFollow* GetThirdPersonFollow() const { return GetComponent<ThirdPersonFollow>(); }
};

struct BlendDefinition {
  int m_Style = 1;  // the package's blend style number, kept as given
  float m_Time = 2.0f;
  bool m_CustomCurve = false;
};

// On the real camera.
class Brain final : public Behaviour {
 public:
  BlendDefinition m_DefaultBlend;
};

}  // namespace engine::vcam
