/*
 * Checks how graphics are gathered into groups that can share a draw. A collector takes triangles
 * between Start and End, gives each texture a slot in the current group of eight, and opens a new
 * group when the slots run out or a graphic brings its own material. GenerateMaterial then writes
 * one material per group and lays the textures out at group times eight plus slot. The last test
 * works on a single block directly, where a request for several textures is placed whole or
 * refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "pipeline/uibatch/MaterialBlock.h"
#include "pipeline/uibatch/MaterialCollector.h"

namespace {

using morvane::Core::ZGUI::ArrayInfo;
using morvane::Core::ZGUI::MaterialBlock;
using morvane::Core::ZGUI::MaterialCollector;
using morvane::Core::ZGUI::UIElement;
using morvane::Core::ZGUI::UIGraphics;

class MaterialCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::Reset(); }
  void TearDown() override {
    // Elements are disposed first because they refer to the textures and materials destroyed on
    // the next line.
    UIElement::DisposeAll();
    engine::Object::DestroyAllForReset();
  }
  engine::Texture* NewTexture() { return engine::Object::New<engine::Texture2D>(2, 2); }
  std::shared_ptr<UIGraphics> TextureGraphic(engine::Texture* t) {
    auto g = UIElement::Create<UIGraphics>();
    g->SetMainTexture(t);
    return g;
  }
  std::shared_ptr<UIGraphics> MaterialGraphic() {
    auto g = UIElement::Create<UIGraphics>();
    g->SetMaterial(engine::Object::New<engine::Material>());
    return g;
  }
};

// Ten distinct textures fill slots 0 to 7 of the first group, and the remaining two start again at
// 0 and 1 in a second.
TEST_F(MaterialCollectorTest, TenTexturesMakeTwoGroups) {
  MaterialCollector c(4);
  c.Start();
  std::vector<int> offsets;
  std::vector<int> tri{0, 1, 2};
  std::vector<engine::Texture*> tex;
  for (int i = 0; i < 10; ++i) {
    tex.push_back(NewTexture());
    auto g = TextureGraphic(tex.back());
    // A value no slot can have, so a call that left the offset unwritten would show in the list.
    int offset = -5;
    ASSERT_TRUE(c.CombinationMaterial(*g, tex.back(), tri, 3, offset));
    offsets.push_back(offset);
  }
  c.End();
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1}), offsets);
  // max is the index of the last group, not the number of groups, so two groups give 1.
  EXPECT_EQ(1, c.max);
  ASSERT_EQ(2u, c.submesh.size());
  // Eight graphics of three indices make 24, and the two left over make 6.
  EXPECT_EQ(24u, c.submesh[0].size());
  EXPECT_EQ(6u, c.submesh[1].size());

  std::vector<engine::Material*> materials;
  // Two groups of eight slots need 16 entries. The buffer of 8 further down is refused before
  // anything is added to materials.
  std::vector<engine::Texture*> buffer(16);
  ASSERT_TRUE(c.GenerateMaterial(materials, buffer));
  // Texture groups have no material of their own and yield null, but still take their place in the
  // list so that indices match the sub-meshes.
  EXPECT_EQ((std::vector<engine::Material*>{nullptr, nullptr}), materials);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(tex[i], buffer[i]);
  std::vector<engine::Texture*> small(8);
  materials.clear();
  EXPECT_FALSE(c.GenerateMaterial(materials, small));
  EXPECT_TRUE(materials.empty());
}

TEST_F(MaterialCollectorTest, MaterialGraphicSplitsTextureRuns) {
  MaterialCollector c(4);
  c.Start();
  auto* t = NewTexture();
  auto first = TextureGraphic(t);
  auto withMaterial = MaterialGraphic();
  auto again = TextureGraphic(t);
  int offset = 0;
  ASSERT_TRUE(c.CombinationMaterial(*withMaterial, nullptr, std::vector<int>{9, 9, 9}, 3, offset));
  EXPECT_TRUE(c.submesh.empty()) << "a leading material group finishes no empty sub-mesh";
  ASSERT_TRUE(c.CombinationMaterial(*first, t, std::vector<int>{0, 1, 2}, 3, offset));
  ASSERT_TRUE(c.CombinationMaterial(*MaterialGraphic(), nullptr, std::vector<int>{3, 4, 5}, 3, offset));
  ASSERT_TRUE(c.CombinationMaterial(*again, t, std::vector<int>{6, 7, 8}, 3, offset));
  c.End();
  // The order material, texture, material, texture gives four groups, numbered 0 to 3.
  EXPECT_EQ(3, c.max);
  ASSERT_EQ(4u, c.submesh.size());
  EXPECT_EQ((std::vector<int>{9, 9, 9}), c.submesh[0]);
  EXPECT_EQ((std::vector<int>{6, 7, 8}), c.submesh[3]) << "the third texture graphic does not merge back";
  std::vector<engine::Material*> materials;
  std::vector<engine::Texture*> buffer(32);
  ASSERT_TRUE(c.GenerateMaterial(materials, buffer));
  EXPECT_EQ(withMaterial->Material(), materials[0]);
  EXPECT_EQ(nullptr, materials[1]);
  // Group 1 starts at 1*8=8 and group 3 at 3*8=24, so the same texture appears twice.
  EXPECT_EQ(t, buffer[8]);
  EXPECT_EQ(t, buffer[24]);
}

// With room for one group, a graphic that needs a second is refused, and so are lengths or ranges
// that do not fit their list.
TEST_F(MaterialCollectorTest, FullCollectorAndBadCallsChangeNothing) {
  MaterialCollector c(1);
  c.Start();
  auto* t = NewTexture();
  int offset = 0;
  ASSERT_TRUE(c.CombinationMaterial(*TextureGraphic(t), t, std::vector<int>{0, 1, 2}, 3, offset));
  auto before = c.tmpMesh;
  EXPECT_FALSE(c.CombinationMaterial(*MaterialGraphic(), nullptr, std::vector<int>{3, 4, 5}, 3, offset));
  EXPECT_FALSE(c.CombinationMaterial(*TextureGraphic(t), t, std::vector<int>{0, 1}, 3, offset)) << "length past the list";
  // Each of the five ranges is valid for tri, so the count alone causes the refusal.
  std::vector<ArrayInfo> ranges(5, ArrayInfo{0, 3});
  std::vector<int> offsets(5);
  std::vector<int> tri{0, 1, 2};
  EXPECT_FALSE(c.CombinationMaterial(*TextureGraphic(t), tri, ranges, offsets, 5)) << "more than four ranges";
  // Start 2 plus length 3 reaches 5, past the three indices.
  ranges[0] = ArrayInfo{2, 3};
  EXPECT_FALSE(c.CombinationMaterial(*TextureGraphic(t), tri, ranges, offsets, 1)) << "range past the list";
  // Eight more distinct textures need a second group the collector does not have.
  for (int i = 0; i < 7; ++i) {
    auto* x = NewTexture();
    ASSERT_TRUE(c.CombinationMaterial(*TextureGraphic(x), x, tri, 3, offset));
  }
  // Taken once all eight slots are full, to show that the refused call adds no triangles.
  before = c.tmpMesh;
  EXPECT_FALSE(c.CombinationMaterial(*TextureGraphic(NewTexture()), NewTexture(), tri, 3, offset));
  EXPECT_EQ(-1, offset);
  EXPECT_EQ(0, c.max);
  EXPECT_EQ(before, c.tmpMesh);
  EXPECT_EQ(1u, engine::Log::Count(engine::LogType::Error)) << "a full collector is reported once";
}

TEST_F(MaterialCollectorTest, MultiRangeGraphicPlacesEachRange) {
  MaterialCollector c(4);
  c.Start();
  auto* main = NewTexture();
  auto* second = NewTexture();
  auto g = TextureGraphic(main);
  // tmp is static and shared: the caller puts the extra range's texture in entry 1 beforehand,
  // while the collector fills entry 0 from the graphic's main texture.
  MaterialCollector::tmp[1] = second;
  std::vector<int> tri{0, 1, 2, 3, 4, 5};
  std::vector<ArrayInfo> ranges{{0, 3}, {3, 3}};
  std::vector<int> offsets(2, -9);
  ASSERT_TRUE(c.CombinationMaterial(*g, tri, ranges, offsets, 2));
  EXPECT_EQ(main, MaterialCollector::tmp[0].get());
  EXPECT_EQ((std::vector<int>{0, 1}), offsets);
  EXPECT_EQ(tri, c.tmpMesh);
  // Emptied so that the static array does not carry these textures into another test.
  MaterialCollector::tmp = {};
}

TEST_F(MaterialCollectorTest, MaterialBlockPlacesAllOrNothing) {
  struct Case {
    int newTextures;
    bool expected;
    int topAfter;
  } cases[] = {{3, false, 6}, {2, true, 8}};
  for (const auto& k : cases) {
    MaterialBlock block;
    std::vector<engine::Texture*> old;
    for (int i = 0; i < 6; ++i) {
      old.push_back(NewTexture());
      ASSERT_EQ(i, block.CombinationTexture(old.back()));
    }
    std::vector<engine::Texture*> in{old[4]};
    for (int i = 0; i < k.newTextures; ++i) in.push_back(NewTexture());
    std::vector<int> ids(in.size(), 99);
    EXPECT_EQ(k.expected, block.CombinationTexture(in, ids, static_cast<int>(in.size())));
    EXPECT_EQ(k.topAfter, block.top);
    // A texture already in the block reports its slot even when the request as a whole is refused;
    // the new ones get -1.
    EXPECT_EQ(4, ids[0]);
    EXPECT_EQ(k.expected ? 6 : -1, ids[1]);
  }
  MaterialBlock block;
  auto* t = NewTexture();
  std::vector<engine::Texture*> twice{t, t};
  std::vector<int> ids(2);
  EXPECT_FALSE(block.CombinationTexture(twice, ids, 3)) << "count past the arrays";
  ASSERT_TRUE(block.CombinationTexture(twice, ids, 2));
  EXPECT_EQ((std::vector<int>{0, 1}), ids) << "one new texture named twice takes two slots";
  block.Reset();
  EXPECT_EQ(0, block.top);
}

}  // namespace
