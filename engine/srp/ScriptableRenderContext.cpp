/*
 * Turns the visible renderers of one camera into recorded draws. BeginCamera sets the camera and
 * its list, the source setters label the draws that follow, and EndCamera empties the camera's
 * state. In between, DrawRenderers filters the list into one item per material slot, sorts the
 * items and records them through RenderingStep, while ExecuteCommandBuffer also keeps the table of
 * temporary targets. These members are shared between the calls, so a draw made outside
 * BeginCamera and EndCamera finds no camera and does nothing.
 */
#include "engine/srp/ScriptableRenderContext.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/RenderPipelineAsset.h"

namespace engine {

std::string ScriptableRenderContext::LightModeOf(const Shader& shader, int pass) {
  std::string tag = shader.FindPassTagValue(pass, "LightMode");
  return tag.empty() ? std::string(RenderPipelineAsset::UnlitTag) : tag;
}

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& buffer) {
  for (const RenderCommand& c : buffer.commands()) {
    // The table is updated for the whole buffer before the buffer runs. Taking a name again
    // replaces its entry, and releasing an unknown name does nothing.
    if (c.kind == CommandKind::GetTemporaryRT) temporaries_[c.targetName] = TemporaryTarget{c.descriptor, c.filter};
    if (c.kind == CommandKind::ReleaseTemporaryRT) temporaries_.erase(c.targetName);
  }
  RenderingStep::ExecuteCommandBuffer(buffer, camera_, draw_);
}

void ScriptableRenderContext::DrawRenderers(const DrawingSettings& drawing, const FilteringSettings& filtering,
                                            const RenderStateBlock* stateBlock) {
  if (!camera_) return;
  struct Item {
    Renderer* renderer;
    Material* material;
    int slot;
    int pass;
    int queue;
    float distance;
  };
  std::vector<Item> items;
  const Vector3 eye = camera_->transform()->position();
  for (Renderer* r : visible_) {
    if (!r->IsAlive() || r->forceRenderingOff()) continue;
    // The layer number selects one bit of the mask: layer 3 tests 1 << 3 = 8.
    if ((filtering.layerMask & (1 << r->gameObject()->layer())) == 0) continue;
    if ((filtering.renderingLayerMask & r->renderingLayerMask) == 0) continue;
    const auto materials = r->sharedMaterials();
    for (std::size_t i = 0; i < materials.size(); ++i) {
      Material* m = materials[i];
      if (!m || !m->shader() || !filtering.renderQueueRange.Contains(m->renderQueue())) continue;
      int pass = -1;
      // The first matching pass in shader order wins, whatever the order of the names, so a
      // material slot yields at most one draw.
      for (int p = 0; p < m->shader()->passCount() && pass < 0; ++p) {
        const std::string mode = LightModeOf(*m->shader(), p);
        if (std::find(drawing.shaderPassNames.begin(), drawing.shaderPassNames.end(), mode) != drawing.shaderPassNames.end())
          pass = p;
      }
      if (pass < 0) continue;
      items.push_back({r, m, static_cast<int>(i), pass, m->renderQueue(), (r->bounds().center - eye).sqrMagnitude()});
    }
  }
  const int flags = static_cast<int>(drawing.sorting);
  const bool byQueue = flags & static_cast<int>(SortingCriteria::RenderQueue);
  const bool backToFront = flags & static_cast<int>(SortingCriteria::BackToFront);
  const bool frontToBack = flags & static_cast<int>(SortingCriteria::QuantizedFrontToBack);
  // Queue decides first when asked for, then distance; with both distance flags set, back-to-front
  // wins. The stable sort keeps ties in visible-list order.
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (byQueue && a.queue != b.queue) return a.queue < b.queue;
    if (backToFront) return a.distance > b.distance;
    if (frontToBack) return a.distance < b.distance;
    return false;
  });
  const bool stencil =
      stateBlock && (static_cast<int>(stateBlock->mask) & static_cast<int>(RenderStateMask::Stencil)) != 0;
  for (const Item& it : items) {
    Mesh* mesh = it.renderer->RenderMesh();
    if (!mesh) continue;
    // The override comes in only here, so filtering and queue order still follow the renderer's
    // own material.
    Material* material = drawing.overrideMaterial ? drawing.overrideMaterial : it.material;
    const int pass = drawing.overrideMaterial ? drawing.overrideMaterialPassIndex : it.pass;
    // Surplus material slots draw the last submesh again: with 3 materials on 2 submeshes, slot 2
    // becomes min(2, 1) = 1.
    const int lastSub = std::max(mesh->subMeshCount() - 1, 0);
    RenderingStep::Record(camera_, mesh, std::min(it.slot, lastSub), material, pass,
                          {it.renderer->transform()->localToWorldMatrix()},
                          it.renderer->HasPropertyBlock() ? &it.renderer->propertyBlock() : nullptr,
                          it.renderer->gameObject()->layer(), it.renderer->shadowCastingMode() != ShadowCastingMode::Off,
                          it.renderer->receiveShadows(), it.renderer, draw_);
    // The stencil state is written onto the newest draw in the frame record, so this has to follow
    // the Record call directly.
    if (stencil && !FrameRecord::Current().draws.empty()) {
      DrawRecord& d = FrameRecord::Current().draws.back();
      d.stencilOverride = true;
      d.stencil = stateBlock->stencilState;
      d.stencilReference = stateBlock->stencilReference;
    }
  }
}

void ScriptableRenderContext::DrawRenderers(const CullingResults& cullingResults, const DrawingSettings& drawing,
                                            const FilteringSettings& filtering, const RenderStateBlock* stateBlock) {
  // The other overload reads visible_, so the camera's own list is set aside for the call and put
  // back after it. Distances are still measured from the current camera.
  std::vector<Renderer*> own = std::move(visible_);
  visible_ = cullingResults.visibleRenderers;
  DrawRenderers(drawing, filtering, stateBlock);
  visible_ = std::move(own);
}

CullingResults ScriptableRenderContext::Cull(const Camera::CullingParameters& parameters) {
  CullingResults out;
  out.camera = parameters.camera;
  if (!parameters.camera) return out;
  // Clamping before the cast keeps a negative count from becoming a huge span: -1 gives 0 planes,
  // 9 gives 6.
  const int planes = std::clamp(parameters.cullingPlaneCount, 0, 6);
  out.visibleRenderers =
      RenderingStep::Cull(std::span<const Plane>(parameters.cullingPlanes.data(), static_cast<std::size_t>(planes)),
                          parameters.cullingMask, parameters.origin, parameters.layerCullDistances);
  return out;
}

void ScriptableRenderContext::BeginCamera(Camera* camera, std::vector<Renderer*> visible) {
  camera_ = camera;
  visible_ = std::move(visible);
  SetStepSource(-1);
}

void ScriptableRenderContext::EndCamera() {
  // BeginCamera leaves this table alone, so clearing it here keeps unreleased targets from showing
  // up under the next camera.
  temporaries_.clear();
  visible_.clear();
  camera_ = nullptr;
  SetStepSource(-1);
}

void ScriptableRenderContext::SetPassSource(int event, std::string target) {
  draw_ = DrawContext{DrawSource::PassEvent, event, std::move(target)};
}

void ScriptableRenderContext::SetStepSource(int queueStep) { draw_ = DrawContext{DrawSource::PipelineStep, queueStep, {}}; }

void ScriptableRenderContext::SetImmediateSource() { draw_ = DrawContext{DrawSource::Immediate, -1, {}}; }

}  // namespace engine
