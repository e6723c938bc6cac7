// The "loadprefab" text command against real bundles: the template arrives through the bundle
// manager on a later frame and one copy is made without a parent; a key that does not load
// makes nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/loaders/PrefabLoader.h"
#include "debugconsole/StringDataProc.h"
#include "engine/content/Instantiate.h"
#include "engine/core/GameObject.h"
#include "tests/assets/bundles/BundleFixture.h"

namespace morvane::test {
namespace {

using engine::GameObject;

class LoadPrefabCommandTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    PrefabLoader::Reset();
    NetLog::StringDataProc::ResetForTests();
    tools::BundleWriter w;
    const std::size_t root = w.AddGameObject("Hero");
    w.AddChild(root, w.AddGameObject("Weapon"));
    w.AddAsset("assets/role/Hero.prefab", root);
    content.AddBundle("role/hero", w);
    for (const auto& k : content.Keys()) PutLocal(k);
    Publish();
  }
  void TearDown() override {
    PrefabLoader::Reset();
    BundleTest::TearDown();
  }

  // Scene objects (not templates) named `name`.
  static std::vector<GameObject*> Copies(const std::string& name) {
    std::vector<GameObject*> out;
    for (GameObject* go : GameObject::AllGameObjects())
      if (go->IsAlive() && go->name() == name && !engine::IsTemplate(go)) out.push_back(go);
    return out;
  }
};

TEST_F(LoadPrefabCommandTest, OneCopyArrivesWithoutAParentAndAFailedKeyMakesNothing) {
  const std::size_t before = GameObject::AllGameObjects().size();
  NetLog::StringDataProc::Cmd("loadprefab role/none");
  NetLog::StringDataProc::Cmd("loadprefab");
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(GameObject::AllGameObjects().size(), before);

  NetLog::StringDataProc::Cmd("loadprefab role/hero");
  EXPECT_TRUE(Copies("Hero").empty());  // the template is not there yet
  ASSERT_TRUE(FramesUntil([] { return !Copies("Hero").empty(); }));
  for (int i = 0; i < 3; ++i) Frame();
  const auto copies = Copies("Hero");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]->transform()->parent(), nullptr);
  EXPECT_NE(copies[0]->transform()->Find("Weapon"), nullptr);
  EXPECT_TRUE(copies[0]->activeSelf());
}

}  // namespace
}  // namespace morvane::test
