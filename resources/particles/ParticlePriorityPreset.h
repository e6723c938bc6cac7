#pragma once
#include <cstdint>

// How a controlled effect is advanced: every frame before the others, or by priority within
// the frame's budget.
enum class ParticlePriorityPreset : int32_t { ForceUpdate = 0, High = 1, Normal = 2 };
