#pragma once
// The UI uses the engine's value types for points, rectangles and colours.
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine::ui {
using engine::Color;
using engine::Rect;
using engine::Vector2;
}  // namespace engine::ui
