/*
 * Checks when a bundled data asset gets its enable and destroy callbacks. The test registers a
 * type with two fields, packs two instances into an in-memory bundle, loads them and reads the
 * callbacks back from a shared list of strings.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/RegistryTypes.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/TypeRegistry.h"
#include "tools/content/BundleWriter.h"

using namespace engine;
using morvane::tools::BundleWriter;

namespace {

// The loader creates the assets, so the callbacks and the test body share this list instead of
// passing it along. It outlives a test, hence the clear at the start.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class NotedAsset final : public DataAsset {
 public:
  std::string label;
  bool fail = false;
  void OnEnable() override {
    Calls().push_back("enable " + label);
    // Thrown after the entry is pushed, so a failed enable still shows in the list.
    if (fail) throw std::runtime_error("enable failed");
  }
  void OnDestroy() override { Calls().push_back("destroy " + label); }
};

TEST(DataAssetTest, EnabledAfterTheReaderFilledItAndToldWhenDestroyed) {
  Player::Reset();
  Log::Reset();
  Calls().clear();
  TypeBuilder<NotedAsset, DataAsset>("NotedAsset", "DataAsset")
      .Field("label", &NotedAsset::label)
      .Field("fail", &NotedAsset::fail);
  content::RegisterRegistryAsset<NotedAsset>("NotedAsset");

  BundleWriter w("noted.ab");
  w.AddAsset("a.asset", w.AddObject("NotedAsset", "a", {{"label", "filled"}}));
  w.AddAsset("b.asset", w.AddObject("NotedAsset", "b", {{"label", "broken"}, {"fail", true}}));
  AssetBundle* bundle = AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  Handle<NotedAsset> a = bundle->LoadAsset<NotedAsset>("a.asset");
  Handle<NotedAsset> b = bundle->LoadAsset<NotedAsset>("b.asset");
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);  // a throwing OnEnable is logged; the asset is still delivered
  // The label starts out empty, so "enable filled" can only appear if the fields were written
  // before OnEnable ran.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"enable filled", "enable broken"}));
  EXPECT_TRUE(Log::Contains("enable failed"));

  Object::Destroy(a.get());
  EXPECT_EQ(Calls().size(), 2u);  // at the end of the frame
  Player::Frame();
  EXPECT_EQ(Calls().back(), "destroy filled");
  EXPECT_FALSE(a);
  bundle->Unload(true);
  Player::Reset();
  content::ContentTypes::Unregister("NotedAsset");
}

}  // namespace
