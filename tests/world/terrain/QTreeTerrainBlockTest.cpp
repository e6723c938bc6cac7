#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "tools/content/TerrainTreeWriter.h"
#include "world/FrustumCut.h"
#include "world/terrain/QTree.h"
#include "world/terrain/QTreeTerrainBlock.h"

using engine::Vector3;
using engine::Vector4;
using morvane::tools::TerrainTreeNode;
using ZRender::FrustumCut;
using ZRender::QTree;
using ZRender::QTreeTerrainBlock;

namespace {

std::vector<QTree> ReadBack(const std::vector<TerrainTreeNode>& nodes) {
  auto tree = QTree::ReadArray(morvane::tools::WriteTerrainTree(nodes));
  EXPECT_TRUE(tree.has_value());
  return tree.value_or(std::vector<QTree>{});
}

class QTreeTerrainBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    FrustumCut::Reset();
    FrustumCut::Planes2.fill(Vector4(0, 0, 0, 1));  // nothing outside
    FrustumCut::ForWard = {0, 0, 1};
    // A 1024-unit block at the origin, two levels below the root: 1 + 4 + 16 nodes.
    Load(morvane::tools::FullTerrainTree(0, 0, 1024, 256, 2));
  }
  void TearDown() override { FrustumCut::Reset(); }

  void Load(const std::vector<TerrainTreeNode>& nodes, double terrainScale = 1.0) {
    ZRender::QTreeTerrainData data;
    data.tree = ReadBack(nodes);
    data.TerrainScale = terrainScale;
    block = QTreeTerrainBlock();
    block.Initial(data);
  }
  std::vector<Vector3> Centres() {
    block.CullQTree(block.visible1);
    std::vector<Vector3> out;
    for (const QTree& q : block.visible1) out.push_back(q.aabb.Center);
    return out;
  }

  QTreeTerrainBlock block;
};

TEST(QTreeReadTest, TreeArrayRoundTripsAndRefusesCutRecords) {
  const auto nodes = morvane::tools::FullTerrainTree(0, 0, 1024, 256, 1);
  const auto bytes = morvane::tools::WriteTerrainTree(nodes);
  ASSERT_EQ(bytes.size(), 5u * 36u);
  const auto tree = QTree::ReadArray(bytes);
  ASSERT_TRUE(tree);
  EXPECT_EQ((*tree)[0].subOffset, 1);
  EXPECT_EQ((*tree)[0].qLevel.level, 1);
  EXPECT_EQ((*tree)[0].qLevel.scale, 2);
  EXPECT_EQ((*tree)[3].aabb.Center.x, -256.0f);
  EXPECT_EQ((*tree)[3].aabb.Center.z, 256.0f);
  EXPECT_EQ((*tree)[3].reflectProb, 3.0f);
  EXPECT_EQ((*tree)[4].aabb.Extents.y, 128.0f);

  engine::Log::Reset();
  EXPECT_FALSE(QTree::ReadArray(std::span(bytes).first(bytes.size() - 1)));
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(QTree::ReadArray(std::span<const uint8_t>()).value().empty());
}

TEST_F(QTreeTerrainBlockTest, FarCameraDrawsTheRootAndNearCameraRefinesAroundItself) {
  EXPECT_EQ(block.LodLevel.front(), 512.0f);
  EXPECT_EQ(block.LodLevel.back(), 134217728.0f);
  // Beyond every LOD bound: the root as one patch, not the finest level everywhere.
  FrustumCut::cameraPos = {1e6f, 0, 0};
  EXPECT_EQ(Centres(), (std::vector<Vector3>{{0, 0, 0}}));

  // Inside the (256, 256) quadrant: it is refined to its leaves; the others are 100 units away
  // (wanted level 3) and drawn whole.
  FrustumCut::cameraPos = {100, 0, 100};
  const std::vector<Vector3> near = {{-256, 0, -256}, {256, 0, -256}, {-256, 0, 256}, {128, 0, 128},
                                     {384, 0, 128},   {128, 0, 384},  {384, 0, 384}};
  EXPECT_EQ(Centres(), near);

  // Boxes wholly at x <= 0 are outside the frustum.
  FrustumCut::Planes2[0] = Vector4(1, 0, 0, 0);
  EXPECT_EQ(Centres(), (std::vector<Vector3>{{256, 0, -256}, {128, 0, 128}, {384, 0, 128}, {128, 0, 384},
                                             {384, 0, 384}}));
}

TEST_F(QTreeTerrainBlockTest, BrokenChildOffsetsEndTheirDescent) {
  // Camera inside the root, next to every quadrant: every node wants level 0.
  FrustumCut::cameraPos = {1, 0, 1};
  struct Case {
    const char* name;
    size_t keep;  // nodes kept of the five
    int node;     // node whose offset and level are changed, -1 none
    int32_t offset;
    size_t visible, errors;
  };
  const Case cases[] = {
      {"intact", 5, -1, 0, 4, 0},
      {"children past the end", 4, -1, 0, 0, 1},
      {"child pointing at itself", 5, 1, 1, 3, 1},
      {"child pointing backwards", 5, 2, 1, 3, 1},
      {"negative offset: no children", 5, 0, -3, 0, 0},
  };
  for (const Case& c : cases) {
    auto nodes = morvane::tools::FullTerrainTree(0, 0, 1024, 256, 1);
    nodes.resize(c.keep);
    if (c.node >= 0) {
      nodes[c.node].subOffset = c.offset;
      nodes[c.node].level = 1;
    }
    Load(nodes);
    engine::Log::Reset();
    EXPECT_EQ(Centres().size(), c.visible) << c.name;
    Centres();
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), c.errors) << c.name;  // once per block
  }
}

TEST_F(QTreeTerrainBlockTest, NodesSharingChildrenDoNotMultiplyTheWalk) {
  // Node k's children are k + 1 to k + 4: a valid offset everywhere, but 4^depth paths.
  std::vector<TerrainTreeNode> nodes(64);
  for (size_t k = 0; k < nodes.size(); ++k) {
    nodes[k].extents[0] = nodes[k].extents[1] = nodes[k].extents[2] = 512;
    nodes[k].level = 1;
    nodes[k].subOffset = k + 4 < nodes.size() ? static_cast<int32_t>(k + 1) : 0;
  }
  Load(nodes);
  FrustumCut::cameraPos = {1, 0, 1};
  block.CullQTree(block.visible1);
  EXPECT_TRUE(block.visible1.empty());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
}

TEST_F(QTreeTerrainBlockTest, VisibleListStopsAtTheInstanceLimit) {
  Load(morvane::tools::FullTerrainTree(0, 0, 1024, 256, 5));  // 1024 leaves
  std::fill(block.LodLevel.begin(), block.LodLevel.end(), 1e30f);  // everything wants level 0
  FrustumCut::cameraPos = {1e6f, 0, 0};
  block.CullQTree(block.visible1);
  EXPECT_EQ(block.visible1.size(), 512u);
  block.CullQTree(block.visible1);
  EXPECT_EQ(block.visible1.size(), 512u);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  block.ProBorderScale(block.buffer1.BorderScale, block.visible1);
  block.ProMatrix(block.buffer1.RPositions, block.buffer1.rpIndex, block.visible1);
}

TEST_F(QTreeTerrainBlockTest, StillCameraKeepsTheLastBuffers) {
  FrustumCut::cameraPos = {100, 0, 100};
  ASSERT_TRUE(block.MainCull());
  EXPECT_EQ(block.buffer1.InsCount, 7);
  FrustumCut::cameraPos = {1e6f, 0, 0};
  FrustumCut::SameFrustum = true;
  FrustumCut::SameFrame = 2;
  ASSERT_TRUE(block.MainCull());
  EXPECT_EQ(block.buffer1.InsCount, 1);
  FrustumCut::cameraPos = {100, 0, 100};
  FrustumCut::SameFrame = 3;
  EXPECT_FALSE(block.MainCull());
  EXPECT_EQ(block.buffer1.InsCount, 1);
  FrustumCut::SameFrustum = false;
  FrustumCut::Planes2.fill(Vector4(0, 0, 0, -1));  // everything outside
  ASSERT_TRUE(block.MainCull());
  EXPECT_EQ(block.buffer1.InsCount, 0);
}

TEST(QTreeTerrainBorder, DefaultsFollowTheForwardSector) {
  struct Case {
    Vector3 forward;
    Vector4 expected;
  };
  const Case cases[] = {
      {{0, 0, 1}, {2, 2, 0, 2}},  {{1, 0, 1}, {0, 2, 0, 2}},  {{1, 0, 0}, {0, 2, 2, 2}},
      {{1, 0, -1}, {0, 2, 2, 0}}, {{0, 0, -1}, {2, 2, 2, 0}}, {{-1, 0, -1}, {2, 0, 2, 0}},
      {{-1, 0, 0}, {2, 0, 2, 2}}, {{-1, 0, 1}, {2, 0, 0, 2}}, {{0, 1, 0}, {2, 2, 2, 2}},
      {{0.3f, 0, 1}, {2, 2, 0, 2}},  // 16.7 degrees, still the +z sector
      {{0.5f, 0, 1}, {0, 2, 0, 2}},  // 26.6 degrees
  };
  for (const Case& c : cases) {
    const Vector4 v = QTreeTerrainBlock::DefaultBorder(c.forward);
    EXPECT_TRUE(v.x == c.expected.x && v.y == c.expected.y && v.z == c.expected.z && v.w == c.expected.w)
        << c.forward.x << "," << c.forward.z << " -> " << v.x << v.y << v.z << v.w;
  }
}

TEST_F(QTreeTerrainBlockTest, InstanceValuesStitchFineToCoarseNeighbours) {
  Load(morvane::tools::FullTerrainTree(0, 0, 1024, 256, 2), 1.5);
  FrustumCut::cameraPos = {100, 0, 100};
  block.CullQTree(block.visible1);
  ASSERT_EQ(block.visible1.size(), 7u);
  auto& buf = block.buffer1;
  block.ProBorderScale(buf.BorderScale, block.visible1);
  block.ProMatrix(buf.RPositions, buf.rpIndex, block.visible1);
  const auto same = [](Vector4 a, Vector4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
  // Forward +z: defaults (2, 2, 0, 2). Leaf (128, 128): its -x neighbour is the coarser
  // (-256, 256) quadrant, its +x and +z neighbours are leaves of the same size.
  EXPECT_TRUE(same(buf.BorderScale[3], {2, 0, 0, 0}));
  EXPECT_TRUE(same(buf.BorderScale[5], {2, 0, 0, 0}));  // leaf (128, 384): +z leaves the terrain
  EXPECT_TRUE(same(buf.BorderScale[6], {0, 0, 0, 0}));  // leaf (384, 384): at two edges
  // Quadrant (-256, -256): -x is outside; +x meets the same-size (256, -256); +z meets (-256, 256).
  EXPECT_TRUE(same(buf.BorderScale[0], {0, 0, 0, 0}));
  // Size factor times the terrain scale; the probe index as stored.
  EXPECT_TRUE(same(buf.RPositions[0], {-256, 0, -256, 3.0f}));
  EXPECT_TRUE(same(buf.RPositions[3], {128, 0, 128, 1.5f}));
  EXPECT_EQ(buf.rpIndex[0], 1.0f);
  EXPECT_EQ(buf.rpIndex[3], static_cast<float>(17 % 4));
}

}  // namespace
