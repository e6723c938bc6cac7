#pragma once
// An element that draws: a material of its own (MatID its instance id) or a main texture, a
// mesh and a drop-shadow setting. Meshes and materials are owned by whoever assigned them.
#include <memory>

#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "pipeline/uibatch/UIElement.h"
#include "pipeline/uibatch/UIMesh.h"

namespace morvane::Core::ZGUI {

class UIGraphics : public UIElement {
 public:
  // "ZGUI/UIDef", looked up on first use while it is not found (null without it).
  static engine::Shader* DefShader();
  // Tests: forgets the cached shader.
  static void ResetShader();

  virtual engine::Texture* MainTexture() const { return m_mainTexture.get(); }
  virtual void SetMainTexture(engine::Texture* texture) { m_mainTexture = texture; }

  engine::Material* Material() const { return m_material.get(); }
  void SetMaterial(engine::Material* material);

  std::shared_ptr<UIMesh> mesh;
  engine::Handle<engine::Material> m_material;
  int MatID = 0;
  bool m_dirty = true, m_vertexChange = true, m_colorChanged = true;
  engine::Handle<engine::Texture> m_mainTexture;
  bool Shadow = false;
  engine::Vector2 shadowOffsset{1, -1};
  engine::Color32 shadowColor{0, 0, 0, 255};
};

}  // namespace morvane::Core::ZGUI
