// The pipeline's features and behaviours come out of bundles with their values.
#include <gtest/gtest.h>

#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/ScriptableRendererData.h"
#include "pipeline/FogManager.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/PipelineTypes.h"
#include "pipeline/UIBlitObject.h"
#include "tools/content/BundleWriter.h"

namespace {

TEST(PipelineTypes, FeaturesAndTheFogBehaviourLoadFromABundle) {
  Lumeth::Rendering::RegisterPipelineTypes();
  morvane::tools::BundleWriter w;
  const auto hub = w.AddObject("GlobalAdditionFeature", "hub");
  const auto ui = w.AddObject("UIBlitObject", "ui", {{"RTMode", false}});
  const auto data = w.AddObject("ScriptableRendererData", "renderer",
                                {{"rendererFeatures", {morvane::tools::BundleWriter::Ref(hub), morvane::tools::BundleWriter::Ref(ui)}}});
  w.AddAsset("assets/renderer.asset", data);
  const auto fog = w.AddGameObject("fog");
  w.AddComponent(fog, "FogManager", {{"heightFogTop", 5.0}, {"heightFogBottom", 8.0}, {"start", 3.0}, {"end", 40.0},
                                     {"enableFog", false}});
  w.AddAsset("assets/fog.prefab", fog);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  auto* renderer = bundle->LoadAsset<engine::ScriptableRendererData>("renderer");
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(renderer->rendererFeatures.size(), 2u);
  EXPECT_NE(dynamic_cast<Lumeth::Rendering::GlobalAdditionFeature*>(renderer->rendererFeatures[0].get()), nullptr);
  auto* blit = dynamic_cast<UIBlitObject*>(renderer->rendererFeatures[1].get());
  ASSERT_NE(blit, nullptr);
  EXPECT_FALSE(blit->RTMode);
  auto* prefab = bundle->LoadAsset<engine::GameObject>("fog");
  ASSERT_NE(prefab, nullptr);
  auto* manager = prefab->GetComponent<FogManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_FLOAT_EQ(manager->heightFogTop, 5);
  EXPECT_FLOAT_EQ(manager->heightFogBottom, 8);
  EXPECT_FLOAT_EQ(manager->end, 40);
  EXPECT_FALSE(manager->enableFog);
  bundle->Unload(true);
}

}  // namespace
