/*
 * Writes small node trees as bytes, reads them back into a flat list and builds game objects from
 * it. ReadNodeTree numbers the nodes depth first and gives each its parent's index; BuildNodeTree
 * turns that list into linked transforms. Reading is separate from building, so a damaged record
 * throws before any object has been made.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "framework/data/DataError.h"
#include "resources/factories/NodeTree.h"
#include "tools/content/BinaryWriter.h"
#include "tools/content/FactoryBlobWriters.h"

using morvane::Data::Extension::ByteFixStream;
using morvane::tools::BinaryWriter;
using morvane::tools::PackedNode;
using ZFramework::Data::BuildNodeTree;
using ZFramework::Data::ReadNodeTree;

namespace {

class NodeTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Player::Reset(); }
  void TearDown() override { engine::Player::Reset(); }
};

TEST_F(NodeTreeTest, NodesAreNumberedDepthFirstWithTheirPoses) {
  PackedNode root;
  PackedNode first;
  first.sx = 2.0f;
  first.rotation = std::array<float, 4>{0.0f, 0.7071068f, 0.0f, 0.7071068f};
  PackedNode grandchild;
  grandchild.px = 1.0f;
  grandchild.pz = -3.0f;
  first.children.push_back(grandchild);
  root.children.push_back(first);
  root.children.push_back(PackedNode{});
  BinaryWriter w;
  root.WriteTo(w);
  w.Byte(0xEE);  // what follows the tree
  // Node 1: flags 0x48 read one scale float and the 16-byte quaternion: 20 bytes after the flags.
  EXPECT_EQ(w.bytes()[2], 1);
  EXPECT_EQ(w.bytes()[3], 0x48);
  // Node 1's values fill bytes 4 to 23, which puts node 2's child count at 24 and its flags at 25.
  // It sets x and z of its position, hence two bits.
  EXPECT_EQ(w.bytes()[4 + 20 + 1], 0x05);  // node 2's flags

  ByteFixStream s{w.bytes(), 0};
  const auto nodes = ReadNodeTree(s);
  ASSERT_EQ(nodes.size(), 4u);
  // The marker is the next byte, so reading stopped exactly at the end of the tree.
  EXPECT_EQ(s.ReadByte(), 0xEE);
  EXPECT_EQ(nodes[0].parent, -1);
  EXPECT_EQ(nodes[1].parent, 0);
  EXPECT_EQ(nodes[2].parent, 1);
  EXPECT_EQ(nodes[3].parent, 0);

  std::vector<engine::GameObject*> made;
  BuildNodeTree(nodes, 5, made);
  ASSERT_EQ(made.size(), 4u);
  engine::Transform* t1 = made[1]->transform();
  EXPECT_EQ(t1->parent(), made[0]->transform());
  EXPECT_EQ(made[2]->transform()->parent(), t1);
  EXPECT_EQ(made[3]->transform()->parent(), made[0]->transform());
  EXPECT_EQ(made[0]->transform()->GetChild(1), made[3]->transform());
  EXPECT_FLOAT_EQ(t1->localScale().x, 2.0f);
  EXPECT_FLOAT_EQ(t1->localScale().y, 1.0f);
  EXPECT_NEAR(t1->localRotation().eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(made[2]->transform()->localPosition().z, -3.0f);
  // Values without a flag fall back to the neutral pose: position 0, rotation w 1.
  EXPECT_EQ(made[3]->transform()->localPosition().x, 0.0f);
  EXPECT_EQ(made[3]->transform()->localRotation().w, 1.0f);
  for (auto* go : made) EXPECT_EQ(go->layer(), 5);
}

TEST_F(NodeTreeTest, CutAndHostileTreesMakeNothingAndKeepTheStack) {
  // A record cut inside the quaternion raises before any object exists.
  BinaryWriter cut;
  // Flag 0x40 announces a quaternion of 16 bytes, but the two floats supply only 8.
  cut.Byte(0).Byte(0x40).Float(0).Float(0);
  ByteFixStream s{cut.bytes(), 0};
  const auto before = engine::Object::LiveObjectCount();
  EXPECT_THROW(ReadNodeTree(s), morvane::Framework::DataError);
  EXPECT_EQ(engine::Object::LiveObjectCount(), before);

  // A chain of single children as deep as allowed reads; a hostile one of 200,000 is refused.
  auto chain = [](int depth) {
    BinaryWriter w;
    // One child and no values per level, then a childless last node: chain(3) gives 4 nodes in 8
    // bytes. This is why the allowed depth is asked for with one less.
    for (int i = 0; i < depth; ++i) w.Byte(1).Byte(0);
    w.Byte(0).Byte(0);
    return w.Take();
  };
  const auto ok = chain(static_cast<int>(ZFramework::Data::kMaxNodeDepth) - 1);
  ByteFixStream c{ok, 0};
  EXPECT_EQ(ReadNodeTree(c).size(), ZFramework::Data::kMaxNodeDepth);
  const auto hostile = chain(200000);
  ByteFixStream h{hostile, 0};
  EXPECT_THROW(ReadNodeTree(h), morvane::Framework::DataError);
  // A chain without its last node is cut short.
  ByteFixStream shorter{std::span<const uint8_t>(ok).first(ok.size() - 2), 0};
  // Dropping two bytes removes the last node while its parent still announces a child.
  EXPECT_THROW(ReadNodeTree(shorter), morvane::Framework::DataError);
}

}  // namespace
