/*
 * Checks raycasts against sphere, box and plane colliders, and the mapping between layer names and
 * mask bits. The raycast tests place objects, cast from fixed points and read the collider,
 * distance or point of the hit. They step no frame between a change and the cast that depends on
 * it, so moving, disabling, deactivating or relayering an object must show in the very next query.
 */
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"

namespace {

using engine::GameObject;
using engine::Physics;
using engine::RaycastHit;
using engine::Vector3;

class PhysicsRaycast : public ::testing::Test {
 protected:
  void SetUp() override { engine::Player::Reset(); }
  void TearDown() override {
    engine::Player::Reset();
    // Layer names are shared by the whole process; a SceneCollider left over would break the test
    // that expects it to be unknown at first.
    engine::LayerMask::Reset();
  }
};

TEST_F(PhysicsRaycast, NearestEnabledColliderOfAnActiveObjectInTheMask) {
  auto* ball = GameObject::Create("ball");
  ball->transform()->setPosition({0, 0, 10});
  ball->transform()->setLocalScale({2, 2, 2});
  auto* sphere = ball->AddComponent<engine::SphereCollider>();  // radius 0.5 × 2
  auto* crate = GameObject::Create("crate");
  crate->transform()->setPosition({0, 0, 5});
  auto* box = crate->AddComponent<engine::BoxCollider>();

  RaycastHit hit;
  // The direction has length 3, yet the distance is in world units: the unit box at z 5 has its
  // near face at 4.5.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 3}, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  box->setEnabled(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, sphere);
  EXPECT_FLOAT_EQ(hit.point.z, 9.0f);
  // The sphere's near side is at 10 - 1 = 9, just beyond the 8.5 allowed.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 8.5f));
  box->setEnabled(true);
  // The box itself is enabled again; its inactive object alone must take it out of the query.
  crate->SetActive(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, sphere);
  ball->setLayer(3);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << 0));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << 3));
  // A zero direction is answered with no hit.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
}

TEST_F(PhysicsRaycast, LayerNamesAndMasks) {
  EXPECT_EQ(engine::LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(engine::LayerMask::NameToLayer("SceneCollider"), -1);
  EXPECT_EQ(engine::LayerMask::NameToLayer(""), -1);
  engine::LayerMask::SetLayerName(31, "SceneCollider");
  // Layers run from 0 to 31, so this name is not stored, and GetMask below leaves it out.
  engine::LayerMask::SetLayerName(32, "Nowhere");
  EXPECT_EQ(engine::LayerMask::NameToLayer("SceneCollider"), 31);
  // UI is layer 5 without having been set here. The shift is unsigned because bit 31 is the sign
  // bit of an int.
  EXPECT_EQ(engine::LayerMask::GetMask({"SceneCollider", "UI", "Nowhere"}), static_cast<int>(1u << 31 | 1u << 5));
}

// A ground plane at y 2 on layer 8: rays from above towards it hit, the rest miss.
TEST_F(PhysicsRaycast, PlaneAnswersRaysFromItsFacingSideOnItsLayer) {
  auto* ground = GameObject::Create("ground");
  ground->setLayer(8);
  ground->transform()->setPosition({5, 2, -3});
  auto* plane = ground->AddComponent<engine::PlaneCollider>();
  struct Case {
    const char* what;
    Vector3 origin, direction;
    int mask;
    bool hits;
    Vector3 point;
  };
  // The plane has no edges, so hits may lie far from the object's position. In the slanted case
  // the ray drops from 52 to 2, and those 50 units down also carry x from 100 to 150.
  const Case cases[] = {
      {"straight down from above", {0, 12, 0}, {0, -1, 0}, 1 << 8, true, {0, 2, 0}},
      {"slanted from far away", {100, 52, 40}, {1, -1, 0}, ~0, true, {150, 2, 40}},
      {"parallel to the plane", {0, 5, 0}, {1, 0, 0}, ~0, false, {}},
      {"pointing away", {0, 5, 0}, {0, 1, 0}, ~0, false, {}},
      {"from below", {0, -5, 0}, {0, 1, 0}, ~0, false, {}},
      {"layer masked out", {0, 12, 0}, {0, -1, 0}, ~(1 << 8), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    ASSERT_EQ(Physics::Raycast(c.origin, c.direction, hit, std::numeric_limits<float>::infinity(), c.mask), c.hits);
    if (!c.hits) continue;
    EXPECT_EQ(hit.collider, plane);
    EXPECT_NEAR(hit.point.x, c.point.x, 1e-3f);
    EXPECT_NEAR(hit.point.y, c.point.y, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.point.z, 1e-3f);
  }

  // A tilted plane faces its transform's up: (1, 1, 0) through (5, 2, -3).
  ground->transform()->setRotation(engine::Quaternion::Euler(0, 0, -45));
  RaycastHit hit;
  // This ray runs down through the plane's own position, the pivot of the turn, so the height is
  // still 2.
  ASSERT_TRUE(Physics::Raycast({5, 12, -3}, {0, -1, 0}, hit, std::numeric_limits<float>::infinity(), 1 << 8));
  EXPECT_NEAR(hit.point.y, 2, 1e-3f);
  // Travels against the tilted facing and meets the plane at x 5, 10 units away: within 100, but
  // not within the 5 below.
  EXPECT_TRUE(Physics::Raycast({15, 2, -3}, {-1, 0, 0}, hit, 100, 1 << 8));
  EXPECT_FALSE(Physics::Raycast({15, 2, -3}, {-1, 0, 0}, hit, 5, 1 << 8));  // beyond the length given
}

}  // namespace
