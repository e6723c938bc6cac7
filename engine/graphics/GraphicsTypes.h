#pragma once
// Registers Mesh, Material, MeshFilter, Renderer and MeshRenderer in the type registry (each
// once; again after a registry reset). The bundle reader's built-in types call it.
namespace engine {
void RegisterGraphicsTypes();
}
