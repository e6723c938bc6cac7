#pragma once
// Wires the framework runtime to the parts of the system that exist in this build: the
// download module (added at start when multi-threading is allowed, with the bundle address as
// its base), the per-scene caches, the script client's level-loaded call and the channel flag.
// Entries another part has installed already are left alone. The host (the player, a test)
// calls it before the first scene's runtime object is created.
namespace Boot {

void InstallRuntimeHooks();

}  // namespace Boot
