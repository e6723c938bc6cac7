/*
 * Renders cameras through installed hooks, one for whole frames and one for a single camera. Both
 * routes lead to the same per-camera sequence, in which events, volumes and features come before
 * culling, and the sorted passes then run in slices around the opaque and transparent steps. One
 * static state holds the asset, the cached renderer and the context that the hooks use. Because a
 * nested single-camera render can share that context, the outer camera's state is saved and
 * restored around it. With no asset installed, cameras go to the plain rendering step instead.
 */
#include "engine/srp/RenderPipeline.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/srp/AdditionalCameraData.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/Volume.h"

namespace engine {

namespace {

struct State {
  Handle<RenderPipelineAsset> asset;
  int hook = 0;
  // The settings the cached renderer was made from; when the asset's first entry is another
  // object, the renderer is rebuilt.
  Handle<ScriptableRendererData> builtFrom;
  std::unique_ptr<ScriptableRenderer> renderer;
  ScriptableRenderContext context;
};

State& S() {
  static State s;
  return s;
}

RenderingData MakeRenderingData(Camera* camera, const RenderPipelineAsset& asset, ScriptableRenderer* renderer) {
  RenderingData rd;
  rd.cameraData.camera = camera;
  rd.cameraData.cameraType = camera->cameraType();
  rd.cameraData.clearsToSkybox = camera->clearsToSkybox();
  rd.cameraData.targetTexture = camera->targetTexture;
  rd.cameraData.maxShadowDistance = std::min(asset.shadowDistance, camera->farClipPlane());
  // A scale of zero or below counts as 1. The casts below drop the fraction: a width of 1281 at
  // scale 0.5 becomes 640.
  const float scale = asset.renderScale > 0.0f ? asset.renderScale : 1.0f;
  rd.cameraData.cameraTargetDescriptor.width = static_cast<int>(camera->pixelWidth() * scale);
  rd.cameraData.cameraTargetDescriptor.height = static_cast<int>(camera->pixelHeight() * scale);
  rd.postProcessingData.cloudDownsamplePower = asset.cloudDownsamplePower;
  rd.cameraData.renderer = renderer;
  rd.lightData.maxPerObjectAdditionalLightsCount = asset.maxAdditionalLightsCount;
  float brightest = 0.0f;
  for (Light* l : Light::allLights()) {
    if (!l->isActiveAndEnabled()) continue;
    if ((camera->cullingMask() & (1 << l->gameObject()->layer())) == 0) continue;
    VisibleLight v;
    v.light = l;
    v.lightType = l->type;
    v.finalColor = Color{l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, l->color.a};
    // The strict comparison keeps the first of equally bright directional lights and never picks
    // one with intensity 0. The index is the list size before the push below, so it points at this
    // very light.
    if (l->type == LightType::Directional && l->intensity > brightest) {
      brightest = l->intensity;
      rd.lightData.mainLightIndex = static_cast<int>(rd.lightData.visibleLights.size());
    }
    rd.lightData.visibleLights.push_back(v);
  }
  // Three visible lights with a main one among them leave 2 additional lights; with no main light
  // (index -1) all 3 count.
  rd.lightData.additionalLightsCount =
      static_cast<int>(rd.lightData.visibleLights.size()) - (rd.lightData.mainLightIndex >= 0 ? 1 : 0);
  rd.shadowData.supportsMainLightShadows = asset.supportsMainLightShadows;
  rd.shadowData.mainLightShadowCascadesCount = asset.shadowCascadeCount;
  return rd;
}

}  // namespace

void RenderPipeline::Install(RenderPipelineAsset* asset) {
  RegisterSrpTypes();
  auto& s = S();
  s.asset = asset;
  // Drops a renderer built from an earlier asset; the next call to renderer() builds one from the
  // new asset.
  s.renderer.reset();
  s.builtFrom = nullptr;
  RenderingStep::SetPipeline([](const std::vector<Camera*>& cameras) { Render(cameras); });
  RenderingStep::SetSingleCameraPipeline([](Camera* camera) { RenderSingleCamera(S().context, camera); });
}

void RenderPipeline::Uninstall() {
  RenderingStep::SetPipeline(nullptr);
  RenderingStep::SetSingleCameraPipeline(nullptr);
  auto& s = S();
  s.renderer.reset();
  s.builtFrom = nullptr;
  s.asset = nullptr;
}

RenderPipelineAsset* RenderPipeline::asset() { return S().asset.get(); }

ScriptableRenderer* RenderPipeline::renderer() {
  auto& s = S();
  RenderPipelineAsset* a = s.asset.get();
  ScriptableRendererData* data = a && !a->rendererDataList.empty() ? a->rendererDataList.front().get() : nullptr;
  if (!data) {
    s.renderer.reset();
    s.builtFrom = nullptr;
    return nullptr;
  }
  // The changed mark is cleared only after Create has returned, so if Create throws, the next call
  // tries again.
  if (!s.renderer || s.builtFrom.get() != data || data->isInvalidated) {
    s.renderer.reset();  // disposes the old features first
    s.renderer = data->Create();
    s.builtFrom = data;
    data->isInvalidated = false;
  }
  return s.renderer.get();
}

namespace {

// Runs the sorted passes from next up to and including event upTo. The position lives in the
// caller, so each call goes on where the last one stopped: with events 200, 250 and 300, a call
// for 250 runs two passes and leaves the third. It relies on the list being in event order, since
// it stops at the first later event. A standard exception from Execute is logged and the following
// passes still run.
void RunPasses(const std::vector<ScriptableRenderPass*>& passes, std::size_t& next, int upTo, ScriptableRenderContext& ctx,
               RenderingData& rd) {
  for (; next < passes.size() && passes[next]->renderPassEvent <= upTo; ++next) {
    ScriptableRenderPass* p = passes[next];
    // Recorded before Execute, so a pass that fails still appears in the frame record.
    FrameRecord::AddPass({Handle<Camera>(ctx.camera()), p->renderPassEvent, p->PassName(), 0});
    ctx.SetPassSource(p->renderPassEvent, p->TargetName());
    if (p->overrideCameraTarget() && p->clearFlag() != ClearFlag::None) {
      const int flags = static_cast<int>(p->clearFlag());
      CommandBuffer clear("Clear");
      clear.SetRenderTarget(p->TargetName(), RenderBufferLoadAction::DontCare, RenderBufferStoreAction::Store,
                            RenderBufferLoadAction::DontCare, RenderBufferStoreAction::Store);
      clear.ClearRenderTarget((flags & static_cast<int>(ClearFlag::Depth)) != 0,
                              (flags & static_cast<int>(ClearFlag::Color)) != 0, p->clearColor());
      // The stencil flag is set on the command just recorded; a command added in between would
      // receive it instead.
      clear.mutableCommands().back().clearStencil = (flags & static_cast<int>(ClearFlag::Stencil)) != 0;
      ctx.ExecuteCommandBuffer(clear);
    }
    try {
      p->Execute(ctx, rd);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
}

// The pipeline's own main-light shadow map, rendered while the camera's shadow switch is on
// after the features have added their passes.
class MainLightShadowCasterPass final : public ScriptableRenderPass {
 public:
  MainLightShadowCasterPass() {
    renderPassEvent = RenderPassEvents::BeforeRenderingShadows;
    profilingName = "MainLightShadowCasterPass";
  }
  void Execute(ScriptableRenderContext&, RenderingData&) override {}
};

// The pass that writes the finished image; queued even while the remove-all switch is on.
class FinalPostProcessPass final : public ScriptableRenderPass {
 public:
  FinalPostProcessPass() {
    renderPassEvent = RenderPassEvents::AfterRendering;
    profilingName = "FinalPostProcessPass";
  }
  void Execute(ScriptableRenderContext&, RenderingData&) override {}
};

// Draws one queue range with the pipeline's own tags. The filter keeps its default layer mask of
// -1, so this step does not narrow the layers.
void DrawStep(ScriptableRenderContext& ctx, int queueStep, RenderQueueRange range, SortingCriteria sorting) {
  ctx.SetStepSource(queueStep);
  DrawingSettings drawing;
  drawing.shaderPassNames = {RenderPipelineAsset::ForwardLitTag, RenderPipelineAsset::ForwardLitLegacyTag,
                             RenderPipelineAsset::UnlitTag};
  drawing.sorting = sorting;
  FilteringSettings filtering;
  filtering.renderQueueRange = range;
  ctx.DrawRenderers(drawing, filtering);
}

}  // namespace

namespace {

// Closes a camera frame of the record and clears the camera being rendered, also when a step of
// the camera's rendering throws.
struct CameraFrameScope {
  int frame;
  ~CameraFrameScope() {
    FrameRecord::EndCameraFrame(frame);
    RenderingStep::SetCurrentCamera(nullptr);
  }
};

// One camera's whole rendering: begin-camera event, volumes, the renderer's passes around the
// pipeline's steps, cleanup. Used by the frame's camera loop and by the single-camera render.
void RenderOneCamera(ScriptableRenderContext& ctx, const RenderPipelineAsset& a, Camera* camera) {
  RenderingStep::SetCurrentCamera(camera);
  CameraFrameScope scope{FrameRecord::BeginCameraFrame(camera)};
  const AdditionalCameraData* extra = camera->GetComponent<AdditionalCameraData>();
  {
    // The reference ends with this block, because the handlers raised below may render another
    // camera, which adds a frame of its own to the same record.
    CameraFrameRecord& f = FrameRecord::Current().cameraFrames[static_cast<std::size_t>(scope.frame)];
    f.renderShadows = !extra || extra->renderShadows;
    f.requiresDepthTexture = extra && extra->requiresDepthTexture;
    f.requiresOpaqueTexture = extra && extra->requiresColorTexture;
  }
  // Begun with an empty cull result, since culling waits until handlers, volumes and features have
  // run; the second BeginCamera supplies the real one.
  ctx.BeginCamera(camera, {});
  RenderPipelineManager::beginCameraRendering().Raise(ctx, camera);
  VolumeManager::UpdateFor(camera);
  // Fetched after the begin-camera handlers, so a handler that marks the renderer settings changed
  // already affects this camera.
  ScriptableRenderer* r = RenderPipeline::renderer();
  RenderingData rd = MakeRenderingData(camera, a, r);
  if (extra) {
    rd.cameraData.renderShadows = extra->renderShadows;
    rd.cameraData.requiresDepthTexture = extra->requiresDepthTexture;
    rd.cameraData.requiresOpaqueTexture = extra->requiresColorTexture;
  }
  std::vector<ScriptableRenderPass*> passes;
  if (r) {
    r->SetupPasses(rd);
    // The built-in passes are static because the sorted list holds bare pointers, used until
    // cleanup at the end of this function.
    static MainLightShadowCasterPass mainLightShadows;
    if (rd.shadowData.supportsMainLightShadows && rd.cameraData.renderShadows) r->EnqueuePass(&mainLightShadows);
    static FinalPostProcessPass finalPost;
    r->EnqueuePass(&finalPost, true);
    passes = r->SortedPasses();
  }
  ctx.BeginCamera(camera, RenderingStep::Cull(camera));
  // Every pass is configured before the first one executes. The target name is read after
  // Configure, so a target chosen there is the one used.
  for (ScriptableRenderPass* p : passes) {
    CommandBuffer cmd("Configure");
    p->Configure(cmd, rd.cameraData.cameraTargetDescriptor);
    ctx.SetPassSource(p->renderPassEvent, p->TargetName());
    ctx.ExecuteCommandBuffer(cmd);
  }
  std::size_t next = 0;
  RunPasses(passes, next, RenderPassEvents::BeforeRenderingOpaques, ctx, rd);
  DrawStep(ctx, 2000, RenderQueueRange::opaque(), rd.cameraData.defaultOpaqueSortFlags);
  ctx.SetImmediateSource();
  // Queued draws come after the opaque step and before the passes up to event 450, with a source
  // mark separate from the step's.
  RenderingStep::DrawQueued(camera, ctx.drawContext());
  RunPasses(passes, next, RenderPassEvents::BeforeRenderingTransparents, ctx, rd);
  DrawStep(ctx, 3000, RenderQueueRange::transparent(), SortingCriteria::CommonTransparent);
  // The largest int as bound takes all remaining passes, including the final one at event 1000.
  RunPasses(passes, next, std::numeric_limits<int>::max(), ctx, rd);
  // Passes whose Execute threw a standard exception are cleaned up too, and commands recorded
  // before a failing FrameCleanup are still executed.
  for (ScriptableRenderPass* p : passes) {
    CommandBuffer cmd("Cleanup");
    try {
      p->FrameCleanup(cmd);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
    ctx.ExecuteCommandBuffer(cmd);
  }
  RenderPipelineManager::endCameraRendering().Raise(ctx, camera);
  ctx.EndCamera();
}

}  // namespace

void RenderPipeline::Render(const std::vector<Camera*>& cameras) {
  auto& s = S();
  RenderPipelineAsset* a = s.asset.get();
  if (!a) {
    for (Camera* c : cameras) RenderingStep::RenderCamera(c);
    return;
  }
  ScriptableRenderContext& ctx = s.context;
  RenderPipelineManager::beginFrameRendering().Raise(ctx, cameras);
  for (Camera* camera : cameras) {
    if (!camera || !camera->isActiveAndEnabled()) continue;  // a handler may have turned it off
    RenderOneCamera(ctx, *a, camera);
  }
}

void RenderPipeline::RenderSingleCamera(ScriptableRenderContext& context, Camera* camera) {
  if (!camera || !camera->IsAlive()) return;
  // The camera being rendered when this was called (if any) gets its state back afterwards.
  struct Restore {
    ScriptableRenderContext& ctx;
    ScriptableRenderContext::CameraState state;
    Handle<Camera> current;
    ~Restore() {
      ctx.RestoreCamera(std::move(state));
      // Needed because CameraFrameScope leaves the current camera null when the nested render
      // ends.
      RenderingStep::SetCurrentCamera(current.get());
    }
  } restore{context, context.SaveCamera(), Handle<Camera>(RenderingStep::currentCamera())};
  RenderPipelineAsset* a = S().asset.get();
  if (!a) {
    RenderingStep::RenderCamera(camera);
    return;
  }
  RenderOneCamera(context, *a, camera);
}

void RenderPipeline::ResetForTests() {
  RenderingStep::SetPipeline(nullptr);
  RenderingStep::SetSingleCameraPipeline(nullptr);
  // Disposes the renderer while the state still holds its asset and settings, before all of it is
  // replaced.
  S().renderer.reset();
  S() = State{};
}

}  // namespace engine
