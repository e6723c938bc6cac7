// The pipeline's features and behaviours come out of bundles with their values.
#include <gtest/gtest.h>

#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/Volume.h"
#include "engine/srp/ScriptableRendererData.h"
#include "pipeline/FogManager.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/PipelineTypes.h"
#include "pipeline/PlanarShadowVolume.h"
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

TEST(PipelineTypes, VolumeProfilesCarryTheirComponentsParametersFromABundle) {
  Lumeth::Rendering::RegisterPipelineTypes();
  engine::Log::Clear();
  using morvane::tools::Json;
  const auto on = [](Json v) { return Json{{"overrideState", true}, {"value", std::move(v)}}; };
  morvane::tools::BundleWriter w;
  const auto profile = w.AddObject(
      "VolumeProfile", "profile",
      {{"components",
        {{{"$type", "NoSuchVolume"}},
         {{"$type", "GlobalParamsVolume"},
          {"globalParamsEnabled", on(true)},
          {"globalCharAO", on(7.5)},                                   // clamped to its range
          {"globalSceneColor", {{"value", Json::array({2, 1, 1, 1})}}},  // value only: override stays off
          {"globalFogDistance", on("far")}},                           // does not fit: left as it was
         {{"$type", "PlanarShadowVolume"}, {"shadowDistanceSqr", {{"overrideState", false}}}}}}});
  w.AddAsset("assets/profile.asset", profile);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  auto* loaded = bundle->LoadAsset<engine::VolumeProfile>("profile");
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->components.size(), 2u);
  EXPECT_TRUE(engine::Log::Contains("'NoSuchVolume' is not a volume component type"));
  auto* params = loaded->TryGet<Lumeth::Rendering::GlobalParamsVolume>();
  ASSERT_NE(params, nullptr);
  EXPECT_TRUE(params->globalParamsEnabled.value && params->globalParamsEnabled.overrideState);
  EXPECT_FLOAT_EQ(params->globalCharAO.value, 1);
  EXPECT_EQ(params->globalSceneColor.value, (engine::Color{2, 1, 1, 1}));
  EXPECT_FALSE(params->globalSceneColor.overrideState);
  EXPECT_EQ(params->globalFogDistance.value, (engine::Vector3{0, 150, 300}));
  EXPECT_FALSE(params->globalFogDistance.overrideState);
  EXPECT_TRUE(engine::Log::Contains("GlobalParamsVolume.globalFogDistance not set"));
  EXPECT_TRUE(params->globalMatCap.overrideState);  // on from the start, as declared
  auto* planar = loaded->TryGet<Lumeth::Rendering::PlanarShadowVolume>();
  ASSERT_NE(planar, nullptr);
  EXPECT_FALSE(planar->shadowDistanceSqr.overrideState);

  // The registry reads the parameters back in declaration order.
  const auto fields = engine::TypeRegistry::AllFields("GlobalParamsVolume");
  ASSERT_GE(fields.size(), 50u);  // "active", then the 49 parameters
  EXPECT_EQ(fields[1]->name, "globalParamsEnabled");
  EXPECT_EQ(fields.back()->name, "globalParamsGradual");
  const auto back = engine::TypeRegistry::Get(loaded, "VolumeProfile", "components");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ((*back)[0]["$type"], "GlobalParamsVolume");
  EXPECT_EQ((*back)[0]["globalCharAO"]["value"], 1.0);
  bundle->Unload(true);
}

}  // namespace
