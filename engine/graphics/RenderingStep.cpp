/*
 * Turns a frame's cameras, renderers and queued draws into entries of the frame record. Run waits
 * for last frame's render-thread work, then hands the depth-sorted cameras to the installed
 * pipeline or renders them one by one: cull, queued draws, then visible renderers. The Graphics
 * draw calls fill a shared queue that lasts until the end of Run, while command buffers are walked
 * at once; apart from blits, their draws all go through Record. The queue, pipelines, current
 * camera and fence sit in one state without a lock, so calls belong on one thread.
 */
#include "engine/graphics/RenderingStep.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/GL.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderThread.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/Shader.h"
#include "engine/math/GeometryUtility.h"
#include "engine/srp/RenderingUtils.h"

namespace engine {
namespace {

struct StepState {
  std::vector<QueuedDraw> queued;
  RenderingStep::Pipeline pipeline;
  RenderingStep::SingleCameraPipeline single;
  Handle<Camera> current;
  uint64_t renderFence = 0;  // the render work submitted up to the end of the last frame
};

// Runs a native texture update on the render thread.
void SubmitTextureUpdate(const RenderCommand& c) {
  auto* tex = dynamic_cast<Texture2D*>(c.texture.get());
  if (!c.callback || !tex) {
    Log::Error("a native texture update needs a callback and a 2D texture");
    return;
  }
  TextureUpdateParams params;
  params.textureID = static_cast<uintptr_t>(static_cast<uint32_t>(tex->GetInstanceID()));
  params.userData = c.userData;
  params.format = static_cast<int32_t>(tex->format());
  params.width = static_cast<uint32_t>(tex->width());
  params.height = static_cast<uint32_t>(tex->height());
  params.bpp = static_cast<uint32_t>(BytesPerPixel(tex->format()));
  // The job captures plain values and the texture's uploaded image, not the Texture2D, so it does
  // not touch the texture object when it runs later. It is mutable because the callback writes its
  // pixel pointer into the job's own params, which the end event then receives again.
  RenderThread::Submit([params, callback = c.callback, image = tex->uploadedImage()]() mutable {
    callback(kTextureUpdateBeginV2, &params);
    RenderThread::RunEventHook(kTextureUpdateBeginV2, params.userData);
    if (params.texData) {
      // Widening the first factor makes the whole product std::size_t: a 4 by 2 image at 4 bytes
      // per pixel gives 32 bytes. The callback's buffer must hold that many bytes and stay valid
      // until the end event, since it is read between the two.
      const std::size_t n = static_cast<std::size_t>(params.width) * params.height * params.bpp;
      image->Write({static_cast<const uint8_t*>(params.texData), n});
    }
    callback(kTextureUpdateEndV2, &params);
    RenderThread::RunEventHook(kTextureUpdateEndV2, params.userData);
  });
}

StepState& S() {
  static StepState s;
  return s;
}

}  // namespace

void RenderingStep::Run() {
  auto& s = S();
  // Waits just for jobs submitted before the last frame ended: with a fence of 5 and 7 jobs
  // submitted by now, jobs 6 and 7 may still be pending.
  RenderThread::WaitFor(s.renderFence);
  // Cull sets the flag but does not clear it, so one reset here leaves a renderer visible if at
  // least one camera kept it this frame.
  for (Renderer* r : Renderer::All()) r->setIsVisible(false);
  const std::vector<Camera*> cameras = CamerasInDepthOrder();
  if (s.pipeline) {
    RenderingStep::Pipeline pipeline = s.pipeline;  // a pipeline may replace itself while it runs
    try {
      pipeline(cameras);
    } catch (const std::exception& e) {
      // The exception ends the pipeline's drawing for this frame but not the step: the clean-up,
      // the new fence and the completion of the frame record below still happen.
      Log::Exception(e);
    }
  } else {
    for (Camera* c : cameras) RenderCamera(c);
  }
  s.current = {};
  s.queued.clear();
  // Taken after the cameras have run, so texture updates submitted by this frame's command buffers
  // are covered by the next frame's wait.
  s.renderFence = RenderThread::submitted();
  FrameRecord::Complete();
}

std::vector<Camera*> RenderingStep::CamerasInDepthOrder() {
  std::vector<Camera*> cameras = Camera::allCameras();
  // Lower depths come first, and the stable sort keeps cameras of equal depth in the order of
  // allCameras: depths 1, 0, 1 give the second camera, then the first, then the third.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
  return cameras;
}

void RenderingStep::RenderCamera(Camera* camera) {
  if (!camera) return;
  SetCurrentCamera(camera);
  const int frame = FrameRecord::BeginCameraFrame(camera);
  const std::vector<Renderer*> visible = Cull(camera);
  DrawQueued(camera);
  DrawRenderers(camera, visible);
  FrameRecord::EndCameraFrame(frame);
  SetCurrentCamera(nullptr);
}

void RenderingStep::RenderOnce(Camera* camera) {
  if (!camera) return;
  auto& s = S();
  const Handle<Camera> enclosing = s.current;
  // RenderCamera sets the current camera to null when it ends, so a render nested in another
  // camera's would lose the outer one. The destructor puts it back, also when a pipeline throws.
  struct Restore {
    Handle<Camera> camera;
    ~Restore() { S().current = camera; }
  } restore{enclosing};
  if (s.single) {
    SingleCameraPipeline single = s.single;
    single(camera);
  } else {
    RenderCamera(camera);
  }
}

void RenderingStep::SetSingleCameraPipeline(SingleCameraPipeline pipeline) { S().single = std::move(pipeline); }

std::vector<Renderer*> RenderingStep::Cull(Camera* camera) {
  if (!camera) return {};
  const auto planes = GeometryUtility::CalculateFrustumPlanes(camera->projectionMatrix() * camera->worldToCameraMatrix());
  return Cull(planes, camera->cullingMask(), camera->transform()->position(), camera->layerCullDistances());
}

std::vector<Renderer*> RenderingStep::Cull(std::span<const Plane> planes, int cullingMask, const Vector3& origin,
                                           const std::array<float, 32>& layerCullDistances) {
  std::vector<Renderer*> out;
  for (Renderer* r : Renderer::All()) {
    if (!r->IsActiveForRendering()) continue;
    const int layer = r->gameObject()->layer();
    // The range check keeps the shift and the distance lookup below within 32 layers. A mask of 5
    // has bits 0 and 2 set, so layer 2 passes and layer 1 does not.
    if (layer < 0 || layer >= 32 || (static_cast<unsigned>(cullingMask) & (1u << layer)) == 0) continue;
    const Bounds b = r->bounds();
    if (!GeometryUtility::TestPlanesAABB(planes, b)) continue;
    const float limit = layerCullDistances[static_cast<std::size_t>(layer)];
    // A limit of zero or less turns distance culling off for the layer. Squares are compared to
    // avoid a root: with a limit of 10, a squared distance of 144 exceeds 100 and the renderer is
    // dropped.
    if (limit > 0.0f && b.SqrDistance(origin) > limit * limit) continue;
    r->setIsVisible(true);
    out.push_back(r);
  }
  return out;
}

void RenderingStep::DrawQueued(Camera* camera, const DrawContext& context) {
  if (!camera) return;
  auto& queued = S().queued;
  bool drewOwn = false;
  for (const QueuedDraw& d : queued) {
    // A draw queued without a camera goes to all cameras that see its layer. IsGone separates that
    // case from a camera destroyed since queuing, whose draws must not spill over to the others. A
    // draw queued for one camera skips the layer test.
    if (Camera* only = d.camera.get()) {
      if (only != camera) continue;
      drewOwn = true;
    } else if (d.camera.IsGone() || !camera->SeesLayer(d.layer)) {
      continue;
    }
    // Record adds nothing for a destroyed mesh or material, so the count shows whether the last
    // entry is this draw; otherwise the fields below would be written onto an earlier one.
    const std::size_t before = FrameRecord::Current().draws.size();
    Record(camera, d.mesh.get(), d.subMesh, d.material.get(), -1,
           d.matrices.empty() ? std::vector<Matrix4x4>{d.matrix} : d.matrices, &d.properties, d.layer, d.castShadows,
           d.receiveShadows, nullptr, context);
    auto& draws = FrameRecord::Current().draws;
    if (draws.size() > before) {
      draws.back().shadowsOnly = d.shadowsOnly;
      draws.back().lightProbeUsage = d.lightProbeUsage;
      draws.back().procedural = d.procedural;
      draws.back().bounds = d.bounds;
    }
  }
  // A draw queued for one camera is drawn by that camera's next rendering only: a camera
  // rendered twice in a frame (a nested render) draws what was queued for each rendering once.
  if (drewOwn) std::erase_if(queued, [camera](const QueuedDraw& d) { return d.camera.get() == camera; });
}

void RenderingStep::DrawRenderers(Camera* camera, const std::vector<Renderer*>& visible, const DrawContext& context) {
  for (Renderer* r : visible) {
    if (!r->IsAlive() || r->forceRenderingOff()) continue;
    Mesh* mesh = r->RenderMesh();
    if (!mesh) continue;
    const Matrix4x4 m = r->transform()->localToWorldMatrix();
    const auto materials = r->sharedMaterials();
    // Materials beyond the sub-mesh count draw the last sub-mesh again: with 2 sub-meshes and 3
    // materials the indices are 0, 1, 1. The lower bound keeps the index from going negative when
    // a mesh reports none.
    const int lastSub = std::max(mesh->subMeshCount() - 1, 0);
    for (std::size_t i = 0; i < materials.size(); ++i) {
      if (!materials[i]) continue;
      Record(camera, mesh, std::min(static_cast<int>(i), lastSub), materials[i], -1, {m},
             r->HasPropertyBlock() ? &r->propertyBlock() : nullptr, r->gameObject()->layer(),
             r->shadowCastingMode() != ShadowCastingMode::Off, r->receiveShadows(), r, context);
    }
  }
}

// Walks the commands in order, so state set by one affects those after it. Targets are changed in
// a copy of the context, so a binding lasts no longer than this call. Mesh draws are recorded at
// once as layer 0, without culling or a layer test.
void RenderingStep::ExecuteCommandBuffer(const CommandBuffer& buffer, Camera* camera, const DrawContext& drawContext) {
  // A target binding or a blit sends the buffer's later draws to its target.
  DrawContext context = drawContext;
  for (const RenderCommand& c : buffer.commands()) {
    switch (c.kind) {
      case CommandKind::DrawMesh:
      case CommandKind::DrawMeshInstanced:
        if (c.instanceCount <= 0) break;
        Record(camera, c.mesh.get(), c.subMesh, c.material.get(), c.shaderPass, c.matrices, &c.properties, 0, true,
               true, nullptr, context);
        break;
      case CommandKind::DrawMeshInstancedProcedural:
        // The instances' places live in the shader's buffers: identity matrices stand for them.
        if (c.instanceCount <= 0) break;
        Record(camera, c.mesh.get(), c.subMesh, c.material.get(), c.shaderPass,
               std::vector<Matrix4x4>(static_cast<std::size_t>(c.instanceCount), Matrix4x4::identity), &c.properties, 0,
               true, true, nullptr, context);
        if (!FrameRecord::Current().draws.empty()) FrameRecord::Current().draws.back().procedural = true;
        break;
      case CommandKind::GetTemporaryRT:
      case CommandKind::ReleaseTemporaryRT:
        break;  // targets belong to the render pipeline's context
      case CommandKind::PluginTextureUpdate:
        SubmitTextureUpdate(c);
        break;
      case CommandKind::SetGlobalVector:
        Shader::SetGlobalVector(c.globalName, c.vector);
        break;
      case CommandKind::Blit: {
        DrawRecord d;
        d.camera = Handle<Camera>(camera);
        d.source = context.source;
        d.passEvent = context.passEvent;
        d.target = c.destination.Name();
        d.targetTexture = c.destination.texture;
        d.mesh = Handle<Mesh>(RenderingUtils::fullscreenMesh());
        d.material = c.material;
        d.shaderPass = c.shaderPass;
        d.matrices = {Matrix4x4::identity};
        if (Material* m = c.material.get()) {
          // The source is the material's main texture for the blit.
          MaterialPropertyBlock block;
          if (Texture* t = c.source.texture.get()) block.SetTexture("_MainTex", t);
          d.properties = ShaderPropertyStore::Merge(m->properties(), &block);
        }
        d.blit = true;
        d.blitSource = c.source;
        FrameRecord::AddDraw(std::move(d));
        context.target = c.destination.Name();
        break;
      }
      case CommandKind::SetGlobalTexture:
        Shader::SetGlobalTexture(c.globalName, c.source.texture.get());
        break;
      case CommandKind::SetGlobalMatrix:
        Shader::SetGlobalMatrix(c.globalName, c.matrix);
        break;
      case CommandKind::BeginSample:
      case CommandKind::EndSample:
        break;  // profiling scopes mark time on a device; the headless one keeps none
      case CommandKind::SetRenderTarget:
        FrameRecord::AddCommand({Handle<Camera>(camera), context.source, context.passEvent, c, 0});
        context.target = c.targetName;
        break;
      case CommandKind::ClearRenderTarget:
      case CommandKind::SetViewMatrix:
      case CommandKind::SetViewProjectionMatrices:
      case CommandKind::SetGlobalDepthBias:
      case CommandKind::SetViewport:
      case CommandKind::DisableScissorRect:
        FrameRecord::AddCommand({Handle<Camera>(camera), context.source, context.passEvent, c, 0});
        break;
    }
  }
}

Camera* RenderingStep::currentCamera() { return S().current.get(); }
void RenderingStep::SetCurrentCamera(Camera* camera) { S().current = Handle<Camera>(camera); }

// Builds the record shared by renderers, queued draws and buffer draws. Material properties,
// keywords and global state are read here, at drawing time, so a change made to the material after
// a draw was queued still shows.
void RenderingStep::Record(Camera* camera, Mesh* mesh, int subMesh, Material* material, int shaderPass,
                           std::vector<Matrix4x4> matrices, const MaterialPropertyBlock* block, int layer,
                           bool castShadows, bool receiveShadows, Renderer* renderer, const DrawContext& context) {
  // A mesh or material destroyed since the draw was queued draws nothing.
  if (!mesh || !material || matrices.empty()) return;
  DrawRecord d;
  d.camera = Handle<Camera>(camera);
  d.source = context.source;
  d.passEvent = context.passEvent;
  d.target = context.target;
  d.mesh = Handle<Mesh>(mesh);
  d.subMesh = subMesh;
  d.material = Handle<Material>(material);
  d.shaderPass = shaderPass;
  d.instanceCount = static_cast<int>(matrices.size());
  d.matrices = std::move(matrices);
  d.properties = ShaderPropertyStore::Merge(material->properties(), block);
  d.layer = layer;
  d.castShadows = castShadows;
  d.receiveShadows = receiveShadows;
  d.renderer = Handle<Renderer>(renderer);
  d.globalState = Shader::globalState();
  if (renderer) d.renderingLayerMask = renderer->renderingLayerMask;
  d.sortingOrder = renderer ? renderer->sortingOrder() : 0;
  d.keywords = material->shaderKeywords();
  FrameRecord::AddDraw(std::move(d));
}

void RenderingStep::Enqueue(QueuedDraw draw) { S().queued.push_back(std::move(draw)); }

void RenderingStep::SetPipeline(Pipeline pipeline) { S().pipeline = std::move(pipeline); }

void RenderingStep::ResetForTests() {
  auto& s = S();
  s.queued.clear();
  s.pipeline = nullptr;
  s.single = nullptr;
  s.current = {};
  GL::ResetForTests();
  QualitySettings::ResetForTests();
  RenderTexture::ResetForTests();
  // Runs the jobs still queued and joins the thread. Job numbers go on counting afterwards, and
  // the fence of 0 makes the next Run's wait return at once.
  RenderThread::Shutdown();
  s.renderFence = 0;
  FrameRecord::ResetForTests();
  Shader::ResetGlobalsForTests();
}

void Graphics::DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int layer, Camera* camera,
                        int subMesh, const MaterialPropertyBlock* properties, bool castShadows, bool receiveShadows) {
  DrawMesh(mesh, matrix, material, layer, camera, subMesh, properties,
           castShadows ? ShadowCastingMode::On : ShadowCastingMode::Off, receiveShadows, nullptr,
           LightProbeUsage::BlendProbes);
}

// Queues the draw without recording it; if no matching camera renders before Run clears the queue,
// it is not drawn. When mesh and material are both null, the message names the mesh.
void Graphics::DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int layer, Camera* camera,
                        int subMesh, const MaterialPropertyBlock* properties, ShadowCastingMode castShadows,
                        bool receiveShadows, Transform* /*probeAnchor*/, LightProbeUsage lightProbeUsage) {
  if (!mesh || !material) {
    Log::Error(std::string("Graphics.DrawMesh: the ") + (mesh ? "material" : "mesh") + " is null");
    return;
  }
  QueuedDraw d = QueuedDraw::Of(mesh, material, layer, camera, subMesh, properties, castShadows, receiveShadows,
                                lightProbeUsage);
  d.matrix = matrix;
  RenderingStep::Enqueue(std::move(d));
}

QueuedDraw QueuedDraw::Of(Mesh* mesh, Material* material, int layer, Camera* camera, int subMesh,
                          const MaterialPropertyBlock* properties, ShadowCastingMode castShadows, bool receiveShadows,
                          LightProbeUsage lightProbeUsage) {
  QueuedDraw d;
  d.mesh = Handle<Mesh>(mesh);
  d.material = Handle<Material>(material);
  d.layer = layer;
  d.camera = Handle<Camera>(camera);
  d.subMesh = subMesh;
  // The block is copied, so the caller may change it for the next draw, whereas the mesh and
  // material are held by handle and read when the camera draws.
  if (properties) d.properties = *properties;
  d.castShadows = castShadows != ShadowCastingMode::Off;
  d.shadowsOnly = castShadows == ShadowCastingMode::ShadowsOnly;
  d.receiveShadows = receiveShadows;
  d.lightProbeUsage = lightProbeUsage;
  return d;
}

void Graphics::DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, std::span<const Matrix4x4> matrices,
                                 int count, const MaterialPropertyBlock* properties, bool castShadows,
                                 bool receiveShadows, int layer, Camera* camera) {
  if (!mesh || !material) {
    Log::Error(std::string("Graphics.DrawMeshInstanced: the ") + (mesh ? "material" : "mesh") + " is null");
    return;
  }
  // Clamping before the cast matters, as a negative count would become a huge unsigned one. A
  // count of 10 with 4 matrices draws 4, and a count of -1 draws none.
  const std::size_t n = std::min(matrices.size(), static_cast<std::size_t>(std::max(count, 0)));
  if (n == 0) return;
  QueuedDraw d = QueuedDraw::Of(mesh, material, layer, camera, subMesh, properties,
                                castShadows ? ShadowCastingMode::On : ShadowCastingMode::Off, receiveShadows,
                                LightProbeUsage::BlendProbes);
  d.matrix = matrices.front();
  d.matrices.assign(matrices.begin(), matrices.begin() + static_cast<std::ptrdiff_t>(n));
  RenderingStep::Enqueue(std::move(d));
}

void Graphics::DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, std::span<const Matrix4x4> matrices,
                                 int count, const MaterialPropertyBlock* properties, ShadowCastingMode castShadows,
                                 bool receiveShadows, int layer, Camera* camera) {
  // The bool overload cannot express ShadowsOnly, so the flag is set afterwards on the last queued
  // draw. Comparing sizes tells whether that call queued one: with null input or no instances it
  // does not, and the last entry would be an earlier draw.
  const std::size_t queued = S().queued.size();
  DrawMeshInstanced(mesh, subMesh, material, matrices, count, properties, castShadows != ShadowCastingMode::Off,
                    receiveShadows, layer, camera);
  if (castShadows == ShadowCastingMode::ShadowsOnly && S().queued.size() > queued) S().queued.back().shadowsOnly = true;
}

void Graphics::ExecuteCommandBuffer(const CommandBuffer& buffer) {
  RenderingStep::ExecuteCommandBuffer(buffer, RenderingStep::currentCamera());
}

}  // namespace engine
