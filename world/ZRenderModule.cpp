/*
 * Joins the framework's module calls to the pipeline's begin-frame event. Initial subscribes with
 * this object's address as the key and Dispose unsubscribes with the same key; the callback holds
 * a bare pointer to the module, so Dispose must run before the module goes away. Bone rows follow
 * a cycle: Update rewinds them, others write them, and BeginFrameRendering uploads them before the
 * renderers draw. One spin lock covers both that drawing and the list of sub-frame actions.
 */
#include "world/ZRenderModule.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/srp/RenderPipelineManager.h"
#include "framework/core/MacroDefinition.h"
#include "resources/skinning/BoneBuffer.h"
#include "world/CustomRender.h"
#include "world/DrawBuffer.h"
#include "world/bigworld/QuadTreeScene.h"

namespace ZRender {

void ZRenderModule::Initial() {
  auto& e = engine::RenderPipelineManager::beginFrameRendering();
  // Removed first, so that a second Initial does not leave the module subscribed twice.
  e.Remove(this);
  e.Add(this, [this](engine::ScriptableRenderContext& c, const std::vector<engine::Camera*>& cams) {
    BeginFrameRendering(c, cams);
  });
}

void ZRenderModule::Update(float) {
  morvane::Animation::BoneBuffer::Instance()->Reset();
  MacroDefinition::QualityLevel = engine::Application::QualityLevel();
}

void ZRenderModule::Dispose() {
  ZFBase::Dispose();
  engine::RenderPipelineManager::beginFrameRendering().Remove(this);
}

void ZRenderModule::SetPause(bool value) {
  pause = value;
  DrawBuffer::enabled = !value;
  QuadTreeScene::EnableDraw = !value;
}

void ZRenderModule::BeginFrameRendering(engine::ScriptableRenderContext&, const std::vector<engine::Camera*>& cameras) {
  if (pause) return;
  if (MacroDefinition::IsEditor) {
    for (const engine::Camera* c : cameras) {
      // A single scene-view camera in the list skips the upload and the drawing for the whole
      // call.
      if (c && c->cameraType() == engine::CameraType::SceneView) return;
    }
  }
  morvane::Animation::BoneBuffer::Instance()->Apply();
  // Released also when a renderer's drawing throws; the failure goes on to the caller.
  std::lock_guard<engine::SpinLock> lock(spin);
  CustomRender::PreRenderAll();
}

void ZRenderModule::AddSubAction(const SubAction& action) {
  std::lock_guard<engine::SpinLock> lock(spin);
  // The list is copied and swapped, not changed in place, so whoever still holds the old pointer
  // keeps an unchanged list.
  auto next = std::make_shared<std::vector<SubAction>>(*subFrameRendering);
  next->push_back(action);
  subFrameRendering = std::move(next);
}

void ZRenderModule::RemoveSubAction(const SubAction& action) {
  std::lock_guard<engine::SpinLock> lock(spin);
  auto next = std::make_shared<std::vector<SubAction>>(*subFrameRendering);
  // Searches from the end, so an action added twice loses its latest entry first; an unknown
  // action leaves the list's contents as they were.
  for (auto it = next->rbegin(); it != next->rend(); ++it) {
    if (*it == action) {
      // A reverse iterator's base lies one past its element: a match at index 2 has base 3, and
      // stepping once more gives 2, the element to erase.
      next->erase(std::next(it).base());
      break;
    }
  }
  subFrameRendering = std::move(next);
}

std::size_t ZRenderModule::SubActionCount() const {
  std::lock_guard<engine::SpinLock> lock(spin);
  return subFrameRendering->size();
}

}  // namespace ZRender
