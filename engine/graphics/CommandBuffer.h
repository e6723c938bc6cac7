#pragma once
// A recorded list of rendering commands, run when executed (Graphics::ExecuteCommandBuffer or by
// the render pipeline). Draw commands keep a copy of the property block's values as they were
// when the command was recorded. New kinds of command join this one list.
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/RenderTargetIdentifier.h"
#include "engine/graphics/RenderTextureDescriptor.h"
#include "engine/graphics/RenderThread.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"

namespace engine {

class Material;
class Mesh;
class Texture;

enum class CommandKind {
  DrawMesh,
  DrawMeshInstanced,
  PluginTextureUpdate,
  DrawMeshInstancedProcedural,  // instances placed by the shader: no matrices of their own
  GetTemporaryRT,               // a temporary target by name, kept until the camera's end
  ReleaseTemporaryRT,
  SetRenderTarget,            // binds a target (targetName, empty: the camera's) with load and store actions
  ClearRenderTarget,          // clears depth and/or colour
  SetViewMatrix,
  SetViewProjectionMatrices,
  SetGlobalVector,            // a global shader vector, set when the buffer runs
  SetViewport,                // the pixel rectangle later draws land in
  Blit,                       // a full-screen draw from a source (or none) into a target
  SetGlobalTexture,           // a global shader texture, set when the buffer runs
  SetGlobalMatrix,            // a global shader matrix, set when the buffer runs
  SetGlobalDepthBias,         // constant and slope-scaled depth bias of the draws that follow
  DisableScissorRect,
  BeginSample,                // a profiling scope opens (globalName: its name)
  EndSample,
};

enum class RenderBufferLoadAction { Load = 0, Clear = 1, DontCare = 2 };
enum class RenderBufferStoreAction { Store = 0, Resolve = 1, StoreAndResolve = 2, DontCare = 3 };

struct RenderCommand {
  CommandKind kind = CommandKind::DrawMesh;
  Handle<Mesh> mesh;
  int subMesh = 0;
  Handle<Material> material;
  int shaderPass = -1;
  std::vector<Matrix4x4> matrices;
  int instanceCount = 1;
  MaterialPropertyBlock properties;
  // PluginTextureUpdate: the native callback, the texture and the user value.
  RenderEventCallback callback = nullptr;
  Handle<Texture> texture;
  uint32_t userData = 0;
  // Temporary targets.
  std::string targetName;
  RenderTextureDescriptor descriptor;
  FilterMode filter = FilterMode::Point;
  // Target binding.
  RenderBufferLoadAction colorLoad = RenderBufferLoadAction::Load;
  RenderBufferStoreAction colorStore = RenderBufferStoreAction::Store;
  RenderBufferLoadAction depthLoad = RenderBufferLoadAction::Load;
  RenderBufferStoreAction depthStore = RenderBufferStoreAction::Store;
  // Clears.
  bool clearDepth = false;
  bool clearColor = false;
  Color backgroundColor;
  // Matrices.
  Matrix4x4 view = Matrix4x4::identity;
  Matrix4x4 projection = Matrix4x4::identity;
  // Global values.
  std::string globalName;
  Vector4 vector;
  // Viewport, in pixels.
  Rect viewport;
  // Blits: from `source` into `destination`; SetGlobalTexture binds `source`.
  RenderTargetIdentifier source;
  RenderTargetIdentifier destination;
  // SetGlobalMatrix.
  Matrix4x4 matrix = Matrix4x4::identity;
  // Depth bias; ClearRenderTarget also clears stencil when set.
  float depthBias = 0.0f;
  float slopeBias = 0.0f;
  bool clearStencil = false;
};

class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::string name) : name(std::move(name)) {}

  std::string name;

  // Forgets the recorded commands; their slots, with the storage of their matrices and
  // property values, are taken again by the commands recorded next.
  void Clear();
  void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int subMesh = 0, int shaderPass = -1,
                const MaterialPropertyBlock* properties = nullptr);
  // `count` instances from the first `count` matrices (fewer when fewer are given). The matrices
  // must not be this buffer's own.
  void DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int shaderPass, std::span<const Matrix4x4> matrices,
                         int count, const MaterialPropertyBlock* properties = nullptr);

  void DrawMeshInstancedProcedural(Mesh* mesh, int subMesh, Material* material, int shaderPass, int count,
                                   const MaterialPropertyBlock* properties = nullptr);
  void GetTemporaryRT(std::string name, const RenderTextureDescriptor& descriptor, FilterMode filter = FilterMode::Point);
  void ReleaseTemporaryRT(std::string name);
  // A native texture update on the render thread: the callback gets event 9 with the parameter
  // record (it fills in `texData`), the engine copies width × height × bpp bytes from there into
  // the texture's uploaded image, then the callback gets event 10.
  void IssuePluginCustomTextureUpdateV2(RenderEventCallback callback, Texture* texture, uint32_t userData);

  // Binds the target (empty name: the camera's own) with these load and store actions.
  void SetRenderTarget(std::string target, RenderBufferLoadAction colorLoad, RenderBufferStoreAction colorStore,
                       RenderBufferLoadAction depthLoad, RenderBufferStoreAction depthStore);
  void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor);
  void SetViewMatrix(const Matrix4x4& view);
  void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);
  void SetGlobalVector(std::string name, const Vector4& value);
  void SetViewport(const Rect& pixelRect);

  // A full-screen draw of `source` (None: no source) into `destination` through the material's
  // pass (no material: a plain copy; pass -1: every pass). Later draws of the buffer land in
  // `destination`.
  void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination, Material* material = nullptr,
            int pass = -1);
  void SetGlobalTexture(std::string name, const RenderTargetIdentifier& texture);
  void SetGlobalMatrix(std::string name, const Matrix4x4& value);
  void SetGlobalVector(int nameID, const Vector4& value);
  void SetGlobalMatrix(int nameID, const Matrix4x4& value);
  // A texture bound as a global (the same command as binding it as a target identifier).
  void SetGlobalTexture(std::string name, Texture* value);
  void SetGlobalTexture(int nameID, Texture* value);
  void SetGlobalDepthBias(float bias, float slopeBias);
  void DisableScissorRect();
  void BeginSample(std::string name);
  void EndSample(std::string name);

  const std::vector<RenderCommand>& commands() const { return commands_; }
  std::vector<RenderCommand>& mutableCommands() { return commands_; }

 private:
  // Every add function records through this: the next command, of `kind` with every other field
  // at its default and the given property values (none: empty), in a slot of an earlier frame
  // when there is one, so recording the same frame again allocates nothing.
  RenderCommand& Add(CommandKind kind, const MaterialPropertyBlock* properties = nullptr);

  std::vector<RenderCommand> commands_;
  std::vector<RenderCommand> spare_;  // cleared slots, the next one to take last
};

}  // namespace engine
