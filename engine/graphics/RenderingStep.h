#pragma once
// The rendering phase of a frame. The player calls Run() after its render hooks: every
// renderer's `isVisible` is cleared, then each enabled camera is rendered in depth order (stable
// in enable order) through RenderCamera, and the frame record is completed. RenderCamera culls
// (marks visible the enabled renderers on active objects in the camera's culling mask whose
// bounds touch its view), records this frame's queued immediate draws for the camera, then draws
// the visible renderers that are not forced off, one draw per material slot. A draw queued for
// one camera is drawn by that camera's next rendering only.
//
// A render pipeline takes over the per-camera loop with SetPipeline: it receives the cameras in
// depth order and renders each through RenderCamera or its parts (Cull, DrawQueued,
// DrawRenderers, ExecuteCommandBuffer), adding its own events between them; there is no second
// loop. Main thread only.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Plane.h"

namespace engine {

class Camera;
class CommandBuffer;
class Material;
class Mesh;
class Renderer;

struct QueuedDraw {
  Handle<Mesh> mesh;
  Matrix4x4 matrix;
  std::vector<Matrix4x4> matrices;  // instanced draws: one per instance (then `matrix` is the first)
  Handle<Material> material;
  int layer = 0;
  Handle<Camera> camera;  // null: every camera that sees the layer
  int subMesh = 0;
  MaterialPropertyBlock properties;
  bool castShadows = true;
  bool receiveShadows = true;
  bool shadowsOnly = false;  // drawn into the shadow maps only
  LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;
  // Instances placed by the shader: `bounds` is the draw's extent, `matrices` identities.
  bool procedural = false;
  Bounds bounds;

  // The fields every immediate draw call fills alike; the caller adds its matrices.
  static QueuedDraw Of(Mesh* mesh, Material* material, int layer, Camera* camera, int subMesh,
                       const MaterialPropertyBlock* properties, ShadowCastingMode castShadows, bool receiveShadows,
                       LightProbeUsage lightProbeUsage);
};

// How a draw is noted in the frame record.
struct DrawContext {
  DrawSource source = DrawSource::Immediate;
  int passEvent = -1;
  std::string target;
};

class RenderingStep {
 public:
  using Pipeline = std::function<void(const std::vector<Camera*>& camerasInDepthOrder)>;

  static void Run();
  static std::vector<Camera*> CamerasInDepthOrder();

  static void RenderCamera(Camera* camera);
  // Marks and returns the renderers the camera sees, in creation order.
  static std::vector<Renderer*> Cull(Camera* camera);
  // The same for any view: renderers on layers of the mask whose bounds touch every plane and,
  // for a layer with a cull distance above 0, lie within it of `origin`.
  static std::vector<Renderer*> Cull(std::span<const Plane> planes, int cullingMask, const Vector3& origin,
                                     const std::array<float, 32>& layerCullDistances);
  static void DrawQueued(Camera* camera, const DrawContext& context = {});
  static void DrawRenderers(Camera* camera, const std::vector<Renderer*>& visible, const DrawContext& context = {});
  static void ExecuteCommandBuffer(const CommandBuffer& buffer, Camera* camera, const DrawContext& context = {});

  // The camera being rendered (null outside a camera's rendering).
  static Camera* currentCamera();
  // Sets the camera being rendered; the pipeline calls this around its own per-camera work.
  static void SetCurrentCamera(Camera* camera);

  // Records one draw: the material's values with `block` (if any) on top.
  static void Record(Camera* camera, Mesh* mesh, int subMesh, Material* material, int shaderPass,
                     std::vector<Matrix4x4> matrices, const MaterialPropertyBlock* block, int layer, bool castShadows,
                     bool receiveShadows, Renderer* renderer, const DrawContext& context);

  static void Enqueue(QueuedDraw draw);
  static void SetPipeline(Pipeline pipeline);

  // Renders one camera now (enabled or not): through the single-camera render the pipeline
  // installs, else as RenderCamera does; the camera being rendered before is current again after.
  static void RenderOnce(Camera* camera);
  using SingleCameraPipeline = std::function<void(Camera* camera)>;
  static void SetSingleCameraPipeline(SingleCameraPipeline pipeline);

  // Tests (Player::Reset calls it): drops queued draws, the pipeline, frame records, global
  // shader values, the temporary render textures and the engine-wide culling and LOD state.
  static void ResetForTests();
};

}  // namespace engine
