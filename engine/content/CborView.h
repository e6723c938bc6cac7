#pragma once
// A read-only walk over CBOR bytes without building anything: item heads, skipping whole items,
// the values of chosen keys of a map, text. Meant for bytes CheckCbor has accepted, yet every
// read is still checked against the bytes and any fault raises BundleError.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace engine::content {

class CborView {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // The head of one item: its major type (0 unsigned, 1 negative, 2 bytes, 3 text, 4 list,
  // 5 map, 7 simple or float), its argument (value, length or count) and where its content
  // starts (after the head).
  struct Item {
    int major = 0;
    uint64_t arg = 0;
    std::size_t content = 0;
  };

  explicit CborView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  Item Head(std::size_t pos) const;
  // The offset just after the whole item at `pos`.
  std::size_t Skip(std::size_t pos) const;
  // The text of a text item.
  std::string_view Text(const Item& item) const;
  // For each of `keys`, the offset of the value of the map's last entry with that text key
  // (later entries replace earlier ones, as when the map is read into a tree), or npos.
  // `out` has one slot per key.
  void Lookup(const Item& map, std::initializer_list<std::string_view> keys, std::span<std::size_t> out) const;

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace engine::content
