// The effects' smaller pieces: the top-down view matrix, cloud cubes and bounds, the cloud
// settings' script binding and the registered fields.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "engine/lua/LuaState.h"
#include "engine/srp/RenderPipeline.h"
#include "pipeline/PipelineTypes.h"
#include "pipeline/Pipeline_lua.h"
#include "pipeline/effects/CloudCube.h"
#include "pipeline/effects/EffectTypes.h"
#include "pipeline/effects/MatrixUtils.h"

using engine::Vector3;
using engine::Vector4;
using namespace Lumeth::Rendering;

namespace {

// Checks the small effect parts one at a time: a view matrix, two cloud components, a script
// binding and the type registry. The cloud tests place a unit cube, run frames and then read the
// material's values instead of a frame record. The fixed time step and the static effect slots
// outlive a test, so both are reset before and after it.
class EffectPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    // A fixed step lets game time move by a known 0.02 s each frame, so the wind test does not
    // depend on how fast the machine runs.
    engine::Time::SetFixedFrameStep(0.02);
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    engine::Player::Reset();
    engine::Time::SetFixedFrameStep(0);
    engine::RenderPipeline::ResetForTests();
    ResetEffectSlotsForTests();
    engine::Log::Reset();
  }
  // A unit cube at `position` drawn with a material of `shader`.
  static engine::MeshRenderer* Cube(const Vector3& position, engine::Shader* shader) {
    auto* mesh = engine::Object::New<engine::Mesh>("cube");
    mesh->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    // The bounds give the cloud box its size: half a unit each way, so a cube at y 10 spans 9.5 to
    // 10.5.
    mesh->RecalculateBounds();
    auto* go = engine::GameObject::Create("cloud");
    go->transform()->setPosition(position);
    go->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    // Every cube gets a material of its own, so a value found on one cannot have come from
    // another.
    r->setSharedMaterial(engine::Object::New<engine::Material>(shader));
    return r;
  }
};

TEST_F(EffectPieces, TopDownViewPutsTheCastPointUnderTheCamera) {
  // The eye sits at (10, 50, 20), looks straight down and takes world +z as up. The point (11, 0,
  // 21) would land at (1, 1, -50): x and z offsets become view x and y, and the 50 units below the
  // eye become a negative depth.
  const engine::Matrix4x4 view = MatrixUtils::BuildWorldToCameraMatrixDirect({10, 50, 20}, {0, -1, 0}, {0, 0, 1});
  struct Case {
    Vector3 world;
    Vector3 viewPoint;
  };
  for (const Case& c : {Case{{10, 0, 20}, {0, 0, -50}}, Case{{11, 0, 20}, {1, 0, -50}}, Case{{10, 0, 21}, {0, 1, -50}},
                        Case{{10, 10, 20}, {0, 0, -40}}}) {
    const Vector3 got = view.MultiplyPoint(c.world);
    EXPECT_NEAR(got.x, c.viewPoint.x, 1e-5f);
    EXPECT_NEAR(got.y, c.viewPoint.y, 1e-5f);
    EXPECT_NEAR(got.z, c.viewPoint.z, 1e-5f);
  }
}

TEST_F(EffectPieces, CloudCubeWritesItsOwnMaterialOnlyForTheCubeShader) {
  // The component recognises its material by this shader name; the second cube uses another name
  // to show that it is then left alone.
  auto* cubeShader = engine::Object::New<engine::Shader>(CloudCube::ShaderName);
  auto* other = engine::Object::New<engine::Shader>("Other");
  engine::MeshRenderer* r = Cube({0, 10, 0}, cubeShader);
  engine::Material* shared = r->sharedMaterial();
  auto* cube = r->gameObject()->AddComponent<CloudCube>();
  cube->globalSpeed = 10;
  engine::MeshRenderer* plain = Cube({0, 0, 0}, other);
  auto* skipped = plain->gameObject()->AddComponent<CloudCube>();
  // Two frames are needed because wind is measured from an earlier time, which the first frame has
  // yet to supply.
  engine::Player::Frame();
  engine::Player::Frame();

  engine::Material* own = r->material();
  // The values go to the renderer's own material. Writing to the shared one would move the box of
  // every other renderer that uses it.
  ASSERT_NE(own, shared);
  EXPECT_EQ(own->GetVector("_MaxAABB"), (Vector4{0.5f, 10.5f, 0.5f, 0}));
  EXPECT_EQ(own->GetVector("_MinAABB"), (Vector4{-0.5f, 9.5f, -0.5f, 0}));
  EXPECT_NEAR(own->GetFloat("_DensityMultiplier"), 0.32f, 1e-6f);
  EXPECT_EQ(own->GetTexture("_CloudCurveTexture"), cube->customLutPresetMap.get());
  EXPECT_EQ(own->GetInt("_NumPrimarySteps"), 32);
  // A positive speed of 10 moves the wind towards negative x.
  EXPECT_LT(own->GetVector("_WindVector").x, 0);  // the second frame moved the wind
  EXPECT_FALSE(shared->properties().Has("_MaxAABB"));
  EXPECT_FALSE(plain->material()->properties().Has("_MaxAABB"));
  // For a foreign shader the lookup texture is not even built.
  EXPECT_FALSE(skipped->customLutPresetMap);
}

// Unlike CloudCube, this component writes to the shared material, and it goes by the shader's
// properties instead of its name.
TEST_F(EffectPieces, CloudBoundFollowsTheRendererWhereTheShaderHasTheBox) {
  auto* withBox = engine::Object::New<engine::Shader>("Boxed");
  withBox->AddProperty({"_MaxAABB", engine::ShaderPropertyType::Vector});
  withBox->AddProperty({"_MinAABB", engine::ShaderPropertyType::Vector});
  auto* without = engine::Object::New<engine::Shader>("Plain");
  engine::MeshRenderer* boxed = Cube({1, 2, 3}, withBox);
  boxed->gameObject()->AddComponent<CloudBound>();
  engine::MeshRenderer* plain = Cube({0, 0, 0}, without);
  plain->gameObject()->AddComponent<CloudBound>();
  engine::Player::Frame();
  EXPECT_EQ(boxed->sharedMaterial()->GetVector("_MaxAABB"), (Vector4{1.5f, 2.5f, 3.5f, 0}));
  // Moving the cube between frames shows that the box is written again later on: the minimum drops
  // from (0.5, 1.5, 2.5) to -0.5 on each axis.
  boxed->transform()->setPosition({0, 0, 0});
  engine::Player::Frame();
  EXPECT_EQ(boxed->sharedMaterial()->GetVector("_MinAABB"), (Vector4{-0.5f, -0.5f, -0.5f, 0}));
  EXPECT_FALSE(plain->sharedMaterial()->properties().Has("_MaxAABB"));
}

TEST_F(EffectPieces, ScriptsSetTheCloudDownsamplePower) {
  auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
  // The script looks the asset up as the current one, so it has to be installed before the script
  // runs.
  engine::RenderPipeline::Install(asset);
  engine::lua::LuaState state;
  OpenPipeline(state);
  // A failing assert inside the script makes DoString report failure, so the default of 0 is
  // checked here too.
  ASSERT_TRUE(state.DoString(R"(
    local a = engine.RenderPipelineAsset.current
    assert(a.cloudDownsamplePower == 0)
    a.cloudDownsamplePower = 2
  )"));
  EXPECT_EQ(asset->cloudDownsamplePower, 2);
}

TEST_F(EffectPieces, EffectTypesAreRegisteredWithTheirFields) {
  // Registration has to come first, as the lookups below read what it fills in.
  RegisterPipelineTypes();
  for (const auto& [type, field] : std::vector<std::pair<const char*, const char*>>{
           {"Ripple", "_FadeOutDuration"}, {"Ripple", "m_RippleVolume"}, {"PointLightPlus", "pointLightPosition"},
           {"PointLightPlus", "mapSize"}, {"CameraCastPointProxy", "layerMask"}, {"CloudCube", "densityMultiplier"},
           {"RenderPipelineAsset", "cloudDownsamplePower"}}) {
    // The message names the pair, since a bare null from inside the loop would not tell which
    // field is missing.
    EXPECT_NE(engine::TypeRegistry::FindField(type, field), nullptr) << type << "." << field;
  }
  EXPECT_NE(engine::TypeRegistry::Find("CloudBound"), nullptr);
  EXPECT_TRUE(engine::TypeRegistry::FindEnum("LayerNum"));
}

}  // namespace
