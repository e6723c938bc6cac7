#pragma once
// A string key that carries the framework string hash, so sets of paths hash each key once.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace morvane::VirtualSystem {

struct HashKey {
  int32_t hashCode = 0;
  std::string key;

  HashKey() = default;
  explicit HashKey(std::string str) : hashCode(Hash(str)), key(std::move(str)) {}
  bool operator==(const HashKey& other) const { return key == other.key; }

  // The framework string hash over the UTF-8 bytes (whole string, or len bytes from start).
  static int32_t Hash(std::string_view str);
  static int32_t Hash(std::string_view str, int start, int len);
};

}  // namespace morvane::VirtualSystem

template <>
struct std::hash<morvane::VirtualSystem::HashKey> {
  std::size_t operator()(const morvane::VirtualSystem::HashKey& k) const noexcept {
    return static_cast<uint32_t>(k.hashCode);
  }
};
