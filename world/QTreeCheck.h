#pragma once
// The check a node tree of downloaded data passes before a cull walks it without checks: every
// node's element range lies inside the elements, every child lies after its parent, inside the
// tree, and is claimed by one parent only, so a walk from the root ends and visits each node once.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "framework/data/records/ZRender.h"

namespace ZRender {

// Empty when the tree may be walked; otherwise what is wrong with it.
inline std::string CheckQTree(std::span<const QTInfo> nodes, std::size_t elements) {
  auto inside = [](std::size_t offset, std::size_t count, std::size_t size) { return offset + count <= size; };
  std::vector<uint8_t> claimed(nodes.size(), 0);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const QTInfo& node = nodes[n];
    if (node.eleCount > 0 && !inside(node.eleOffset, node.eleCount, elements))
      return "node " + std::to_string(n) + " lists elements outside the " + std::to_string(elements) + " elements";
    if (node.nodeCount == 0) continue;
    if (node.nodeOffset <= n) return "node " + std::to_string(n) + " has a child at or before itself";
    if (!inside(node.nodeOffset, node.nodeCount, nodes.size()))
      return "node " + std::to_string(n) + " has children outside the tree";
    for (std::size_t c = node.nodeOffset; c < std::size_t{node.nodeOffset} + node.nodeCount; ++c)
      if (claimed[c]++) return "node " + std::to_string(c) + " has two parents";
  }
  return {};
}

}  // namespace ZRender
