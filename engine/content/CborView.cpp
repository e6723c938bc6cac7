/*
 * Reads CBOR in place, by position, without building a tree. Head decodes one item's head, Skip
 * uses it to find where an item ends, and Lookup combines both to locate values in a map.
 * Positions index the viewed bytes, and malformed input raises BundleError.
 */
#include "engine/content/CborView.h"

#include "engine/content/BundleFile.h"

namespace engine::content {
namespace {

[[noreturn]] void Fail(const char* what) { throw BundleError(std::string("malformed bundle: ") + what); }

}  // namespace

// content is where the item's data starts: the first byte of a string or the first element of a
// container. The bytes 19 01 00 give major 0, arg 256 and content three past pos.
CborView::Item CborView::Head(std::size_t pos) const {
  const std::size_t size = bytes_.size();
  if (pos >= size) Fail("document ends inside an item");
  const uint8_t initial = bytes_[pos++];
  Item item;
  item.major = initial >> 5;
  const int info = initial & 0x1f;
  if (info < 24) {
    item.arg = static_cast<uint64_t>(info);
  } else if (info <= 27) {
    const std::size_t width = std::size_t{1} << (info - 24);
    if (size - pos < width) Fail("document ends inside an item head");
    for (std::size_t i = 0; i < width; ++i) item.arg = (item.arg << 8) | bytes_[pos + i];
    pos += width;
  } else {
    Fail("indefinite or reserved CBOR length");
  }
  item.content = pos;
  return item;
}

// Keeps one running count instead of a stack, so deep nesting costs no memory.
std::size_t CborView::Skip(std::size_t pos) const {
  // Items still to pass: a list adds its elements, a map its keys and values, a tag its item.
  uint64_t pending = 1;
  while (pending > 0) {
    --pending;
    const Item item = Head(pos);
    pos = item.content;
    switch (item.major) {
      case 2:
      case 3:
        if (item.arg > bytes_.size() - pos) Fail("string longer than the document");
        pos += static_cast<std::size_t>(item.arg);
        break;
      case 4:
      case 5: {
        // Every item takes at least one byte: a count beyond the bytes left cannot be real.
        const std::size_t left = bytes_.size() - pos;
        // arg is tested before it is doubled, so the product cannot wrap.
        if (item.arg > left || (item.major == 5 && item.arg * 2 > left)) Fail("container larger than the document");
        pending += item.major == 4 ? item.arg : item.arg * 2;
        break;
      }
      case 6:
        ++pending;
        break;
      default:
        break;
    }
  }
  return pos;
}

std::string_view CborView::Text(const Item& item) const {
  if (item.major != 3) Fail("text expected");
  if (item.content > bytes_.size() || item.arg > bytes_.size() - item.content) Fail("string longer than the document");
  return std::string_view(reinterpret_cast<const char*>(bytes_.data() + item.content), static_cast<std::size_t>(item.arg));
}

// Goes through every entry without stopping at a match, so a repeated key ends with its last
// value. Keys that are not text are passed over.
void CborView::Lookup(const Item& map, std::initializer_list<std::string_view> keys, std::span<std::size_t> out) const {
  if (map.major != 5) Fail("map expected");
  if (out.size() < keys.size()) Fail("lookup without room for its answers");
  for (std::size_t k = 0; k < keys.size(); ++k) out[k] = npos;
  std::size_t pos = map.content;
  for (uint64_t entry = 0; entry < map.arg; ++entry) {
    const Item key = Head(pos);
    std::size_t value = 0;
    if (key.major == 3) {
      const std::string_view text = Text(key);
      // The value starts right after the key's text, which saves a Skip over the key.
      value = key.content + text.size();
      std::size_t k = 0;
      for (std::string_view wanted : keys) {
        if (text == wanted) out[k] = value;
        ++k;
      }
    } else {
      value = Skip(pos);
    }
    pos = Skip(value);
  }
}

}  // namespace engine::content
