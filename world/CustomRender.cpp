/*
 * Keeps the list of live renderers and runs their draw and cull passes. Each pass walks a copy
 * taken under the lock, so a renderer may register or unregister during it. Unregistered renderers
 * wait in the retired list until no cull is in flight, then FlushRetired lets them go.
 */
#include "world/CustomRender.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "framework/core/ComputeThread.h"

namespace ZRender {

void CustomRender::Awake() {
  instanceCount = 0;
  Register();
}

void CustomRender::OnDestroy() { Unregister(); }

void CustomRender::Draw() { activeInHierarchy = gameObject() && gameObject()->activeInHierarchy(); }

void CustomRender::Register() {
  auto self = std::dynamic_pointer_cast<CustomRender>(shared_from_this());
  if (!self) return;
  std::lock_guard<std::mutex> lock(registryLock_);
  // The search makes a second Register call harmless.
  if (std::find(registry_.begin(), registry_.end(), self) == registry_.end()) registry_.push_back(std::move(self));
}

void CustomRender::Unregister() {
  {
    std::lock_guard<std::mutex> lock(registryLock_);
    auto it = std::find_if(registry_.begin(), registry_.end(),
                           [this](const std::shared_ptr<CustomRender>& r) { return r.get() == this; });
    if (it != registry_.end()) {
      // Kept until no cull runs, so the last owner is always on the main thread.
      retired_.push_back(std::move(*it));
      registry_.erase(it);
    }
  }
  FlushRetired();
}

void CustomRender::FlushRetired() {
  // Declared outside the locked block, so destructors run after the mutex is free; one that took
  // the same lock would otherwise deadlock.
  std::vector<std::shared_ptr<CustomRender>> released;
  {
    std::lock_guard<std::mutex> lock(registryLock_);
    if (cullsInFlight_ == 0) released.swap(retired_);
  }
}

std::vector<std::shared_ptr<CustomRender>> CustomRender::AllRender() {
  std::lock_guard<std::mutex> lock(registryLock_);
  return registry_;
}

std::size_t CustomRender::RegisteredCount() {
  std::lock_guard<std::mutex> lock(registryLock_);
  return registry_.size();
}

namespace {
bool OwnActive(const CustomRender& r) { return r.IsAlive() && r.gameObject() && r.gameObject()->activeSelf(); }
}  // namespace

void CustomRender::PreRenderAll() {
  FlushRetired();
  for (const auto& r : AllRender()) {
    if (OwnActive(*r)) r->Draw();
  }
}

void CustomRender::CullAll() {
  std::vector<std::shared_ptr<CustomRender>> copy;
  {
    std::lock_guard<std::mutex> lock(registryLock_);
    // Counted under the same lock as the copy, so no flush can slip in between and leave this
    // thread as the last owner.
    ++cullsInFlight_;
    copy = registry_;
  }
  for (const auto& r : copy) r->Cull();
  // Dropped before the count falls, while the retired list still holds its owners.
  copy.clear();
  std::lock_guard<std::mutex> lock(registryLock_);
  --cullsInFlight_;
}

void CustomRender::UseSubThread() { ComputeThread::AddFrameMission(morvane::Framework::Action::Of<&CustomRender::CullAll>()); }

void CustomRender::RenderAll(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) {
  for (const auto& r : AllRender()) {
    if (OwnActive(*r)) r->DrawRenderers(cmd, renderingData);
  }
}

void CustomRender::ResetForTests() {
  std::vector<std::shared_ptr<CustomRender>> released;
  std::lock_guard<std::mutex> lock(registryLock_);
  released.swap(registry_);
  if (cullsInFlight_ == 0) retired_.clear();
}

}  // namespace ZRender
