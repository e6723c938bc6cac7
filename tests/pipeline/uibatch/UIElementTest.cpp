/*
 * Checks the element tree and the settings of graphic elements. Created elements are registered in
 * a shared static buffer, and parents are set afterwards, so a test sees both the tree links and
 * the registration. Disposal has to undo both, for a node as well as its children. Because the
 * buffer outlives a test, the fixture empties it before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Shader.h"
#include "pipeline/uibatch/UIGraphics.h"

namespace {

using morvane::Core::ZGUI::UIElement;
using morvane::Core::ZGUI::UIGraphics;

class UIElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    UIElement::Buffer().clear();
  }
  void TearDown() override {
    UIElement::DisposeAll();
    UIGraphics::ResetShader();
    engine::Object::DestroyAllForReset();
  }
  static bool InBuffer(const UIElement::Ptr& e) {
    auto& b = UIElement::Buffer();
    return std::find(b.begin(), b.end(), e) != b.end();
  }
};

// kids holds its own references, so the children can still be examined once the tree and the
// buffer have let go of them.
TEST_F(UIElementTest, DisposingANodeDisposesItsChildren) {
  auto node = UIElement::Create();
  std::vector<UIElement::Ptr> kids;
  for (int i = 0; i < 3; ++i) {
    kids.push_back(UIElement::Create());
    kids.back()->SetParent(node);
  }
  ASSERT_EQ(3, node->childCount());
  node->Dispose();
  EXPECT_EQ(0, node->childCount());
  EXPECT_FALSE(InBuffer(node));
  for (auto& k : kids) {
    EXPECT_FALSE(InBuffer(k));
    EXPECT_EQ(nullptr, k->parent());
  }
  EXPECT_TRUE(UIElement::Buffer().empty());
}

// The order starts as a, b, c. Index 10 is cut to the last place, giving b, c, a; c first gives c,
// b, a; c last gives b, a, c; and b at 1 gives a, b, c. Negative indices throw instead of being
// clamped.
TEST_F(UIElementTest, SiblingOperations) {
  auto p = UIElement::Create();
  UIElement::Ptr a = UIElement::Create(), b = UIElement::Create(), c = UIElement::Create();
  for (auto* e : {&a, &b, &c}) (*e)->SetParent(p);
  a->SetSiblingIndex(10);
  EXPECT_EQ(2, a->GetSiblingIndex());
  EXPECT_EQ(b, p->GetChild(0));
  c->SetAsFirstSibling();
  EXPECT_EQ(c, p->GetChild(0));
  c->SetAsLastSibling();
  EXPECT_EQ(c, p->GetChild(2));
  b->SetSiblingIndex(1);
  EXPECT_EQ(a, p->GetChild(0));
  EXPECT_EQ(b, p->GetChild(1));
  EXPECT_THROW(b->SetSiblingIndex(-1), std::out_of_range);
  EXPECT_THROW(p->GetChild(3), std::out_of_range);
  EXPECT_THROW(p->GetChild(-1), std::out_of_range);
  b->name = "b";
  EXPECT_EQ(b, p->Find("b"));
  EXPECT_EQ(nullptr, p->Find("B"));
}

TEST_F(UIElementTest, ParentsAreWeakAndRootStopsAfter1025Links) {
  std::vector<UIElement::Ptr> chain{UIElement::Create()};
  for (int i = 0; i < 2000; ++i) {
    chain.push_back(UIElement::Create());
    chain.back()->SetParent(chain[chain.size() - 2]);
  }
  // The last of 2001 nodes has index 2000, and the walk gives up after 1025 links, so it stops at
  // 975. Shorter chains reach the real top.
  EXPECT_EQ(chain[2000 - 1025], chain.back()->root());
  EXPECT_EQ(chain[0], chain[5]->root());
  EXPECT_EQ(chain[0], chain[0]->root());

  std::weak_ptr<UIElement> top = chain[0];
  UIElement::DisposeAll();
  // The test's own references must go as well before the weak pointer can show whether the tree
  // still holds any.
  chain.clear();
  EXPECT_TRUE(top.expired()) << "nothing keeps a disposed tree alive";
}

TEST_F(UIElementTest, DisposeAllLogsEmptyEntries) {
  UIElement::Create();
  // An empty entry must be logged and skipped without stopping the disposal.
  UIElement::Buffer().push_back(nullptr);
  UIElement::DisposeAll();
  EXPECT_EQ(std::vector<std::string>{"UI is null"}, engine::Log::Messages(engine::LogType::Error));
  EXPECT_TRUE(UIElement::Buffer().empty());
}

// MatID follows the material: its instance ID while one is set, and 0 again once it is cleared.
TEST_F(UIElementTest, GraphicsDefaultsAndMaterialId) {
  auto g = UIElement::Create<UIGraphics>();
  EXPECT_EQ(engine::Color32(255, 255, 255, 255), g->MainColor());
  EXPECT_EQ(engine::Vector2(100, 100), g->SizeDelta());
  EXPECT_EQ(engine::Vector2(0.5f, 0.5f), g->Pivot);
  EXPECT_EQ(engine::Vector2(1, -1), g->shadowOffsset);
  EXPECT_EQ(engine::Color32(0, 0, 0, 255), g->shadowColor);
  EXPECT_FALSE(g->Shadow);
  EXPECT_EQ(0, g->MatID);

  auto* material = engine::Object::New<engine::Material>();
  g->SetMaterial(material);
  EXPECT_EQ(material->GetInstanceID(), g->MatID);
  EXPECT_NE(0, g->MatID);
  g->SetMaterial(nullptr);
  EXPECT_EQ(0, g->MatID);

  auto holder = UIElement::Create();
  // A plain element is no match for the typed search, so the result stays null until g joins the
  // same parent.
  UIElement::Create()->SetParent(holder);
  EXPECT_EQ(nullptr, holder->GetComponentInChildren<UIGraphics>());
  g->SetParent(holder);
  EXPECT_EQ(g, holder->GetComponentInChildren<UIGraphics>());
}

}  // namespace
