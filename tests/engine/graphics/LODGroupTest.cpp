/*
 * Checks that a LODGroup returns the levels it was given and that a renderer destroyed later reads
 * back as null in its old slot.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/graphics/LODGroup.h"
#include "engine/graphics/MeshRenderer.h"

namespace {

TEST(LODGroupTest, KeepsItsLevelsAndForgetsDestroyedRenderers) {
  engine::Player::Reset();
  auto* go = engine::GameObject::Create("tree");
  auto* near = engine::GameObject::Create("near")->AddComponent<engine::MeshRenderer>();
  auto* far = engine::GameObject::Create("far")->AddComponent<engine::MeshRenderer>();
  auto* group = go->AddComponent<engine::LODGroup>();
  engine::LOD first(0.5f, {near, far});
  first.fadeTransitionWidth = 0.1f;
  // The far renderer sits in both levels, so destroying the near one must leave both of its
  // entries intact.
  group->SetLODs({first, engine::LOD(0.0f, {far})});
  ASSERT_EQ(group->lodCount(), 2);
  engine::Object::DestroyImmediate(near->gameObject());
  const auto lods = group->GetLODs();
  // The size stays 2: the destroyed entry is nulled, not erased, so later indices do not shift.
  ASSERT_EQ(lods[0].renderers.size(), 2u);
  EXPECT_EQ(lods[0].renderers[0], nullptr);
  EXPECT_EQ(lods[0].renderers[1], far);
  EXPECT_FLOAT_EQ(lods[0].screenRelativeTransitionHeight, 0.5f);
  EXPECT_FLOAT_EQ(lods[0].fadeTransitionWidth, 0.1f);
  EXPECT_EQ(lods[1].renderers[0], far);
  engine::Player::Reset();
}

}  // namespace
