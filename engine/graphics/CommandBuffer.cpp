/*
 * Records rendering commands as plain data; nothing is drawn or bound here. Every recording method
 * obtains a reset slot from Add and then fills in the fields its kind uses, so fields it leaves
 * alone hold their defaults. Slots travel between two lists, from spare_ to commands_ when
 * recorded and back again on Clear, carrying their matrix and property storage with them. The
 * overloads taking a property id translate it to a name and forward to the name versions, so both
 * leave the same kind of record.
 */
#include "engine/graphics/CommandBuffer.h"

#include <algorithm>

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

namespace engine {

void CommandBuffer::Clear() {
  // Reversed, so the first command of the next frame takes the first slot of this one and finds
  // storage shaped as it needs.
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) spare_.push_back(std::move(*it));
  // Only moved-from shells are destroyed here, and the list keeps its capacity.
  commands_.clear();
}

RenderCommand& CommandBuffer::Add(CommandKind kind, const MaterialPropertyBlock* properties) {
  // A first recording has nothing to reuse, so a fresh slot is added and the steps below serve
  // both cases.
  if (spare_.empty()) spare_.emplace_back();
  RenderCommand& slot = spare_.back();
  // Both containers are moved out before the reset and put back after it; assigning a default
  // command over them would lose the storage being reused.
  std::vector<Matrix4x4> matrices = std::move(slot.matrices);
  MaterialPropertyBlock block = std::move(slot.properties);
  slot = RenderCommand{};
  slot.kind = kind;
  // Drops the old matrices but keeps their capacity.
  matrices.clear();
  slot.matrices = std::move(matrices);
  slot.properties = std::move(block);
  // Filled while the slot is still spare: `properties` may be one of this buffer's commands.
  if (properties)
    slot.properties = *properties;
  else
    slot.properties.Clear();
  // This may reallocate commands_ and so invalidate a `properties` pointer into it, which is why
  // the copy has to come first.
  commands_.push_back(std::move(slot));
  // Popped only after the move, because `slot` refers to this very element.
  spare_.pop_back();
  // The reference holds until the next Add or Clear, so callers fill the command at once and do
  // not keep it.
  return commands_.back();
}

void CommandBuffer::DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int subMesh, int shaderPass,
                             const MaterialPropertyBlock* properties) {
  RenderCommand& c = Add(CommandKind::DrawMesh, properties);
  c.mesh = Handle<Mesh>(mesh);
  c.subMesh = subMesh;
  c.material = Handle<Material>(material);
  c.shaderPass = shaderPass;
  // A single matrix, matching the default instanceCount of 1, which is therefore not set here.
  c.matrices.push_back(matrix);
}

void CommandBuffer::DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int shaderPass,
                                      std::span<const Matrix4x4> matrices, int count,
                                      const MaterialPropertyBlock* properties) {
  RenderCommand& c = Add(CommandKind::DrawMeshInstanced, properties);
  c.mesh = Handle<Mesh>(mesh);
  c.subMesh = subMesh;
  c.material = Handle<Material>(material);
  c.shaderPass = shaderPass;
  // The negative count is clamped before the cast, since -1 as an unsigned size would be huge and
  // select the whole span. With 3 matrices, a count of 5 gives 3 and a count of -1 gives 0.
  const std::size_t n = std::min(matrices.size(), static_cast<std::size_t>(std::max(count, 0)));
  c.matrices.assign(matrices.begin(), matrices.begin() + static_cast<std::ptrdiff_t>(n));
  // Stores the clamped number, so instanceCount equals the number of matrices. A count of zero
  // still records a command.
  c.instanceCount = static_cast<int>(n);
}

void CommandBuffer::DrawMeshInstancedProcedural(Mesh* mesh, int subMesh, Material* material, int shaderPass, int count,
                                                const MaterialPropertyBlock* properties) {
  RenderCommand& c = Add(CommandKind::DrawMeshInstancedProcedural, properties);
  c.mesh = Handle<Mesh>(mesh);
  c.subMesh = subMesh;
  c.material = Handle<Material>(material);
  c.shaderPass = shaderPass;
  // With no matrices to bound it, the count is limited only from below.
  c.instanceCount = std::max(count, 0);
}

void CommandBuffer::GetTemporaryRT(std::string name, const RenderTextureDescriptor& descriptor, FilterMode filter) {
  RenderCommand& c = Add(CommandKind::GetTemporaryRT);
  c.targetName = std::move(name);
  c.descriptor = descriptor;
  c.filter = filter;
}

void CommandBuffer::ReleaseTemporaryRT(std::string name) {
  RenderCommand& c = Add(CommandKind::ReleaseTemporaryRT);
  c.targetName = std::move(name);
}

}  // namespace engine

namespace engine {

// The callback is stored, not called; the texture is held by handle rather than by bare pointer.
void CommandBuffer::IssuePluginCustomTextureUpdateV2(RenderEventCallback callback, Texture* texture,
                                                     uint32_t userData) {
  RenderCommand& c = Add(CommandKind::PluginTextureUpdate);
  c.callback = callback;
  c.texture = Handle<Texture>(texture);
  c.userData = userData;
}

void CommandBuffer::SetRenderTarget(std::string target, RenderBufferLoadAction colorLoad,
                                    RenderBufferStoreAction colorStore, RenderBufferLoadAction depthLoad,
                                    RenderBufferStoreAction depthStore) {
  RenderCommand& c = Add(CommandKind::SetRenderTarget);
  c.targetName = std::move(target);
  c.colorLoad = colorLoad;
  c.colorStore = colorStore;
  c.depthLoad = depthLoad;
  c.depthStore = depthStore;
}

// The colour is stored even when clearColor is false, and clearStencil stays at its default of
// false.
void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor) {
  RenderCommand& c = Add(CommandKind::ClearRenderTarget);
  c.clearDepth = clearDepth;
  c.clearColor = clearColor;
  c.backgroundColor = backgroundColor;
}

// The projection in this record remains the default identity; the kind is what tells it from
// SetViewProjectionMatrices, where both matrices are meant.
void CommandBuffer::SetViewMatrix(const Matrix4x4& view) {
  RenderCommand& c = Add(CommandKind::SetViewMatrix);
  c.view = view;
}

void CommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
  RenderCommand& c = Add(CommandKind::SetViewProjectionMatrices);
  c.view = view;
  c.projection = projection;
}

void CommandBuffer::SetViewport(const Rect& pixelRect) {
  RenderCommand& c = Add(CommandKind::SetViewport);
  c.viewport = pixelRect;
}

void CommandBuffer::SetGlobalVector(std::string name, const Vector4& value) {
  RenderCommand& c = Add(CommandKind::SetGlobalVector);
  c.globalName = std::move(name);
  c.vector = value;
}

}  // namespace engine

namespace engine {

void CommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                         Material* material, int pass) {
  RenderCommand& c = Add(CommandKind::Blit);
  c.source = source;
  c.destination = destination;
  c.material = Handle<Material>(material);
  c.shaderPass = pass;
  // The destination is recorded twice, as an identifier and by name in the field SetRenderTarget
  // also uses, so a change to one must be made to the other.
  c.targetName = destination.Name();
}

void CommandBuffer::SetGlobalTexture(std::string name, const RenderTargetIdentifier& texture) {
  RenderCommand& c = Add(CommandKind::SetGlobalTexture);
  c.globalName = std::move(name);
  // The bound texture goes into `source`, not into the `texture` field, which belongs to plugin
  // updates.
  c.source = texture;
}

// The id is resolved while recording, so the command holds only the name.
void CommandBuffer::SetGlobalVector(int nameID, const Vector4& value) { SetGlobalVector(Shader::IDToName(nameID), value); }

void CommandBuffer::SetGlobalMatrix(std::string name, const Matrix4x4& value) {
  RenderCommand& c = Add(CommandKind::SetGlobalMatrix);
  c.globalName = std::move(name);
  c.matrix = value;
}

void CommandBuffer::SetGlobalMatrix(int nameID, const Matrix4x4& value) { SetGlobalMatrix(Shader::IDToName(nameID), value); }

void CommandBuffer::SetGlobalTexture(std::string name, Texture* value) {
  // Wrapping the pointer selects the identifier overload; passing it on bare would call this same
  // function again.
  SetGlobalTexture(std::move(name), RenderTargetIdentifier(value));
}

void CommandBuffer::SetGlobalTexture(int nameID, Texture* value) { SetGlobalTexture(Shader::IDToName(nameID), value); }

void CommandBuffer::SetGlobalDepthBias(float bias, float slopeBias) {
  RenderCommand& c = Add(CommandKind::SetGlobalDepthBias);
  c.depthBias = bias;
  c.slopeBias = slopeBias;
}

void CommandBuffer::DisableScissorRect() {
  // The kind is the whole command, so the returned slot needs no filling.
  Add(CommandKind::DisableScissorRect);
}

// The scope's name shares globalName with the global setters. Begin and end are independent
// records, and pairing them is up to the caller.
void CommandBuffer::BeginSample(std::string name) {
  RenderCommand& c = Add(CommandKind::BeginSample);
  c.globalName = std::move(name);
}

void CommandBuffer::EndSample(std::string name) {
  RenderCommand& c = Add(CommandKind::EndSample);
  c.globalName = std::move(name);
}

}  // namespace engine
