#pragma once
// A renderer of a skinned mesh: the mesh, the bone transforms its weights refer to, and the
// root bone.
#include <vector>

#include "engine/core/Transform.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"

namespace engine {

class SkinnedMeshRenderer final : public Renderer {
 public:
  Mesh* sharedMesh() const { return mesh_.get(); }
  void setSharedMesh(Mesh* mesh) { mesh_ = Handle<Mesh>(mesh); }
  std::vector<Handle<Transform>> bones;
  Handle<Transform> rootBone;

  Mesh* RenderMesh() const override { return sharedMesh(); }

 private:
  Handle<Mesh> mesh_;
};

}  // namespace engine
