#pragma once
// One entry of a frame's batch list. A plain batch has no mesh and draws nothing; BatchBuffer
// fills a mesh in Apply().
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Vector4.h"
#include "engine/ui/Loader.h"

namespace morvane::Core::ZGUI {

class BatchBase {
 public:
  enum class UIMode { Normal = 0, Tmp = 1, Srp = 2, Stencil = 3 };

  BatchBase() = default;
  virtual ~BatchBase() = default;
  BatchBase(const BatchBase&) = delete;
  BatchBase& operator=(const BatchBase&) = delete;

  // Builds the batch's mesh from what was written; nothing for a plain batch.
  virtual void Apply() {}

  engine::Handle<engine::Mesh> mesh;
  int VertPoint = 0;  // vertices written, advanced by the caller
  std::vector<engine::Vector4> MatParams;
  std::vector<engine::ui::UITexturePtr> textures;
  // Carried for batch drivers; nothing here reads them.
  UIMode uIMode = UIMode::Normal;
  uint32_t renderingLayerMask = 0;
  std::weak_ptr<engine::ui::UIObject> mask;
  int Stencil = 0, StencilCom = 0, StencilOp = 0, StencilReadMask = 0, ColorMask = 0;
};

}  // namespace morvane::Core::ZGUI
