/*
 * Keeps a static registry of shadow units and draws their renderers into one custom shadow map per
 * camera. Setup decides whether a map is needed, fits the light, copies the resulting settings and
 * allocates or reuses the target. Configure and Execute then act on what Setup stored, above all
 * m_CreateEmptyShadowmap, shadowMap and s_ShadowSettings, so Setup must run first for each camera.
 * Execute sets the light's matrices, draws, publishes the map and puts the camera's matrices back
 * for the passes that follow.
 */
#include "pipeline/ShadowCasterPass.h"

#include <algorithm>

#include "engine/core/SystemInfo.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/graphics/Shader.h"
#include "engine/math/GeometryUtility.h"
#include "engine/math/Quaternion.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderingUtils.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/Volume.h"
#include "pipeline/GlobalParamsPass.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/ShadowVolume.h"

namespace Lumeth::Rendering {

using engine::Shader;
using engine::Vector3;
using engine::Vector4;

namespace {
constexpr const char* kKeyword = "_USE_CUSTOM_SHADOW";
}  // namespace

// Each of these accessors looks its name up on the first call and keeps the id in a local static.
int ShadowCasterPass::ShaderPropertyId::viewMatrix() {
  static const int id = Shader::PropertyToID(engine::BuiltinShaderGlobals::ViewMatrix);
  return id;
}
int ShadowCasterPass::ShaderPropertyId::projectionMatrix() {
  static const int id = Shader::PropertyToID(engine::BuiltinShaderGlobals::ProjectionMatrix);
  return id;
}
int ShadowCasterPass::ShaderPropertyId::viewAndProjectionMatrix() {
  static const int id = Shader::PropertyToID(engine::BuiltinShaderGlobals::ViewAndProjectionMatrix);
  return id;
}
int ShadowCasterPass::qmtx_LightViewProjectionMatrix() {
  static const int id = Shader::PropertyToID("qmtx_LightViewProjectionMatrix");
  return id;
}
int ShadowCasterPass::qmtx_CustomShadowmapSize() {
  static const int id = Shader::PropertyToID("qmtx_CustomShadowmapSize");
  return id;
}
int ShadowCasterPass::_CustomShadowmap() {
  static const int id = Shader::PropertyToID("_CustomShadowmap");
  return id;
}
int ShadowCasterPass::qmtx_ShadowCoordOffset() {
  static const int id = Shader::PropertyToID("qmtx_ShadowCoordOffset");
  return id;
}
int ShadowCasterPass::qmtx_ShadowParams() {
  static const int id = Shader::PropertyToID("qmtx_ShadowParams");
  return id;
}

// A local static is built on first use, so units can register before any pass exists.
std::vector<ShadowCasterPass::UnitEntry>& ShadowCasterPass::m_Units() {
  static std::vector<UnitEntry> units;
  return units;
}

// The unit pointer is only a key for comparison. The renderers are stored as handles, which Setup
// resolves anew for each camera. Registering an empty list keeps the entry but adds no casters,
// and a null unit is ignored.
void ShadowCasterPass::RegisterUnit(ShadowUnit* unit, const std::vector<engine::Renderer*>& renderers) {
  if (!unit) return;
  std::vector<engine::Handle<engine::Renderer>> handles(renderers.begin(), renderers.end());
  auto& units = m_Units();
  auto it = std::find_if(units.begin(), units.end(), [unit](const UnitEntry& e) { return e.first == unit; });
  if (it != units.end()) {
    it->second = std::move(handles);
  } else {
    units.emplace_back(unit, std::move(handles));
  }
}

void ShadowCasterPass::UnregisterUnit(ShadowUnit* unit) {
  std::erase_if(m_Units(), [unit](const UnitEntry& e) { return e.first == unit; });
}

ShadowCasterPass::ShadowCasterPass() {
  renderPassEvent = engine::RenderPassEvents::BeforeRenderingShadows;
  m_FilteringSettings.renderQueueRange = engine::RenderQueueRange::opaque();
  m_FilteringSettings.layerMask = -1;
  m_FilteringSettings.renderingLayerMask = 0xFFFFFFFFu;
  m_FilteringSettings.excludeMotionVectorObjects = false;
  // Makes Setup choose point filtering for the map on Metal devices that report it for shadows.
  m_ForceShadowPointSampling = engine::SystemInfo::graphicsDeviceType() == engine::GraphicsDeviceType::Metal &&
                               engine::SystemInfo::metalShadowsUsePointFiltering();
}

ShadowCasterPass::~ShadowCasterPass() { Dispose(); }

void ShadowCasterPass::Dispose() {
  if (shadowMap) shadowMap.Release();
}

// Depends only on the size and the device, so Setup can compare the result with the live target to
// see whether it still fits.
engine::RenderTextureDescriptor ShadowCasterPass::MapDescriptor(int size) const {
  engine::RenderTextureDescriptor d;
  d.width = size;
  d.height = size;
  d.volumeDepth = 1;
  d.hasColor = false;
  d.depthBufferBits = 16;
  d.format = engine::RenderTextureFormatKind::Shadowmap;
  // Comparison sampling needs the shadow map format and a device other than OpenGL ES 2; elsewhere
  // the map is sampled as plain depth.
  const bool compare = engine::SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::Shadowmap) &&
                       engine::SystemInfo::graphicsDeviceType() != engine::GraphicsDeviceType::OpenGLES2;
  d.shadowSamplingMode = compare ? engine::ShadowSamplingMode::CompareDepths : engine::ShadowSamplingMode::None;
  d.dimension = engine::TextureDimension::Tex2D;
  d.enableRandomWrite = false;
  d.useMipMap = false;
  d.msaaSamples = 1;
  d.useDynamicScale = false;
  d.memoryless = false;
  return d;
}

void ShadowCasterPass::Setup(engine::RenderingData& renderingData) {
  engine::Camera* camera = renderingData.cameraData.camera;
  const engine::CameraType type = renderingData.cameraData.cameraType;
  // Remembered for Configure, which does not receive the camera data.
  drawsForCamera_ = type == engine::CameraType::Game || type == engine::CameraType::SceneView;
  engine::VolumeStack* stack = engine::VolumeManager::stack;
  // Without a volume stack the angle is zero and, further down, no custom map is made.
  const Vector3 angle = stack ? stack->GetComponent<GlobalParamsVolume>()->globalCharLightAngle.value : Vector3{};
  const Vector3 forward = camera ? camera->transform()->forward() : Vector3{0, 0, 1};
  // The light turns with the camera, since the angles rotate the camera's forward direction and
  // not a fixed one.
  const Vector3 lightForward = GlobalParamsPass::SafeNormalize(engine::Quaternion::Euler(angle) * forward);

  // Rebuilt for each camera from all units. An entry may resolve to null, which the fit skips.
  m_Renderers.clear();
  for (const auto& [unit, renderers] : m_Units())
    for (const auto& r : renderers) m_Renderers.push_back(r.get());

  ShadowVolume* volume = stack ? stack->GetComponent<ShadowVolume>() : nullptr;
  if (volume && volume->globalParamsEnabled.value && !m_Renderers.empty()) {
    renderingData.shadowData.supportsMainLightShadows = false;
    Shader::EnableKeyword(kKeyword);
    // Created on first need and then kept, because the fit's fields are reused from camera to
    // camera.
    if (!shadowBoundUtils) shadowBoundUtils = std::make_unique<ShadowBoundUtils>();
    // The quality switch also sets level 3 (High): it takes the highest size.
    const int level = std::clamp(engine::QualitySettings::GetQualityLevel(), 0, 2);
    // Indexed by the clamped quality level: 0 low, 1 mid, 2 high.
    const ShadowMapSizeParameter* sizes[] = {&volume->lowShadowMapSize, &volume->midShadowMapSize,
                                             &volume->highShadowMapSize};
    const int s = static_cast<int>(sizes[level]->value);
    // A successful fit also publishes the bias global, using the same map size as the target
    // below.
    if (shadowBoundUtils->BuildMatrix(lightForward, m_Renderers, s, volume->slopeBias.value, volume->depthBias.value,
                                      volume->normalBias.value)) {
      s_ShadowSettings = shadowBoundUtils->m_ShadowSettings;
      if (s > 0) {
        // The map is kept while its description holds: a camera that does not publish the map
        // (a reflection or preview camera) must not leave the global naming a released target.
        const engine::RenderTextureDescriptor want = MapDescriptor(s);
        const engine::FilterMode filter =
            m_ForceShadowPointSampling ? engine::FilterMode::Point : engine::FilterMode::Bilinear;
        engine::RenderTexture* rt = shadowMap.rt();
        // The filter is compared separately from the description. Going from a 512 to a 1024
        // setting changes the width and forces a new map, while an unchanged setting keeps the old
        // one.
        if (!rt || !(rt->descriptor() == want) || rt->filterMode() != filter) {
          if (shadowMap) shadowMap.Release();
          shadowMap = engine::RTHandles::Alloc(want, filter, engine::TextureWrapMode::Clamp, true, 1, 0.0f,
                                               "_CustomShadowmap");
        }
        // The early return matters: falling through would reach the last line and mark the map as
        // empty.
        m_CreateEmptyShadowmap = false;
        return;
      }
    } else {
      // Every caster disabled or without size: nothing to fit, so no custom map this camera.
      renderingData.shadowData.supportsMainLightShadows = true;
      Shader::DisableKeyword(kKeyword);
    }
  } else {
    renderingData.shadowData.supportsMainLightShadows = true;
    Shader::DisableKeyword(kKeyword);
  }
  // Reached whenever no map was prepared. Any map from an earlier camera stays allocated, but
  // Configure and Execute leave it alone.
  m_CreateEmptyShadowmap = true;
}

void ShadowCasterPass::Configure(engine::CommandBuffer&, const engine::RenderTextureDescriptor&) {
  // A camera that draws no shadow (reflection, preview) leaves the map as the last camera drew it.
  if (m_CreateEmptyShadowmap || !shadowMap || !drawsForCamera_) {
    // With no target of its own and no clear, the pass leaves the contents of the current target
    // untouched.
    setOverrideCameraTarget(false);
    ConfigureClear(engine::ClearFlag::None, engine::Color{0, 0, 0, 0});
    return;
  }
  const engine::RenderTargetHandle target(shadowMap.name());
  // The map has depth and no colour, so one handle stands for both attachments.
  ConfigureTarget(target, target);
  // The map is reused between cameras, so depth left from the previous one has to be cleared.
  ConfigureClear(engine::ClearFlag::All, engine::Color{0, 0, 0, 1});
}

void ShadowCasterPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
  if (m_CreateEmptyShadowmap || !shadowMap) {
    engine::CommandBuffer* empty = engine::CommandBufferPool::Get();
    // The first three values are what a map of size 1 would publish: size, 1 / size and 0.5 /
    // size. The last is 2, where a drawn map has 0.
    empty->SetGlobalVector(qmtx_CustomShadowmapSize(), Vector4{1, 1, 0.5f, 2});
    context.ExecuteCommandBuffer(*empty);
    engine::CommandBufferPool::Release(empty);
    return;
  }
  engine::Camera* camera = renderingData.cameraData.camera;
  const engine::CameraType type = renderingData.cameraData.cameraType;
  // Other cameras publish nothing here, so the globals keep what the last drawing camera set.
  if (!camera || (type != engine::CameraType::Game && type != engine::CameraType::SceneView)) return;

  engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("ShadowCasterPass");
  cmd->BeginSample(profilingSampler);
  engine::CullingResults cull;
  engine::Camera::CullingParameters parameters;
  if (camera->TryGetCullingParameters(parameters)) {
    // The light's own frustum: casters outside the camera's view still cast.
    parameters.cullingMatrix = s_ShadowSettings.VP_Matrix;
    // The planes are taken from the same matrix, so that both culling inputs describe the light's
    // volume and not the camera's.
    const auto planes = engine::GeometryUtility::CalculateFrustumPlanes(parameters.cullingMatrix);
    for (int i = 0; i < 6; ++i) parameters.SetCullingPlane(i, planes[static_cast<std::size_t>(i)]);
    cull = context.Cull(parameters);
  } else {
    // Without culling parameters the camera's own visible set is used, so casters outside its view
    // can be missing.
    cull.camera = camera;
    cull.visibleRenderers = engine::RenderingStep::Cull(camera);
  }

  const int s = s_ShadowSettings.shadowMapSize;
  context.ExecuteCommandBuffer(*cmd);  // opens the scope
  // Executing does not empty the buffer; without this the opening sample would be submitted again
  // with the next commands.
  cmd->Clear();
  // Raises the drawn depth to limit self-shadowing, and is set back to zero after the draw.
  cmd->SetGlobalDepthBias(1.0f, s_ShadowSettings.slopeBias);
  cmd->SetViewport(engine::Rect(0, 0, static_cast<float>(s), static_cast<float>(s)));
  cmd->SetGlobalMatrix(ShaderPropertyId::viewMatrix(), s_ShadowSettings.V_Matrix);
  cmd->SetGlobalMatrix(ShaderPropertyId::projectionMatrix(), s_ShadowSettings.GPUProjectionMatrix);
  cmd->SetGlobalMatrix(ShaderPropertyId::viewAndProjectionMatrix(), s_ShadowSettings.VP_Matrix);
  // Has to be submitted before DrawRenderers, which goes to the context directly and would
  // otherwise use the camera's viewport and matrices.
  context.ExecuteCommandBuffer(*cmd);

  engine::DrawingSettings drawing;
  // Only shader passes with the tag "CustomShadowCaster" are drawn, so a material without one
  // casts nothing into this map.
  drawing.shaderPassNames = m_ShaderTagIdList;
  drawing.sorting = renderingData.cameraData.defaultOpaqueSortFlags;
  m_FilteringSettings.layerMask = -1;
  context.DrawRenderers(cull, drawing, m_FilteringSettings);

  cmd->Clear();
  cmd->SetGlobalMatrix(qmtx_LightViewProjectionMatrix(), s_ShadowSettings.shadowMatrix);
  const float fs = static_cast<float>(s);
  // For a 1024 map this is 1024, about 0.00098, about 0.00049 and 0. The division is sound because
  // Setup prepares a map only for sizes above zero.
  cmd->SetGlobalVector(qmtx_CustomShadowmapSize(), Vector4{fs, 1.0f / fs, 0.5f / fs, 0});
  // The depth bias is global state and would otherwise shift the geometry of later passes.
  cmd->SetGlobalDepthBias(0.0f, 0.0f);
  // Later passes expect the camera's matrices, which the light's replaced. The projection is built
  // for a texture target only if the camera has one.
  engine::RenderingUtils::SetViewAndProjectionMatrices(
      *cmd, camera->worldToCameraMatrix(),
      engine::GetGPUProjectionMatrix(camera->projectionMatrix(), renderingData.cameraData.targetTexture.get() != nullptr),
      false);
  // Bound after the draw, when the map is complete.
  cmd->SetGlobalTexture(_CustomShadowmap(), shadowMap.rt());
  cmd->DisableScissorRect();
  context.ExecuteCommandBuffer(*cmd);
  cmd->Clear();
  // Closes the scope in a submission of its own, after the work it measures, before the buffer
  // returns to the pool.
  cmd->EndSample(profilingSampler);
  context.ExecuteCommandBuffer(*cmd);
  engine::CommandBufferPool::Release(cmd);
}

}  // namespace Lumeth::Rendering
