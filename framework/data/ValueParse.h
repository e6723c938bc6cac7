#pragma once
// Text forms of vectors, rotations and colours typed by a developer, back into values: comma-
// separated numbers, optionally in parentheses ("(1.5, 2, 0)") or, for colours, in "RGBA(...)".
// Nothing fails: a part that does not parse gives 0, a missing part keeps the start value.
// Numbers parse the same in every locale.
#include <optional>
#include <string_view>

#include "framework/data/MathTypes.h"

namespace morvane::Framework {

struct ValueParse {
  using Text = std::optional<std::string_view>;  // absent text gives the start value

  static Data::Vector2 StringToVector2(Text str);
  static Data::Vector3 StringToVector3(Text str);
  static Data::Vector4 StringToVector4(Text str);
  // StringToVector4 taken as a rotation, not normalised; absent text gives (0, 0, 0, 0).
  static Data::Quaternion StringToQuaternion(Text str);
  // Byte components 0 to 255; start value (0, 0, 0, 0).
  static Data::Color32 StringToColor32(Text str);
  // Float components; start value opaque white (1, 1, 1, 1).
  static Data::Color StringToColor(Text str);
};

}  // namespace morvane::Framework
