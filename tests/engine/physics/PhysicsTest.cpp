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
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 3}, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  box->setEnabled(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, sphere);
  EXPECT_FLOAT_EQ(hit.point.z, 9.0f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 8.5f));
  box->setEnabled(true);
  crate->SetActive(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, sphere);
  ball->setLayer(3);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << 0));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << 3));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
}

TEST_F(PhysicsRaycast, LayerNamesAndMasks) {
  EXPECT_EQ(engine::LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(engine::LayerMask::NameToLayer("SceneCollider"), -1);
  EXPECT_EQ(engine::LayerMask::NameToLayer(""), -1);
  engine::LayerMask::SetLayerName(31, "SceneCollider");
  engine::LayerMask::SetLayerName(32, "Nowhere");
  EXPECT_EQ(engine::LayerMask::NameToLayer("SceneCollider"), 31);
  EXPECT_EQ(engine::LayerMask::GetMask({"SceneCollider", "UI", "Nowhere"}), static_cast<int>(1u << 31 | 1u << 5));
}

}  // namespace
