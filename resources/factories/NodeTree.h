#pragma once
// The node records of the static object and effect blobs: child count, presence flags, the
// present position and scale components, an optional quaternion, then the children depth
// first. The whole tree is read before any object is made, without recursion, so a record cut
// short or a hostile chain of single children makes nothing and cannot exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "framework/data/ByteFixStream.h"

namespace engine {
class GameObject;
}

namespace ZFramework::Data {

inline constexpr std::size_t kMaxNodeDepth = 1024;

struct NodePose {
  int parent = -1;  // node number of the parent; -1 for the root
  engine::Vector3 position{0.0f, 0.0f, 0.0f};
  engine::Quaternion rotation = engine::Quaternion::identity;
  engine::Vector3 scale{1.0f, 1.0f, 1.0f};
};

// Reads one tree at the cursor, nodes in creation order (root 0, then depth-first pre-order);
// the cursor ends just after the tree. Raises DataError when the data runs out or the tree nests
// deeper than kMaxNodeDepth levels.
std::vector<NodePose> ReadNodeTree(morvane::Data::Extension::ByteFixStream& s);

// Makes one empty object per node (default name), parents children to their parents and sets
// each local pose (position and rotation together, then scale); `layer` < 0 keeps the default.
// The objects are appended to `out` by node number.
void BuildNodeTree(const std::vector<NodePose>& nodes, int layer, std::vector<engine::GameObject*>& out);

}  // namespace ZFramework::Data
