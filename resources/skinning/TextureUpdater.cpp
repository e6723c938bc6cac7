/*
 * Carries pixel data to the render thread in two steps. Queue files the memory address under a
 * fresh id and runs a command buffer that names the callback, the texture and that id. The
 * callback later receives the id as userData, looks the address up at the begin event and drops
 * the entry at the end event. The entry's shared pointer, if there is one, keeps the memory alive
 * in between.
 */
#include "resources/skinning/TextureUpdater.h"

#include <mutex>
#include <unordered_map>

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/RenderThread.h"

namespace morvane::Animation {
namespace {

// One queued upload. The address is what gets read; keep is null when the caller looks after the
// memory.
struct Pending {
  const void* address = nullptr;
  std::shared_ptr<const void> keep;  // freed with the request at its end event
};

struct UpdaterState {
  bool initialized = false;
  engine::CommandBuffer commandBuffer{"TextureUpdater"};
  std::mutex mutex;  // guards pointerBuffers only
  std::unordered_map<uint32_t, Pending> pointerBuffers;
};

UpdaterState& U() {
  static UpdaterState u;
  return u;
}

}  // namespace

uint32_t TextureUpdater::lastEventId = 0;

void TextureUpdater::Init() {
  auto& u = U();
  if (u.initialized) return;
  u.commandBuffer.Clear();
  u.initialized = true;
}

// The id counter and the command buffer are used outside the lock, so calls must not overlap on
// different threads.
void TextureUpdater::Queue(engine::Texture2D* texture, const void* address, std::shared_ptr<const void> keep) {
  Init();
  auto& u = U();
  const uint32_t id = lastEventId;
  lastEventId += 1;  // unsigned: wraps to 0
  {
    // The entry has to be filed before the command runs, because the callback may look for it
    // straight away on the other thread.
    std::lock_guard lock(u.mutex);
    u.pointerBuffers[id] = Pending{address, std::move(keep)};
  }
  u.commandBuffer.IssuePluginCustomTextureUpdateV2(&TextureUpdater::TextureUpdateCallback, texture, id);
  engine::Graphics::ExecuteCommandBuffer(u.commandBuffer);
  u.commandBuffer.Clear();
}

void TextureUpdater::Update(engine::Texture2D* texture, std::shared_ptr<const std::vector<uint8_t>> content) {
  // Read before content is moved from: inside the call below, the order in which the arguments are
  // evaluated is not fixed.
  const void* address = content ? content->data() : nullptr;
  Queue(texture, address, std::move(content));
}

void TextureUpdater::Update(engine::Texture2D* texture, const void* content) { Queue(texture, content, nullptr); }

void TextureUpdater::TextureUpdateCallback(int eventID, void* data) {
  auto* params = static_cast<engine::TextureUpdateParams*>(data);
  if (!params) return;
  auto& u = U();
  if (eventID == engine::kTextureUpdateBeginV2) {
    std::lock_guard lock(u.mutex);
    auto it = u.pointerBuffers.find(params->userData);
    // An id with no entry yields null pixel data instead of an old address.
    params->texData = it == u.pointerBuffers.end() ? nullptr : const_cast<void*>(it->second.address);
  } else if (eventID == engine::kTextureUpdateEndV2) {
    Pending released;
    {
      std::lock_guard lock(u.mutex);
      auto it = u.pointerBuffers.find(params->userData);
      if (it == u.pointerBuffers.end()) return;
      // Moved out first so that erasing the entry does not free the pixels while the lock is held.
      released = std::move(it->second);
      u.pointerBuffers.erase(it);
    }
    // `released` frees the snapshot here, outside the lock.
  }
}

std::size_t TextureUpdater::pendingCount() {
  auto& u = U();
  std::lock_guard lock(u.mutex);
  return u.pointerBuffers.size();
}

void TextureUpdater::ResetForTests() {
  // Waits for the render thread first, so no upload is still reading memory that clear would free.
  engine::RenderThread::WaitIdle();
  auto& u = U();
  {
    std::lock_guard lock(u.mutex);
    u.pointerBuffers.clear();
  }
  lastEventId = 0;
}

}  // namespace morvane::Animation
