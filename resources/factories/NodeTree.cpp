/*
 * Turns a byte stream into a flat list of node poses, and that list into engine objects.
 * ReadNodeTree keeps its own stack of nodes still owed children. BuildNodeTree relies on the
 * resulting order: a parent precedes its children, so its object exists when a child needs it.
 * Between the two steps a caller can check node numbers while nothing has been built.
 */
#include "resources/factories/NodeTree.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "framework/data/DataError.h"

#include <string>

namespace ZFramework::Data {

namespace {
struct Open {
  int node;
  int childrenLeft;
};

NodePose ReadPose(morvane::Data::Extension::ByteFixStream& s, int parent, int& childCount) {
  NodePose pose;
  pose.parent = parent;
  childCount = s.ReadByte();
  // A clear bit keeps the NodePose default: flags 0x09 read position.x and scale.x, eight bytes in
  // all.
  const uint8_t flags = s.ReadByte();
  if (flags & 0x01) pose.position.x = s.ReadFloat();
  if (flags & 0x02) pose.position.y = s.ReadFloat();
  if (flags & 0x04) pose.position.z = s.ReadFloat();
  if (flags & 0x08) pose.scale.x = s.ReadFloat();
  if (flags & 0x10) pose.scale.y = s.ReadFloat();
  if (flags & 0x20) pose.scale.z = s.ReadFloat();
  if (flags & 0x40) {
    pose.rotation = s.Read<engine::Quaternion>();
  }
  return pose;
}
}  // namespace

std::vector<NodePose> ReadNodeTree(morvane::Data::Extension::ByteFixStream& s) {
  std::vector<NodePose> nodes;
  std::vector<Open> open;
  int children = 0;
  nodes.push_back(ReadPose(s, -1, children));
  open.push_back({0, children});
  while (!open.empty()) {
    Open& top = open.back();
    if (top.childrenLeft == 0) {
      open.pop_back();
      continue;
    }
    // Lowered and copied before the push_back below, which may move the stack and leave top
    // dangling. Child counts 2, 1, 0, 0 give the parents -1, 0, 1, 0.
    --top.childrenLeft;
    const int parent = top.node;
    // Engine hierarchies are walked recursively (teardown, world poses); a tree nested deeper
    // than any scene needs is refused here instead of being handed to them.
    if (open.size() >= kMaxNodeDepth)
      morvane::Framework::ThrowData(morvane::Framework::DataError::Kind::Overflow,
                                    "node tree nested deeper than " + std::to_string(kMaxNodeDepth) + " levels");
    nodes.push_back(ReadPose(s, parent, children));
    open.push_back({static_cast<int>(nodes.size()) - 1, children});
  }
  return nodes;
}

void BuildNodeTree(const std::vector<NodePose>& nodes, int layer, std::vector<engine::GameObject*>& out) {
  const std::size_t base = out.size();
  for (const NodePose& n : nodes) {
    auto* go = engine::GameObject::Create();
    if (layer >= 0) go->setLayer(layer);
    engine::Transform* t = go->transform();
    // Parent numbers count from this tree's root, but out may already hold objects: with base 5,
    // parent 2 is out[7].
    if (n.parent >= 0) t->SetParent(out[base + static_cast<std::size_t>(n.parent)]->transform(), false);
    t->SetLocalPositionAndRotation(n.position, n.rotation);
    t->setLocalScale(n.scale);
    out.push_back(go);
  }
}

}  // namespace ZFramework::Data
