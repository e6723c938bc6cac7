#pragma once
namespace Lumeth::Rendering {
// Registers the reflection, mirror, wind and light-map behaviours and their records with the
// type registry and as bundle components (once; again after a registry reset).
void RegisterSceneEffectTypes();
}  // namespace Lumeth::Rendering
