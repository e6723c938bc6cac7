#pragma once
// The entries of the two process-wide sprite registries. They hold handles: a sprite destroyed
// while still registered reads as null.
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "framework/strings/ShortGuid.h"

namespace morvane::Framework {

class ZSprite;

// A sprite by its guid; hashed by the wrapping sum of the guid's four 32-bit words.
struct GUIDKey {
  ShortGuid guid;
  engine::Handle<ZSprite> sprite;

  int32_t GetHashCode() const { return guid.GetHashCode(); }
  bool Equals(const GUIDKey& other) const { return guid == other.guid; }
};

// A sprite by a text key; hashCode is the key's string hash, taken when the entry is made.
struct KeySprite {
  int32_t hashCode = 0;
  std::string key;
  engine::Handle<ZSprite> sprite;

  KeySprite() = default;
  KeySprite(std::string k, ZSprite* s);
  static int32_t HashOf(const std::string& key);
  bool Equals(const KeySprite& other) const { return key == other.key; }
};

}  // namespace morvane::Framework
