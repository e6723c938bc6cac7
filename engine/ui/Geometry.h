#pragma once
// The value types the UI uses are the engine's own.
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
