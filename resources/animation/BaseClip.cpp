/*
 * Ties a clip to its text asset and hands out the bytes for sampling, checking on each call that
 * the asset still exists and its buffer has not moved or changed size.
 */
#include "resources/animation/BaseClip.h"

#include "engine/core/Log.h"
#include "framework/core/CLog.h"

namespace morvane::Animation {

void BaseClip::Bind(engine::TextAsset* tar) {
  asset = engine::Handle<engine::TextAsset>(tar);
  name = tar ? tar->name() : std::string();
  natPtr = tar ? std::span<const uint8_t>(tar->bytes()) : std::span<const uint8_t>();
}

std::span<const uint8_t> BaseClip::Bytes() const {
  const engine::TextAsset* a = asset.get();
  if (!a) {
    CLog::LogError("动作资源已被卸载!");
    return {};
  }
  const auto& bytes = a->bytes();
  // Address and size are compared, not contents, which keeps the check cheap enough for each
  // sample.
  if (bytes.data() != natPtr.data() || bytes.size() != natPtr.size()) {
    engine::Log::Error("animation clip '" + name + "': its asset's bytes changed after loading");
    return {};
  }
  return natPtr;
}

}  // namespace morvane::Animation
