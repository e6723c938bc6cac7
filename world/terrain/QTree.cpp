/*
 * Turns the raw bytes of a terrain tree into node records by a plain copy.
 */
#include "world/terrain/QTree.h"

#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace ZRender {

std::optional<std::vector<QTree>> QTree::ReadArray(std::span<const uint8_t> bytes) {
  if (bytes.size() % Size != 0) {
    engine::Log::Error("QTree: tree array of " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
                       std::to_string(Size) + "-byte nodes");
    return std::nullopt;
  }
  std::vector<QTree> tree(bytes.size() / Size);
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!tree.empty()) std::memcpy(tree.data(), bytes.data(), bytes.size());
  return tree;
}

}  // namespace ZRender
