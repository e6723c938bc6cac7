#pragma once
// The process-wide pack caches' shared state: the cache generation that the runtime raises on
// every scene change, the scene mesh cache, the key buffer in which a guid's 32 hexadecimal
// characters are written, and the purge of both caches. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/strings/ShortGuid.h"

namespace ZFramework::Data {

class MeshPack;

class PackManager {
 public:
  static inline std::shared_ptr<MeshPack> sceneMesh;
  static constexpr int32_t MaxFrameBuffer = 33554432;
  static inline std::array<char, 32> guidtmp{};
  static inline int32_t CacheID = 1;
  static inline std::string FixString = std::string(32, '0');

  static void Initial();
  // Copies guidtmp into FixString in place.
  static void WriteFixString();
  // Texture cache first, then the scene mesh cache when it exists.
  static void Clear(int32_t bc);

  // prefix + the guid's 32 lower-case hexadecimal characters, written through the key buffer.
  static std::string BundleKey(std::string_view prefix, const morvane::Framework::ShortGuid& guid);

  // Tests: generation 1, no scene mesh cache, an empty texture cache.
  static void ResetForTests();
};

}  // namespace ZFramework::Data
