#pragma once
// Immediate drawing. DrawMesh queues a draw for this frame's rendering: it reaches the given
// camera, or without one each enabled camera whose culling mask holds the layer. The property
// block's values are copied at the call. ExecuteCommandBuffer runs a buffer now: its draws are
// recorded for the camera being rendered (none outside the rendering of a camera).
#include <span>

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/math/Matrix4x4.h"

namespace engine {

class Camera;
class Material;
class Mesh;

class Graphics {
 public:
  static void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int layer, Camera* camera = nullptr,
                       int subMesh = 0, const MaterialPropertyBlock* properties = nullptr, bool castShadows = true,
                       bool receiveShadows = true);
  // `count` instances from the first `count` matrices, queued like DrawMesh: each camera rendered
  // later this frame that sees the layer (or only `camera`) draws them.
  static void DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, std::span<const Matrix4x4> matrices,
                                int count, const MaterialPropertyBlock* properties = nullptr, bool castShadows = true,
                                bool receiveShadows = true, int layer = 0, Camera* camera = nullptr);
  static void ExecuteCommandBuffer(const CommandBuffer& buffer);
};

}  // namespace engine
