#pragma once
// The common base of curve clips and baked clips: the source text asset, whose bytes the clip
// reads in place for its whole life, and the header values. Scripts read these fields.
#include <cstdint>
#include <span>
#include <string>

#include "engine/content/TextAsset.h"
#include "engine/core/Object.h"

namespace morvane::Animation {

class BaseClip {
 public:
  virtual ~BaseClip() = default;

  std::string name;
  engine::Handle<engine::TextAsset> asset;
  uint16_t state = 0;  // bit 0: loop
  uint16_t frameCount = 0;
  float Length = 0.0f;
  bool ok = false;

  bool loop() const { return (state & 1) != 0; }

 protected:
  // Takes the asset, its name and a view of its bytes.
  void Bind(engine::TextAsset* tar);
  // The bytes to sample from. Empty when the asset is gone ("动作资源已被卸载!" on the framework
  // error log) or its bytes are no longer the ones checked at Initial (an engine error).
  std::span<const uint8_t> Bytes() const;
  std::span<const uint8_t> natPtr;
};

}  // namespace morvane::Animation
