#pragma once
namespace engine {
// Where a canvas is drawn: over everything, in front of a camera, or placed in the world.
enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
}  // namespace engine
