#pragma once
// An authoring aid that shows bounds in the editor's scene view: the boxes of the meshes under
// the object (in mesh space and from their vertices in world space) and of its renderers.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"

namespace ZRender {

class RenderBoundsHelper final : public engine::Behaviour {
 public:
  engine::Bounds meshbounds;
  engine::Bounds renderbounds;
  engine::Bounds particlebounds;
  std::string but;

  // The editor's gizmo step.
  void OnDrawGizmos();

  // The box of every vertex of the meshes under `root`, each through its filter's matrix;
  // false when there is no vertex.
  static bool GetMeshBox(engine::GameObject* root, engine::Bounds& out);
};

}  // namespace ZRender
