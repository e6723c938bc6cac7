// The pipeline's features and behaviours come out of bundles with their values.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/Volume.h"
#include "engine/srp/ScriptableRendererData.h"
#include "pipeline/FogManager.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/PipelineTypes.h"
#include "pipeline/PlanarShadowVolume.h"
#include "pipeline/ShadowVolume.h"
#include "pipeline/effects/CloudVolume.h"
#include "pipeline/effects/RadialBlurVolume.h"
#include "pipeline/effects/SkyboxVolume.h"
#include "pipeline/UIBlitObject.h"
#include "tools/content/BundleWriter.h"

namespace {

// Builds the bundle's bytes in memory, loads them back and looks at the objects through their C++
// types. The bundle names its types by string, so they are registered before it is loaded.
TEST(PipelineTypes, FeaturesAndTheFogBehaviourLoadFromABundle) {
  Lumeth::Rendering::RegisterPipelineTypes();
  morvane::tools::BundleWriter w;
  const auto hub = w.AddObject("GlobalAdditionFeature", "hub");
  const auto ui = w.AddObject("UIBlitObject", "ui", {{"RTMode", false}});
  // The order of the references is the order of the loaded list: the hub is expected at index 0
  // and the UI feature at index 1.
  const auto data = w.AddObject("ScriptableRendererData", "renderer",
                                {{"rendererFeatures", {morvane::tools::BundleWriter::Ref(hub), morvane::tools::BundleWriter::Ref(ui)}}});
  w.AddAsset("assets/renderer.asset", data);
  const auto fog = w.AddGameObject("fog");
  // The bottom (8) lies above the top (5) on purpose of the check below: both must come back as
  // written, neither swapped nor clamped against the other.
  w.AddComponent(fog, "FogManager", {{"heightFogTop", 5.0}, {"heightFogBottom", 8.0}, {"start", 3.0}, {"end", 40.0},
                                     {"enableFog", false}});
  w.AddAsset("assets/fog.prefab", fog);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  auto* renderer = bundle->LoadAsset<engine::ScriptableRendererData>("renderer");
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(renderer->rendererFeatures.size(), 2u);
  // The list holds features by their base type, so the cast is what shows that the object was
  // created as the type named in the bundle.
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
  // Stays after the last use of renderer, blit, prefab and manager, which all point at objects
  // loaded from this bundle.
  bundle->Unload(true);
}

// Sends one entry for each way a parameter can arrive: complete, out of range, value without
// override, override without value, and a value of the wrong kind. An unknown component type goes
// first, to show that the entries after it still load.
TEST(PipelineTypes, VolumeProfilesCarryTheirComponentsParametersFromABundle) {
  Lumeth::Rendering::RegisterPipelineTypes();
  // Empties the log so that the Contains checks below can only be met by messages written from
  // here on.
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
  // Three entries were written and two are left: the unknown type is dropped without an empty
  // slot, so later entries move up by one.
  ASSERT_EQ(loaded->components.size(), 2u);
  EXPECT_TRUE(engine::Log::Contains("'NoSuchVolume' is not a volume component type"));
  auto* params = loaded->TryGet<Lumeth::Rendering::GlobalParamsVolume>();
  ASSERT_NE(params, nullptr);
  EXPECT_TRUE(params->globalParamsEnabled.value && params->globalParamsEnabled.overrideState);
  // 7.5 was sent; the parameter's range ends at 1, and the load stores the clamped number.
  EXPECT_FLOAT_EQ(params->globalCharAO.value, 1);
  // The red of 2 survives, so colour components above 1 are not cut off on loading.
  EXPECT_EQ(params->globalSceneColor.value, (engine::Color{2, 1, 1, 1}));
  EXPECT_FALSE(params->globalSceneColor.overrideState);
  // Text cannot become a vector, so the whole entry is refused: the value keeps its default, and
  // the override stays off although the entry asked for it to be on.
  EXPECT_EQ(params->globalFogDistance.value, (engine::Vector3{0, 150, 300}));
  EXPECT_FALSE(params->globalFogDistance.overrideState);
  EXPECT_TRUE(engine::Log::Contains("GlobalParamsVolume.globalFogDistance not set"));
  EXPECT_TRUE(params->globalMatCap.overrideState);  // on from the start, as declared
  auto* planar = loaded->TryGet<Lumeth::Rendering::PlanarShadowVolume>();
  ASSERT_NE(planar, nullptr);
  // The entry carries an override flag and no value, which is enough to switch off a parameter
  // whose override is on by default.
  EXPECT_FALSE(planar->shadowDistanceSqr.overrideState);

  // The registry reads the parameters back in declaration order.
  const auto fields = engine::TypeRegistry::AllFields("GlobalParamsVolume");
  ASSERT_GE(fields.size(), 50u);  // "active", then the 49 parameters
  EXPECT_EQ(fields[1]->name, "globalParamsEnabled");
  EXPECT_EQ(fields.back()->name, "globalParamsGradual");
  // Reads the loaded object, not the JSON that was sent. Index 0 is therefore GlobalParamsVolume,
  // and its globalCharAO reads 1.0 instead of 7.5.
  const auto back = engine::TypeRegistry::Get(loaded, "VolumeProfile", "components");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ((*back)[0]["$type"], "GlobalParamsVolume");
  EXPECT_EQ((*back)[0]["globalCharAO"]["value"], 1.0);
  bundle->Unload(true);
}

// Each effect and shadow volume reads its parameters from a profile in a bundle, one value per
// parameter kind, and hands them back through the registry in the same form.
TEST(PipelineTypes, EffectAndShadowVolumesCarryEveryParameterKindFromABundle) {
  // This test runs from a table: rows are merged into one profile, loaded once, then compared
  // first as JSON from the registry and afterwards through the typed components.
  Lumeth::Rendering::RegisterPipelineTypes();
  engine::Log::Clear();
  using morvane::tools::BundleWriter;
  using morvane::tools::Json;
  BundleWriter w;
  const auto shader = w.AddShader("assets/fx.shader", "FX");
  const auto mat = w.AddMaterial("assets/fx.mat", BundleWriter::Ref(shader));
  // Four bytes make the single RGBA texel of a 1 × 1 texture, which serves both texture rows of
  // the table.
  const uint8_t pixel[4] = {255, 0, 0, 255};
  const auto tex = w.AddTexture("assets/sky.png", 1, 1, pixel);
  const Json curve = Json::array({{{"time", 0}, {"value", 0.25}}, {{"time", 1}, {"value", 0.75}, {"outTangent", 2}}});

  // type, parameter, value sent, value read back (null: a reference, checked below).
  struct Case {
    const char* type;
    const char* parameter;
    Json sent;
    // Null skips the comparison of values in the loop below. Besides the references it marks the
    // two curve rows, which are checked through the typed component instead.
    Json back;
  };
  const Json matRef = BundleWriter::Ref(mat);
  const Json texRef = BundleWriter::Ref(tex);
  // To cover another parameter, add a row. A type that has no row yet also needs the component
  // count below raised.
  const std::vector<Case> cases = {
      {"ShadowVolume", "globalParamsEnabled", true, true},
      {"ShadowVolume", "midShadowMapSize", 2048, 2048},                      // enum
      {"ShadowVolume", "depthBias", 20.0, 10.0},                             // clamped float
      {"SkyboxVolume", "skyboxQuadMat", matRef, nullptr},                    // material
      {"SkyboxVolume", "layerNum", 2, 2},                                    // layer count
      {"SkyboxVolume", "skyMap", texRef, nullptr},                           // texture
      {"SkyboxVolume", "skyMap1Tint", Json::array({0.5, 0.25, 1, 1}), Json::array({0.5, 0.25, 1, 1})},
      {"SkyboxVolume", "skyMapScaleOffset", Json::array({2, 2, 0.5, 0}), Json::array({2, 2, 0.5, 0})},
      {"CloudVolume", "cloudMat", matRef, nullptr},
      {"CloudVolume", "_WorleyNoiseMap", texRef, nullptr},                   // 3D texture: a 2D one reads as none
      {"CloudVolume", "_NumPrimarySteps", 500, 128},                         // clamped int
      {"CloudVolume", "_NumLightSteps", 4, 4},
      {"CloudVolume", "centerPosition", Json::array({1, 2, 3}), Json::array({1, 2, 3})},
      {"CloudVolume", "shapeScale", -3.0, static_cast<double>(0.0001f)},     // lower bound only
      {"CloudVolume", "globalSpeed", 2.5, 2.5},
      {"CloudVolume", "shapeCurve", curve, nullptr},                         // curve
      {"CloudVolume", "erosionCurve", "wavy", nullptr},                      // does not fit: left as it was
      {"RadialBlurVolume", "material", matRef, nullptr},
      {"RadialBlurVolume", "amount", 0.5, 0.5},
      {"RippleVolume", "material", matRef, nullptr},
  };
  Json components = Json::array({{{"$type", "NoSuchVolume"}, {"material", matRef}}});
  // The first row of a type appends its component and later rows add parameters to it, so the 20
  // rows become five components behind the unknown one.
  for (const Case& c : cases) {
    auto it = std::find_if(components.begin(), components.end(), [&](const Json& e) { return e["$type"] == c.type; });
    if (it == components.end()) {
      components.push_back({{"$type", c.type}});
      // Appending may move the array's storage, which would leave the old iterator dangling, so it
      // is taken again from the end.
      it = components.end() - 1;
    }
    (*it)[c.parameter] = {{"overrideState", true}, {"value", c.sent}};
  }
  w.AddAsset("assets/profile.asset", w.AddObject("VolumeProfile", "profile", {{"components", components}}));
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  auto* loaded = bundle->LoadAsset<engine::VolumeProfile>("profile");
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->components.size(), 5u);
  EXPECT_TRUE(engine::Log::Contains("'NoSuchVolume' is not a volume component type"));
  EXPECT_TRUE(engine::Log::Contains("CloudVolume.erosionCurve not set"));

  const auto back = engine::TypeRegistry::Get(loaded, "VolumeProfile", "components");
  ASSERT_TRUE(back.has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.parameter);
    // Searches by type because positions differ from the array that was sent: the unknown first
    // entry is gone after loading.
    const auto entry = std::find_if(back->begin(), back->end(), [&](const Json& e) { return e["$type"] == c.type; });
    ASSERT_NE(entry, back->end());
    ASSERT_TRUE(entry->contains(c.parameter));
    // Only the refused curve keeps its override off. The 3D texture row still reads as overridden,
    // even though its value ends up as none.
    EXPECT_EQ((*entry)[c.parameter]["overrideState"], std::string(c.parameter) != "erosionCurve");
    if (!c.back.is_null()) {
      // The comparison is exact, so an expected number must be what a float gives when widened to
      // double. That is why shapeScale expects 0.0001f cast to double, while 0.5, 0.25 and 2.5 are
      // the same in both.
      EXPECT_EQ((*entry)[c.parameter]["value"], c.back);
    }
  }

  // Loaded by name to compare pointers: a reference inside the profile must lead to this same
  // object, not to a second copy.
  auto* material = bundle->LoadAsset<engine::Material>("fx");
  auto* texture = bundle->LoadAsset<engine::Texture2D>("sky");
  ASSERT_NE(material, nullptr);
  ASSERT_NE(texture, nullptr);
  auto* shadow = loaded->TryGet<Lumeth::Rendering::ShadowVolume>();
  auto* sky = loaded->TryGet<Lumeth::Rendering::SkyboxVolume>();
  auto* cloud = loaded->TryGet<engine::CloudVolume>();
  auto* blur = loaded->TryGet<Lumeth::Rendering::RadialBlurVolume>();
  auto* ripple = loaded->TryGet<Lumeth::Rendering::RippleVolume>();
  ASSERT_TRUE(shadow && sky && cloud && blur && ripple);
  EXPECT_EQ(shadow->midShadowMapSize.value, Lumeth::Rendering::ShadowMapSize::_2048);
  EXPECT_FLOAT_EQ(shadow->depthBias.value, 10);
  // The number sent is the enumerator's underlying value, not the count in its name: 2 reads as
  // _3. For the shadow map size above, the two agree.
  EXPECT_EQ(sky->layerNum.value, Lumeth::Rendering::LayerNum::_3);
  EXPECT_EQ(sky->skyboxQuadMat.value.get(), material);
  EXPECT_EQ(sky->skyMap.value.get(), texture);
  EXPECT_EQ(cloud->cloudMat.value.get(), material);
  EXPECT_EQ(cloud->_WorleyNoiseMap.value.get(), nullptr);
  EXPECT_EQ(cloud->_NumPrimarySteps.value, 128);
  ASSERT_NE(cloud->shapeCurve.value, nullptr);
  ASSERT_EQ(cloud->shapeCurve.value->length(), 2);
  EXPECT_FLOAT_EQ(cloud->shapeCurve.value->keys()[1].outTangent, 2);
  // Halfway between 0.25 and 0.75. The outTangent of 2 belongs to the last key and points away
  // from the segment, so it does not bend the curve here.
  EXPECT_FLOAT_EQ(cloud->shapeCurve.value->Evaluate(0.5f), 0.5f);
  EXPECT_EQ(cloud->erosionCurve.value, engine::CloudVolume::DefaultErosionCurve());
  EXPECT_EQ(blur->material.value.get(), material);
  EXPECT_FLOAT_EQ(blur->amount.value, 0.5f);
  EXPECT_EQ(ripple->material.value.get(), material);

  // Every parameter is a field, in declaration order, after "active".
  const std::vector<std::pair<const char*, std::size_t>> counts = {
      {"ShadowVolume", 7}, {"SkyboxVolume", 18}, {"CloudVolume", 32}, {"RadialBlurVolume", 3}, {"RippleVolume", 2}};
  for (const auto& [type, n] : counts) {
    const auto fields = engine::TypeRegistry::AllFields(type);
    // The extra one is "active" at index 0, so ShadowVolume's 7 parameters give 8 fields. Adding
    // or removing a parameter means changing its count above.
    ASSERT_EQ(fields.size(), n + 1) << type;
    EXPECT_EQ(fields[1]->name, "globalParamsEnabled") << type;
  }
  EXPECT_EQ(engine::TypeRegistry::AllFields("CloudVolume").back()->name, "AOCurve");
  // With "active" at 0, index 13 is the thirteenth parameter, so inserting one before it shifts
  // this check. The registry reports the parameter class as the type, not the type of the value it
  // wraps.
  EXPECT_EQ(engine::TypeRegistry::AllFields("CloudVolume")[13]->type, "AnimationCurveParameter");
  EXPECT_EQ(engine::TypeRegistry::AllFields("SkyboxVolume")[5]->type, "LayerNumParameter");
  bundle->Unload(true);
}

}  // namespace
