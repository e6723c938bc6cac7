#pragma once
// Draws the mesh of the MeshFilter on its object.
#include "engine/graphics/Renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {
 public:
  MeshRenderer() = default;
  Mesh* RenderMesh() const override;
};

}  // namespace engine
