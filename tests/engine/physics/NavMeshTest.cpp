#include <gtest/gtest.h>

#include "engine/physics/NavMesh.h"

using engine::NavMesh;
using engine::NavMeshHit;
using engine::Vector3;

namespace {

class NavMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { NavMesh::Reset(); }
  void TearDown() override { NavMesh::Reset(); }
};

TEST_F(NavMeshTest, FindsTheNearestPointWithinTheRadiusAndAreas) {
  // A floor at height 2 (area 0) and a ledge at height 6 (area 3).
  NavMesh::AddTriangle({0, 2, 0}, {0, 2, 10}, {10, 2, 0});
  const int32_t ledge = NavMesh::AddTriangle({20, 6, 0}, {20, 6, 10}, {30, 6, 0}, 3);
  struct Case {
    Vector3 source;
    float radius;
    int32_t mask;
    bool hit;
    Vector3 position;
  };
  const Case cases[] = {
      {{2, 5, 2}, 10, 1, true, {2, 2, 2}},        // straight down onto the floor
      {{-3, 2, 2}, 10, 1, true, {0, 2, 2}},       // beside it: the nearest edge point
      {{12, 2, 12}, 2, 1, false, {}},             // out of reach
      {{22, 7, 2}, 10, 1, false, {}},             // the ledge is not in the mask
      {{22, 7, 2}, 10, 1 << 3, true, {22, 6, 2}},
      {{22, 7, 2}, 10, NavMesh::AllAreas, true, {22, 6, 2}},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition(c.source, hit, c.radius, c.mask), c.hit) << c.source;
    EXPECT_EQ(hit.hit, c.hit);
    if (c.hit) {
      EXPECT_EQ(hit.position, c.position) << hit.position;
      EXPECT_FLOAT_EQ(hit.distance, Vector3::Distance(c.source, c.position));
    }
  }
  NavMesh::RemoveTriangle(ledge);
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({22, 7, 2}, hit, 10, NavMesh::AllAreas));
  EXPECT_EQ(NavMesh::AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 32), -1);
}

}  // namespace
