#pragma once
// Holds the mesh a mesh renderer on the same object draws.
#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"

namespace engine {

class MeshFilter final : public Component {
 public:
  Mesh* sharedMesh() const { return mesh_.get(); }
  void setSharedMesh(Mesh* mesh) { mesh_ = Handle<Mesh>(mesh); }

 private:
  Handle<Mesh> mesh_;
};

}  // namespace engine
