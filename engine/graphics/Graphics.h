#pragma once
// The graphics device's immediate operations.
//
// Drawing: DrawMesh queues a draw for this frame's rendering: it reaches the given camera, or
// without one each enabled camera whose culling mask holds the layer. The property block's
// values are copied at the call. ExecuteCommandBuffer runs a buffer now: its draws are recorded
// for the camera being rendered (none outside the rendering of a camera).
//
// Texture copies happen on the device, without reading pixels back. A refused copy writes an
// engine error and changes nothing; the result says whether it was made.
#include <span>
#include <vector>

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/RenderBuffer.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"

namespace engine {

class Camera;
class Material;
class Mesh;
class RenderTexture;
class Transform;

class Graphics {
 public:
  static void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int layer, Camera* camera = nullptr,
                       int subMesh = 0, const MaterialPropertyBlock* properties = nullptr, bool castShadows = true,
                       bool receiveShadows = true);
  // The same with the shadow-casting mode and the light-probe use of the draw (the probe anchor
  // only moves where probes are sampled).
  static void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int layer, Camera* camera,
                       int subMesh, const MaterialPropertyBlock* properties, ShadowCastingMode castShadows,
                       bool receiveShadows, Transform* probeAnchor, LightProbeUsage lightProbeUsage);
  // `count` instances from the first `count` matrices, queued like DrawMesh: each camera rendered
  // later this frame that sees the layer (or only `camera`) draws them.
  static void DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, std::span<const Matrix4x4> matrices,
                                int count, const MaterialPropertyBlock* properties = nullptr, bool castShadows = true,
                                bool receiveShadows = true, int layer = 0, Camera* camera = nullptr);
  // The same with a renderer-style shadow mode: ShadowsOnly draws into the shadow maps only.
  static void DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, std::span<const Matrix4x4> matrices,
                                int count, const MaterialPropertyBlock* properties, ShadowCastingMode castShadows,
                                bool receiveShadows = true, int layer = 0, Camera* camera = nullptr);
  static void ExecuteCommandBuffer(const CommandBuffer& buffer);

  // Whole texture: every element and mip; sizes, formats and mip counts must match.
  static bool CopyTexture(const Texture& src, Texture& dst);
  // One element (slice) with all its mips into one element of dst; size, format and mip count
  // must match.
  static bool CopyTexture(const Texture& src, int srcElement, Texture& dst, int dstElement);
  // One mip of one element; that level's size and the formats must match.
  static bool CopyTexture(const Texture& src, int srcElement, int srcMip, Texture& dst, int dstElement, int dstMip);
  // A region of pixels to a position of dst; formats must match and both regions must lie
  // inside their textures. Block-compressed formats copy whole levels only.
  static bool CopyTexture(const Texture& src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth,
                          int srcHeight, Texture& dst, int dstElement, int dstMip, int dstX, int dstY);

  // `count` instances placed by the shader (no matrices of their own), queued like DrawMesh for
  // `camera` or every camera that sees the layer; `bounds` stands in for the instances' extent
  // when the draw is culled. The property block's values are copied at the call.
  static void DrawMeshInstancedProcedural(Mesh* mesh, int subMesh, Material* material, const Bounds& bounds, int count,
                                          const MaterialPropertyBlock* properties = nullptr,
                                          ShadowCastingMode castShadows = ShadowCastingMode::On,
                                          bool receiveShadows = true, int layer = 0, Camera* camera = nullptr,
                                          LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes);

  // Render targets. Binds the colour buffers (several: one draw writes each) and a depth buffer;
  // RenderTexture::active() becomes the first colour buffer's texture. Each bound render texture
  // gets its pixels (RenderTexture::EnsureImage).
  static void SetRenderTarget(std::span<const RenderBuffer> colorBuffers, const RenderBuffer& depthBuffer);
  // The texture's own colour and depth buffers (null: the screen).
  static void SetRenderTarget(RenderTexture* texture);
  // What is bound now.
  static std::vector<RenderBuffer> activeColorBuffers();
  static RenderBuffer activeDepthBuffer();
};

}  // namespace engine
