// The scene-effect behaviours placed in a scene template: their fields and records come from a
// bundle through the type registry, in declaration order, and act once the template is placed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/GraphicsTypes.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "pipeline/PipelineTypes.h"
#include "pipeline/scene/LightmapHandle.h"
#include "pipeline/scene/MirrorRender.h"
#include "pipeline/scene/PlanarReflection.h"
#include "pipeline/scene/SceneSetting.h"
#include "tools/content/BundleWriter.h"

using morvane::tools::BundleWriter;

namespace {

// Gives each test a fresh player, log and shader-global state. The engine keeps these behind
// static calls, so a value left by one test would otherwise be visible to the next.
class SceneEffectBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    // Loading and the field lookups both find types by name in the registry, so the graphics and
    // pipeline types are registered before a test body runs.
    engine::RegisterGraphicsTypes();
    Lumeth::Rendering::RegisterPipelineTypes();
  }
  void TearDown() override {
    engine::Player::Reset();
    // Placing a scene with wind settings writes global shader vectors, which belong to no object
    // and so need their own reset.
    engine::Shader::ResetGlobalsForTests();
    engine::Log::Reset();
  }
  // Returns the registered field names in the order the registry holds them. The type must already
  // be registered, because the lookup result is used directly.
  static std::vector<std::string> FieldNames(const char* type) {
    std::vector<std::string> out;
    for (const auto& f : engine::TypeRegistry::Find(type)->fields) out.push_back(f.name);
    return out;
  }
};

// Vector equality checks count, spelling and order together, so adding, renaming or moving a
// registered field means updating the matching list here.
TEST_F(SceneEffectBundle, TypesListTheirFieldsInDeclarationOrder) {
  EXPECT_EQ(FieldNames("PlanarReflection"), (std::vector<std::string>{"m_settings", "target", "m_planeOffset"}));
  EXPECT_EQ(FieldNames("PlanarReflectionSettings"),
            (std::vector<std::string>{"m_ResolutionMultiplier", "m_ClipPlaneOffset", "m_ReflectLayers", "m_Shadows"}));
  EXPECT_EQ(FieldNames("PlanarReflectionSettingData"), (std::vector<std::string>{"_fog", "_maxLod", "_lodBias"}));
  EXPECT_EQ(FieldNames("MirrorRender"), (std::vector<std::string>{"computeOverride", "mirrorMesh", "mirrorMaterial"}));
  EXPECT_EQ(FieldNames("WindSetting"),
            (std::vector<std::string>{"WindMap", "_GrassIntensity", "_FoliageIntensity", "_TrunkIntensity",
                                      "windStrength", "grassWaveFrequence", "windGrassScale"}));
  EXPECT_EQ(FieldNames("SceneSetting"), (std::vector<std::string>{"wind"}));
  EXPECT_EQ(FieldNames("LightInfo"), (std::vector<std::string>{"renderer", "lightmapIndex", "lightmapScaleOffset"}));
  EXPECT_EQ(FieldNames("LightmapHandle"), (std::vector<std::string>{"lights"}));
  const auto members = engine::TypeRegistry::FindEnum("ResolutionMulltiplier");
  ASSERT_TRUE(members);
  // Only the last member is checked, so a member appended after Quarter fails this line.
  EXPECT_EQ(members->members.back().first, "Quarter");
}

TEST_F(SceneEffectBundle, APlacedTemplateCarriesItsSettingsRecordsAndReferences) {
  // Assets and objects are added before whatever refers to them, since each reference is built
  // from the id an earlier call returned.
  BundleWriter w;
  const float xyz[] = {-1, -1, -1, 1, 1, 1};
  const auto mesh = w.AddMesh("assets/water/plane.mesh", xyz);
  const auto shader = w.AddShader("assets/water/water.shader", "Water");
  const auto material = w.AddMaterial("assets/water/water.mat", BundleWriter::Ref(shader));
  const auto root = w.AddGameObject("water_root");
  const auto ground = w.AddGameObject("ground");
  w.AddChild(root, ground);
  w.AddComponent(ground, "MeshFilter", {{"sharedMesh", BundleWriter::Ref(mesh)}});
  // The renderer's id is kept because the light-map entry below refers to this component, not to
  // its object.
  const auto renderer = w.AddComponent(ground, "MeshRenderer", {{"sharedMaterials", {BundleWriter::Ref(material)}}});
  w.AddComponent(root, "MirrorRender",
                 {{"mirrorMesh", BundleWriter::Ref(mesh)}, {"mirrorMaterial", BundleWriter::Ref(material)}});
  // The settings keys are out of declaration order and m_Shadows is left out, so the values have
  // to be matched by name and the gap filled by a default.
  w.AddComponent(root, "PlanarReflection",
                 {{"m_settings", {{"m_ClipPlaneOffset", 0.2}, {"m_ReflectLayers", 5}, {"m_ResolutionMultiplier", 1}}},
                  {"target", BundleWriter::Ref(ground)},
                  {"m_planeOffset", 1.5}});
  w.AddComponent(root, "SceneSetting", {{"wind", {{"windStrength", 3}, {"windGrassScale", nlohmann::json::array({10, 40})}}}});
  w.AddComponent(root, "LightmapHandle",
                 {{"lights", {{{"renderer", BundleWriter::Ref(renderer)},
                               {"lightmapIndex", 6},
                               {"lightmapScaleOffset", nlohmann::json::array({0.5, 0.5, 0, 0.5})}}}}});
  // A settings record with a value that does not fit keeps that field's default.
  const auto broken = w.AddGameObject("broken");
  w.AddChild(root, broken);
  // The text "yes" is given for a boolean field, and the other settings are left out.
  w.AddComponent(broken, "PlanarReflection", {{"m_settings", {{"m_Shadows", "yes"}}}});
  w.AddAsset("assets/water/water.prefab", root);

  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  auto* prefab = bundle->LoadAsset<engine::GameObject>("water");
  ASSERT_NE(prefab, nullptr);
  engine::GameObject* placed = engine::Instantiate(prefab);
  ASSERT_NE(placed, nullptr);
  engine::Player::Frame();  // starts the light-map handle

  auto* planar = placed->GetComponent<Mirror::PlanarReflection>();
  ASSERT_TRUE(planar);
  EXPECT_FLOAT_EQ(planar->m_settings.m_ClipPlaneOffset, 0.2f);
  EXPECT_EQ(planar->m_settings.m_ReflectLayers, 5);
  // The bundle stores the enum as a number: 1 is read back as Half.
  EXPECT_EQ(planar->m_settings.m_ResolutionMultiplier, Mirror::PlanarReflection::ResolutionMulltiplier::Half);
  EXPECT_FALSE(planar->m_settings.m_Shadows);
  EXPECT_FLOAT_EQ(planar->m_planeOffset, 1.5f);
  ASSERT_TRUE(planar->target);
  EXPECT_EQ(planar->target->name(), "ground");
  auto* mirror = placed->GetComponent<Mirror::MirrorRender>();
  // The references are tested before the mesh name is read, as a failed assertion leaves the test
  // at once.
  ASSERT_TRUE(mirror && mirror->mirrorMesh && mirror->mirrorMaterial);
  EXPECT_EQ(mirror->mirrorMesh->name(), "plane");

  // The wind record was there when the object was enabled; unset fields keep their defaults.
  auto* scene = placed->GetComponent<SceneSetting>();
  ASSERT_TRUE(scene && scene->wind);
  EXPECT_FLOAT_EQ(scene->wind->windStrength, 3);
  EXPECT_FLOAT_EQ(scene->wind->grassWaveFrequence, 1);
  const engine::Vector4 direction = engine::Shader::GetGlobalVector("_GlobalWindDirection");
  EXPECT_FLOAT_EQ(direction.w, 2);
  const engine::Vector4 grass = engine::Shader::GetGlobalVector("_WindGrassParams");
  // The expected values follow from windGrassScale {10, 40}: 1/10 - 1 = -0.9 and 1/40 - 1 =
  // -0.975. A small tolerance absorbs float rounding.
  EXPECT_NEAR(grass.z, -0.9f, 1e-5f);
  EXPECT_NEAR(grass.w, -0.975f, 1e-5f);

  // The light-map entry names the placed copy's renderer.
  auto* lit = placed->transform()->Find("ground")->gameObject()->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(lit);
  EXPECT_EQ(lit->lightmapIndex(), 6);
  // Exact comparison works here because 0.5 and 0 have exact float forms.
  EXPECT_TRUE(lit->lightmapScaleOffset() == (engine::Vector4{0.5f, 0.5f, 0, 0.5f}));

  auto* fallback = placed->transform()->Find("broken")->gameObject()->GetComponent<Mirror::PlanarReflection>();
  ASSERT_TRUE(fallback);
  EXPECT_FALSE(fallback->m_settings.m_Shadows);
  // The rejected m_Shadows value does not spoil the rest of the record: the clip offset still has
  // its default of 0.07.
  EXPECT_FLOAT_EQ(fallback->m_settings.m_ClipPlaneOffset, 0.07f);
  // The log was cleared in SetUp, so a warning found here was raised during this test. Its text is
  // not checked.
  EXPECT_FALSE(engine::Log::Messages(engine::LogType::Warning).empty());
  // Unloading comes last because the checks above still read the mesh and other objects that came
  // from the bundle.
  bundle->Unload(true);
}

}  // namespace
