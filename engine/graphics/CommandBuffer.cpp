#include "engine/graphics/CommandBuffer.h"

#include <algorithm>

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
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

void CommandBuffer::DrawMeshInstancedProcedural(Mesh* mesh, int subMesh, Material* material, int shaderPass, int count,
                                                const MaterialPropertyBlock* properties) {
  RenderCommand c;
  c.kind = CommandKind::DrawMeshInstancedProcedural;
  c.mesh = Handle<Mesh>(mesh);
  c.subMesh = subMesh;
  c.material = Handle<Material>(material);
  c.shaderPass = shaderPass;
  c.instanceCount = std::max(count, 0);
  if (properties) c.properties = *properties;
  commands_.push_back(std::move(c));
}

void CommandBuffer::GetTemporaryRT(std::string name, const RenderTextureDescriptor& descriptor, FilterMode filter) {
  RenderCommand c;
  c.kind = CommandKind::GetTemporaryRT;
  c.targetName = std::move(name);
  c.descriptor = descriptor;
  c.filter = filter;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ReleaseTemporaryRT(std::string name) {
  RenderCommand c;
  c.kind = CommandKind::ReleaseTemporaryRT;
  c.targetName = std::move(name);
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

void CommandBuffer::SetRenderTarget(std::string target, RenderBufferLoadAction colorLoad,
                                    RenderBufferStoreAction colorStore, RenderBufferLoadAction depthLoad,
                                    RenderBufferStoreAction depthStore) {
  RenderCommand c;
  c.kind = CommandKind::SetRenderTarget;
  c.targetName = std::move(target);
  c.colorLoad = colorLoad;
  c.colorStore = colorStore;
  c.depthLoad = depthLoad;
  c.depthStore = depthStore;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor) {
  RenderCommand c;
  c.kind = CommandKind::ClearRenderTarget;
  c.clearDepth = clearDepth;
  c.clearColor = clearColor;
  c.backgroundColor = backgroundColor;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetViewMatrix(const Matrix4x4& view) {
  RenderCommand c;
  c.kind = CommandKind::SetViewMatrix;
  c.view = view;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
  RenderCommand c;
  c.kind = CommandKind::SetViewProjectionMatrices;
  c.view = view;
  c.projection = projection;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetViewport(const Rect& pixelRect) {
  RenderCommand c;
  c.kind = CommandKind::SetViewport;
  c.viewport = pixelRect;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalVector(std::string name, const Vector4& value) {
  RenderCommand c;
  c.kind = CommandKind::SetGlobalVector;
  c.globalName = std::move(name);
  c.vector = value;
  commands_.push_back(std::move(c));
}

}  // namespace engine

namespace engine {

void CommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                         Material* material, int pass) {
  RenderCommand c;
  c.kind = CommandKind::Blit;
  c.source = source;
  c.destination = destination;
  c.material = Handle<Material>(material);
  c.shaderPass = pass;
  c.targetName = destination.Name();
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(std::string name, const RenderTargetIdentifier& texture) {
  RenderCommand c;
  c.kind = CommandKind::SetGlobalTexture;
  c.globalName = std::move(name);
  c.source = texture;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalVector(int nameID, const Vector4& value) { SetGlobalVector(Shader::IDToName(nameID), value); }

void CommandBuffer::SetGlobalMatrix(std::string name, const Matrix4x4& value) {
  RenderCommand c;
  c.kind = CommandKind::SetGlobalMatrix;
  c.globalName = std::move(name);
  c.matrix = value;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalMatrix(int nameID, const Matrix4x4& value) { SetGlobalMatrix(Shader::IDToName(nameID), value); }

void CommandBuffer::SetGlobalTexture(std::string name, Texture* value) {
  SetGlobalTexture(std::move(name), RenderTargetIdentifier(value));
}

void CommandBuffer::SetGlobalTexture(int nameID, Texture* value) { SetGlobalTexture(Shader::IDToName(nameID), value); }

void CommandBuffer::SetGlobalDepthBias(float bias, float slopeBias) {
  RenderCommand c;
  c.kind = CommandKind::SetGlobalDepthBias;
  c.depthBias = bias;
  c.slopeBias = slopeBias;
  commands_.push_back(std::move(c));
}

void CommandBuffer::DisableScissorRect() {
  RenderCommand c;
  c.kind = CommandKind::DisableScissorRect;
  commands_.push_back(std::move(c));
}

void CommandBuffer::BeginSample(std::string name) {
  RenderCommand c;
  c.kind = CommandKind::BeginSample;
  c.globalName = std::move(name);
  commands_.push_back(std::move(c));
}

void CommandBuffer::EndSample(std::string name) {
  RenderCommand c;
  c.kind = CommandKind::EndSample;
  c.globalName = std::move(name);
  commands_.push_back(std::move(c));
}

}  // namespace engine
