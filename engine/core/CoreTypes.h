#pragma once
// Registry descriptions of the core engine types that tools read and edit by name: the
// transform's pose. Called by whoever needs them; registering again does nothing.
namespace engine {
void RegisterCoreTypes();
}
