#pragma once
// Uploads pixel memory into a texture on the render thread through the native texture-update
// event pair: Update queues a request id with the memory to read, the callback hands that memory
// to the engine at the begin event and forgets the request at the end event. One lock guards the
// pending requests; it is held only for each insert, lookup and removal.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/Texture.h"

namespace morvane::Animation {

class TextureUpdater {
 public:
  // Uploads `content` (kept alive until the request's end event) into `texture`.
  static void Update(engine::Texture2D* texture, std::shared_ptr<const std::vector<uint8_t>> content);
  // The same for memory the caller keeps alive and unchanged until the upload ends.
  static void Update(engine::Texture2D* texture, const void* content);
  // The native callback (render thread): `data` is the texture-update parameter record.
  static void TextureUpdateCallback(int eventID, void* data);

  // The next request id; wraps after 4,294,967,295.
  static uint32_t lastEventId;
  static std::size_t pendingCount();
  // Tests: forget pending requests and start ids at 0.
  static void ResetForTests();

 private:
  static void Init();
  static void Queue(engine::Texture2D* texture, const void* address, std::shared_ptr<const void> keep);
};

}  // namespace morvane::Animation
