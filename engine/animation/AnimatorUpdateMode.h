#pragma once
// How an animation player takes its frame time: the engine's numbers.
namespace engine {

enum class AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

}  // namespace engine
