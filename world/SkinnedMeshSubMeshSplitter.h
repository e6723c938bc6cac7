#pragma once
// An authoring aid: turns a multi-material skinned mesh into one skinned mesh per sub-mesh, each
// holding only the vertices its triangles use.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"

namespace ZRender {

class SkinnedMeshSubMeshSplitter final : public engine::Behaviour {
 public:
  struct SkinnedMeshData {
    engine::Handle<engine::Mesh> mesh;  // null for an empty sub-mesh
    std::vector<engine::Handle<engine::Transform>> bones;
    engine::Handle<engine::Transform> rootBone;
    std::vector<engine::Matrix4x4> bindposes;
    engine::Handle<engine::Material> material;
  };

  void SplitSkinnedSubMeshesInEditor() { SplitAndCreateSkinnedGameObjects(gameObject()); }
  static void SplitAndCreateSkinnedGameObjects(engine::GameObject* target);
  static std::vector<SkinnedMeshData> SplitSkinnedSubMeshes(engine::SkinnedMeshRenderer* renderer);
};

}  // namespace ZRender
