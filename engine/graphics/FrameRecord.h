#pragma once
// What reached the cameras in a frame: every draw, in the order it was made, and every global
// shader write, in order. The rendering step fills the current record and completes it at the
// end of the player's rendering phase; tests and the player read the last completed one.
// Main thread only.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/ShaderValues.h"
#include "engine/graphics/StencilState.h"
#include "engine/math/Matrix4x4.h"

namespace engine {

class Camera;
class Material;
class Mesh;
class Renderer;

// Where a draw came from: an immediate draw (Graphics, a command buffer executed outside the
// pipeline, or the renderers of a camera drawn by the rendering step itself), a step of the
// render pipeline, or a pass the pipeline ran at an event.
enum class DrawSource { Immediate, PipelineStep, PassEvent };

struct DrawRecord {
  Handle<Camera> camera;
  DrawSource source = DrawSource::Immediate;
  int passEvent = -1;  // the event number for PassEvent, the queue step for PipelineStep
  std::string target;  // empty: the camera's own target
  Handle<Mesh> mesh;
  int subMesh = 0;
  Handle<Material> material;
  int shaderPass = -1;  // -1: every pass
  std::vector<Matrix4x4> matrices;  // one per instance
  int instanceCount = 1;
  PropertySnapshot properties;  // the material's values with the block's on top, at record time
  int layer = 0;
  bool castShadows = true;
  bool receiveShadows = true;
  Handle<Renderer> renderer;  // the renderer drawn, null for other draws
  // A stencil override of the draw (a pass's state block), with its reference value.
  bool stencilOverride = false;
  StencilState stencil;
  int stencilReference = 0;

  int order = 0;  // place among every record of the frame (draws, globals, passes, commands)

  const Matrix4x4& matrix() const { return matrices.front(); }
};

enum class GlobalWriteKind { Value, KeywordOn, KeywordOff };

struct GlobalWrite {
  std::string name;  // property name or keyword
  GlobalWriteKind kind = GlobalWriteKind::Value;
  ShaderValue value;  // for Value writes
  Handle<Camera> camera;  // the camera being rendered when it was written, null outside cameras
  int order = 0;
  ShaderValueKind valueKind() const { return KindOf(value); }
};

// A pass the pipeline ran for a camera: its event and its name (profiling name, else its class).
struct PassRecord {
  Handle<Camera> camera;
  int event = 0;
  std::string name;
  int order = 0;
};

// A state command that reached a camera: a target binding, a clear, a matrix change, a depth
// bias, a viewport or the scissor switched off.
struct CommandRecord {
  Handle<Camera> camera;
  DrawSource source = DrawSource::Immediate;
  int passEvent = -1;
  RenderCommand command;
  int order = 0;
};

class FrameRecord {
 public:
  int frame = 0;  // Time::frameCount of the frame
  std::vector<DrawRecord> draws;
  std::vector<GlobalWrite> globals;
  std::vector<PassRecord> passes;
  std::vector<CommandRecord> commands;

  std::vector<const CommandRecord*> CommandsFor(const Camera* camera) const;
  // The passes that ran for the camera, in order.
  std::vector<const PassRecord*> PassesFor(const Camera* camera) const;

  // Draws that reached the camera (in order).
  std::vector<const DrawRecord*> DrawsFor(const Camera* camera) const;
  // Draws of meshes with this name.
  std::vector<const DrawRecord*> DrawsOfMesh(std::string_view meshName) const;

  // The last completed frame (empty before the first).
  static const FrameRecord& Last();
  // The frame being recorded.
  static FrameRecord& Current();
  static void AddDraw(DrawRecord draw);
  static void AddGlobal(GlobalWrite write);
  static void AddPass(PassRecord pass);
  static void AddCommand(CommandRecord command);
  // Completes the current record: it becomes Last() and a fresh one starts.
  static void Complete();
  static void ResetForTests();
};

}  // namespace engine
