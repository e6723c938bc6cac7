#pragma once
// A recorded list of rendering commands, run when executed (Graphics::ExecuteCommandBuffer or by
// the render pipeline). Draw commands keep a copy of the property block's values as they were
// when the command was recorded. New kinds of command join this one list.
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/RenderThread.h"
#include "engine/math/Matrix4x4.h"

namespace engine {

class Material;
class Mesh;
class Texture;

enum class CommandKind { DrawMesh, DrawMeshInstanced, PluginTextureUpdate };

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
};

class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::string name) : name(std::move(name)) {}

  std::string name;

  void Clear() { commands_.clear(); }
  void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int subMesh = 0, int shaderPass = -1,
                const MaterialPropertyBlock* properties = nullptr);
  // `count` instances from the first `count` matrices (fewer when fewer are given).
  void DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int shaderPass, std::span<const Matrix4x4> matrices,
                         int count, const MaterialPropertyBlock* properties = nullptr);

  // A native texture update on the render thread: the callback gets event 9 with the parameter
  // record (it fills in `texData`), the engine copies width × height × bpp bytes from there into
  // the texture's uploaded image, then the callback gets event 10.
  void IssuePluginCustomTextureUpdateV2(RenderEventCallback callback, Texture* texture, uint32_t userData);

  const std::vector<RenderCommand>& commands() const { return commands_; }
  std::vector<RenderCommand>& mutableCommands() { return commands_; }

 private:
  std::vector<RenderCommand> commands_;
};

}  // namespace engine
