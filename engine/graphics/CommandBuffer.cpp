#include "engine/graphics/CommandBuffer.h"

#include <algorithm>

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"

namespace engine {

void CommandBuffer::DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int subMesh, int shaderPass,
                             const MaterialPropertyBlock* properties) {
  RenderCommand c;
  c.kind = CommandKind::DrawMesh;
  c.mesh = Handle<Mesh>(mesh);
  c.subMesh = subMesh;
  c.material = Handle<Material>(material);
  c.shaderPass = shaderPass;
  c.matrices.push_back(matrix);
  if (properties) c.properties = *properties;
  commands_.push_back(std::move(c));
}

void CommandBuffer::DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int shaderPass,
                                      std::span<const Matrix4x4> matrices, int count,
                                      const MaterialPropertyBlock* properties) {
  RenderCommand c;
  c.kind = CommandKind::DrawMeshInstanced;
  c.mesh = Handle<Mesh>(mesh);
  c.subMesh = subMesh;
  c.material = Handle<Material>(material);
  c.shaderPass = shaderPass;
  const std::size_t n = std::min(matrices.size(), static_cast<std::size_t>(std::max(count, 0)));
  c.matrices.assign(matrices.begin(), matrices.begin() + static_cast<std::ptrdiff_t>(n));
  c.instanceCount = static_cast<int>(n);
  if (properties) c.properties = *properties;
  commands_.push_back(std::move(c));
}

}  // namespace engine

namespace engine {

void CommandBuffer::IssuePluginCustomTextureUpdateV2(RenderEventCallback callback, Texture* texture,
                                                     uint32_t userData) {
  RenderCommand c;
  c.kind = CommandKind::PluginTextureUpdate;
  c.callback = callback;
  c.texture = Handle<Texture>(texture);
  c.userData = userData;
  commands_.push_back(std::move(c));
}

}  // namespace engine
