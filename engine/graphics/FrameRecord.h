#pragma once
// What reached the cameras in a frame: every draw, in the order it was made, and every global
// shader write, in order. The rendering step fills the current record and completes it at the
// end of the player's rendering phase; tests and the player read the last completed one.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/ShaderValues.h"
#include "engine/graphics/StencilState.h"
#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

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
  LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;

  int order = 0;  // place among every record of the frame (draws, globals, passes, commands)
  bool shadowsOnly = false;  // reached the shadow maps only, not the camera's image

  // A blit: its source (none for a blit without one) and, for texture targets, the texture.
  bool blit = false;
  RenderTargetIdentifier blitSource;
  Handle<Texture> targetTexture;

  // The renderer's sorting order (0 for other draws) and the material's keywords, at record time.
  int sortingOrder = 0;
  std::vector<std::string> keywords;

  const Matrix4x4& matrix() const { return matrices.front(); }

  // The global shader values and keywords in force when the draw was made.
  std::shared_ptr<const GlobalShaderState> globalState;
  // The drawn renderer's rendering-layer bits (every bit for draws of no renderer).
  uint32_t renderingLayerMask = 0xFFFFFFFFu;
  // Instances placed by the shader (recorded or immediate); an immediate one carries the draw
  // bounds it was given.
  bool procedural = false;
  Bounds bounds;
  // The global value of that name the draw saw (nullptr when none was set).
  const ShaderValue* Global(std::string_view name) const;
  bool KeywordEnabled(std::string_view keyword) const;
  // What the shader reads for the property: the draw's own value, else the global one.
  const ShaderValue* Seen(std::string_view name) const;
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

// One rendering of a camera: its view and target and the engine-wide state it rendered under.
// A camera rendered from inside another camera's rendering (a nested render started by a
// begin-camera handler) names the frame it was rendered in. Every record made while it rendered
// has an order in [order, endOrder).
struct CameraFrameRecord {
  Handle<Camera> camera;
  std::string cameraName;  // the camera object's name, kept after it is destroyed
  Handle<Texture> target;  // null: the screen
  int pixelWidth = 0;
  int pixelHeight = 0;
  int cullingMask = -1;
  Vector3 position;
  Matrix4x4 worldToCamera = Matrix4x4::identity;
  Matrix4x4 projection = Matrix4x4::identity;
  bool occlusionCulling = true;
  // The pipeline's per-camera settings.
  bool renderShadows = true;
  bool requiresDepthTexture = false;
  bool requiresOpaqueTexture = false;
  // Engine-wide state while it rendered.
  bool invertCulling = false;
  bool fog = false;
  int maximumLODLevel = 0;
  float lodBias = 1.0f;
  int enclosing = -1;  // index in cameraFrames, -1 for a camera of the frame's own loop
  int order = 0;
  int endOrder = 0;
  bool Holds(int recordOrder) const { return recordOrder >= order && recordOrder < endOrder; }
};

// One primitive drawn in immediate mode (GL.Begin ... GL.End). Nothing is rasterised: this is
// what the device was asked to draw.
struct ImmediateVertex {
  Vector3 position;
  Vector2 uv;
};

struct ImmediateDrawRecord {
  Handle<Camera> camera;  // the camera being rendered, null outside cameras
  int mode = 7;           // GL::QUADS, GL::TRIANGLES or GL::LINES
  std::vector<ImmediateVertex> vertices;
  // The material and pass set last (none when no pass was set) and the material's values at
  // that SetPass.
  Handle<Material> material;
  int pass = -1;
  PropertySnapshot properties;
  // The bound colour targets and depth target, with the names they had when drawn.
  std::vector<Handle<Texture>> colorTargets;
  std::vector<std::string> colorTargetNames;
  Handle<Texture> depthTarget;
  std::string depthTargetName;
  Matrix4x4 modelView = Matrix4x4::identity;
  Matrix4x4 projection = Matrix4x4::identity;
  int order = 0;
};

class FrameRecord {
 public:
  int frame = 0;  // Time::frameCount of the frame
  std::vector<DrawRecord> draws;
  std::vector<GlobalWrite> globals;
  std::vector<PassRecord> passes;
  std::vector<CommandRecord> commands;
  std::vector<CameraFrameRecord> cameraFrames;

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
  // The renderings of the camera, in order.
  std::vector<const CameraFrameRecord*> CameraFramesOf(const Camera* camera) const;
  // The last value write of `name` made before `order`: what a draw recorded at `order` sees.
  const GlobalWrite* GlobalBefore(std::string_view name, int order) const;
  // Opens a camera frame for the camera (enclosed in the innermost open one) with the engine's
  // state now; returns its index. EndCameraFrame closes it.
  static int BeginCameraFrame(Camera* camera);
  static void EndCameraFrame(int index);

  // Immediate-mode primitives, in the order drawn.
  std::vector<ImmediateDrawRecord> immediate;
  static void AddImmediate(ImmediateDrawRecord draw);

  // Completes the current record: it becomes Last() and a fresh one starts.
  static void Complete();
  static void ResetForTests();
};

}  // namespace engine
