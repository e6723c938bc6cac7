#pragma once
// The registry descriptions of the texture classes ("Texture", "Texture2D", "Texture2DArray"):
// what scripts and the debug console read of a texture. Idempotent; the script bindings call it
// before binding the classes.
namespace engine {
void RegisterTextureTypes();
}  // namespace engine
