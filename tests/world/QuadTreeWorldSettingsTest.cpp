// Per-layer settings shared by every big world: stored for worlds set up later and handed at
// once to the current control's world, whose groups of that layer change and whose next cull is
// forced.
#include <gtest/gtest.h>

#include <memory>

#include "world/bigworld/QTLevel.h"
#include "world/bigworld/QuadTreeWorld.h"
#include "world/bigworld/WorldControl.h"

namespace {

using ZRender::InstanceGroup;
using ZRender::QuadTreeWorld;
using ZRender::QuadTreeWorldData;

class QuadTreeWorldSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { QuadTreeWorld::ResetStaticsForTests(); }
  void TearDown() override { QuadTreeWorld::ResetStaticsForTests(); }
};

TEST_F(QuadTreeWorldSettingsTest, StoredPerLayerAndPassedToTheCurrentWorld) {
  auto* data = engine::Object::New<QuadTreeWorldData>();
  data->insGroups.resize(3);
  data->insGroups[0].layerMask = 1 << 8;
  data->insGroups[1].layerMask = 1 << 3;
  data->insGroups[2].layerMask = 1 << 8;
  auto control = std::make_shared<ZRender::BigWorld::WorldControl>();
  control->world = std::make_shared<QuadTreeWorld>();
  control->world->worldData = data;
  control->world->Changed = false;
  QuadTreeWorld::currWorld = control;

  QuadTreeWorld::SetMaxDistanceG(8, 300.0f);
  QuadTreeWorld::SetLodG(8, 0.5f, 0.25f, 0.125f);
  EXPECT_EQ(QuadTreeWorld::GetMaxDistanceG(8), 300.0f);
  EXPECT_EQ(QuadTreeWorld::GetLodG(8).y, 0.25f);
  EXPECT_EQ(QuadTreeWorld::GetMaxDistanceG(3), 0.0f);
  EXPECT_TRUE(control->world->Changed);
  for (int g : {0, 2}) {
    EXPECT_EQ(data->insGroups[g].lods.w, 300.0f);
    EXPECT_EQ(data->insGroups[g].lods.z, 0.125f);
  }
  EXPECT_EQ(data->insGroups[1].lods.w, 0.0f);

  // Outside 0-31 nothing changes, neither the table nor the world.
  control->world->Changed = false;
  QuadTreeWorld::SetMaxDistanceG(32, 9.0f);
  QuadTreeWorld::SetMaxDistanceG(-1, 9.0f);
  EXPECT_EQ(QuadTreeWorld::GetMaxDistanceG(32), 0.0f);
  EXPECT_FALSE(control->world->Changed);
  for (const InstanceGroup& g : data->insGroups) EXPECT_NE(g.lods.w, 9.0f);

  // A control that is gone is not told; the table still takes the value.
  control.reset();
  QuadTreeWorld::SetMaxDistanceG(8, 50.0f);
  EXPECT_EQ(QuadTreeWorld::GetMaxDistanceG(8), 50.0f);
  engine::Object::DestroyImmediate(data);
}

TEST_F(QuadTreeWorldSettingsTest, LayerStateTogglesTheSharedMaskBit) {
  QuadTreeWorld world;
  world.Changed = false;
  world.SetLayerState(35, false);  // taken modulo 32: layer 3
  EXPECT_EQ(ZRender::QTLevel::CullingMask, ~(1 << 3));
  EXPECT_TRUE(world.Changed);
  world.SetLayerState(3, true);
  EXPECT_EQ(ZRender::QTLevel::CullingMask, -1);
}

}  // namespace
