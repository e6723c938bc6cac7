#pragma once
namespace Lumeth::Rendering {
// Registers the screen-effect behaviours (tilt-map proxy, cloud cube and bound, ripple, point
// lights) and the sky, cloud, radial-blur and ripple volumes with the type registry (once).
void RegisterEffectTypes();
}  // namespace Lumeth::Rendering

namespace Lumeth::Rendering {
// Tests: empties the tilt-map, capture and post-effect slots.
void ResetEffectSlotsForTests();
}  // namespace Lumeth::Rendering
