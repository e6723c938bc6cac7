#pragma once
// The render thread: a real thread that runs the render work the main thread submits, one job
// at a time in submission order. Native texture updates issued through command buffers run here
// (see CommandBuffer::IssuePluginCustomTextureUpdateV2). The rendering step waits, before it
// renders a frame, for the work submitted up to the end of the previous frame.
//
// Started on first use; Shutdown() (Player::Reset and the end of the process) runs what is
// queued and joins it.
#include <cstdint>
#include <functional>

namespace engine {

// The record a native texture-update callback receives, fields in the engine's order.
struct TextureUpdateParams {
  void* texData = nullptr;  // filled in by the callback at the begin event
  uintptr_t textureID = 0;
  uint32_t userData = 0;
  int32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bpp = 0;
};

// Event numbers of the second-version texture update.
constexpr int kTextureUpdateBeginV2 = 9;
constexpr int kTextureUpdateEndV2 = 10;

using RenderEventCallback = void (*)(int eventId, void* data);

class RenderThread {
 public:
  // Queues a job; returns its sequence number (1, 2, ...).
  static uint64_t Submit(std::function<void()> job);
  // The sequence number of the last job submitted (0 before any).
  static uint64_t submitted();
  // Blocks until every job up to `sequence` has run.
  static void WaitFor(uint64_t sequence);
  static void WaitIdle() { WaitFor(submitted()); }
  static bool IsRenderThread();

  // Tests: called on the render thread after each texture-update event (it may block to hold the
  // thread between the begin and the end event).
  static void SetEventHookForTests(std::function<void(int eventId, uint32_t userData)> hook);
  static void RunEventHook(int eventId, uint32_t userData);

  static void Shutdown();
};

}  // namespace engine
