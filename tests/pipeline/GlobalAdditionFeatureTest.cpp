// The feature hub on the render-pipeline stand-in: which passes each camera runs, the shadow
// mode, and the lighting and fog globals it publishes (with their smoothing over time).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Quaternion.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/Volume.h"
#include "pipeline/FogManager.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/PlanarShadowVolume.h"
#include "tests/pipeline/PipelineTestState.h"

using engine::Color;
using engine::GlobalWrite;
using engine::Vector3;
using engine::Vector4;
using Lumeth::Rendering::GlobalAdditionFeature;
using Lumeth::Rendering::GlobalParamsVolume;
using Lumeth::Rendering::PlanarShadowVolume;

namespace {

// A monotonic clock and a wall clock that tests move independently.
class SplitClock final : public engine::Clock {
 public:
  // Monotonic seconds. Time stands still between frames unless a test adds to it, so each
  // smoothing step has an exactly known length.
  double now = 100.0;
  // Counted in ticks of 100 ns, so an hour is 3600 × 10,000,000 = 36,000,000,000, the amount the
  // smoothing test takes off.
  int64_t wall = 638000000000000000LL;
  double NowSeconds() const override { return now; }
  int64_t UtcTicks() const override { return wall; }
};

// The 22 globals the volume pass publishes.
const std::vector<std::string> kVolumeGlobals = {
    "_GlobalSceneColor", "_GlobalSceneIndirectColor", "_GlobalSceneIndirectSpecularColor", "_GlobalSceneCtrl",
    "_GlobalCharColor", "_GlobalCharCtrl", "_GlobalCharLightColor", "_GlobalCharLightDir", "_GlobalCharRoughness",
    "_GlobalShadowCtrl", "_GlobalFogStartColor", "_GlobalFogEndColor", "_GlobalFogDisCtrl", "_GlobalFogHeightCtrl",
    "_GlobalFogNoise", "_GlobalFogNoiseCtrl", "qmtx_GlobalMatCap", "qmtx_FogParams", "qmtx_HeightFogColorDensity",
    "qmtx_DepthFogColor", "qmtx_FogNoiseMap", "qmtx_FogNoiseParams"};

// Builds a one-box, one-camera scene with the feature installed and one volume whose profile holds
// both parameter sets. Tests change the overrides or the clock, run engine::Player::Frame(), then
// read the results back from engine::FrameRecord::Last(). The volume keeps the same profile
// object, so overrides made after SetUp take effect on the next frame.
class GlobalAddition : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears process-wide state first, so that whatever ran earlier in the process cannot leak
    // into this test.
    ResetAll();
    clock = std::make_shared<SplitClock>();
    engine::Time::SetClock(clock);
    auto* shader = engine::Object::New<engine::Shader>("Scene");
    // The order fixes the shader pass indices: PlanarShadow is index 1, which the stencil check
    // relies on to find its draw.
    for (const char* tag : {"AlphaClipPreZ", "PlanarShadow", "TransparentBack", "TransparentFront"})
      shader->AddPass({tag, {{"LightMode", tag}}});
    material = engine::Object::New<engine::Material>(shader);
    auto* mesh = engine::Object::New<engine::Mesh>("cube");
    mesh->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    auto* box = engine::GameObject::Create("box");
    box->transform()->setPosition({0, 0, 5});
    box->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
    box->AddComponent<engine::MeshRenderer>()->setSharedMaterial(material);
    auto* camObject = engine::GameObject::Create("main");
    camObject->setTag(engine::Camera::MainCameraTag);
    // A tilt on two axes makes every component of the forward vector non-zero, so a swapped or
    // dropped axis shows up in the light direction check.
    camObject->transform()->setRotation(engine::Quaternion::Euler(20, 30, 0));
    camera = camObject->AddComponent<engine::Camera>();

    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    data->rendererFeatures = {engine::Object::New<GlobalAdditionFeature>()};
    auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
    asset->rendererDataList = {data};
    engine::RenderPipeline::Install(asset);

    profile = engine::Object::New<engine::VolumeProfile>();
    params = profile->Add<GlobalParamsVolume>();
    params->globalParamsEnabled.Override(true);
    // The planar set has its own enable flag, separate from the one on params, so either set can
    // be switched off alone.
    planar = profile->Add<PlanarShadowVolume>();
    planar->globalParamsEnabled.Override(true);
    planar->usePlanarShadow.Override(true);
    auto* volume = engine::GameObject::Create("volume")->AddComponent<engine::Volume>();
    volume->profile = profile;
  }
  void TearDown() override {
    ResetAll();
    // The clock is global too; putting the system clock back keeps later tests off this fixture's
    // frozen one.
    engine::Time::SetClock(std::make_shared<engine::SystemClock>());
  }
  static void ResetAll() {
    engine::Player::Reset();
    morvane::test::ResetPipelineState();
    engine::RenderSettings::ResetForTests();
    engine::Log::Reset();
  }

  // Formats each pass as its event number and name, for example "250 AlphaClipPreZPass", so that
  // one vector comparison checks the set, the order and the events together.
  std::vector<std::string> Passes(const engine::Camera* c) const {
    std::vector<std::string> out;
    for (const auto* p : engine::FrameRecord::Last().PassesFor(c)) out.push_back(std::to_string(p->event) + " " + p->name);
    return out;
  }
  // The global writes of the name in the last frame, in order.
  static std::vector<const GlobalWrite*> Writes(const std::string& name) {
    // The pointers refer into the last frame's record, so use them before running another frame
    // and call this again afterwards.
    std::vector<const GlobalWrite*> out;
    for (const auto& g : engine::FrameRecord::Last().globals)
      if (g.name == name) out.push_back(&g);
    return out;
  }
  // Takes the final write, the one left standing at the end of the frame, and flattens a colour to
  // x, y, z, w. A name that was not written, or that holds another kind such as a texture, gives x
  // = -12345, which no expected vector here contains.
  static Vector4 LastVector(const std::string& name) {
    const auto w = Writes(name);
    if (w.empty()) return Vector4{-12345, 0, 0, 0};
    const auto& v = w.back()->value;
    if (std::holds_alternative<Vector4>(v)) return std::get<Vector4>(v);
    if (std::holds_alternative<Color>(v)) {
      const Color c = std::get<Color>(v);
      return Vector4{c.r, c.g, c.b, c.a};
    }
    return Vector4{-12345, 0, 0, 0};
  }
  // The tolerance is absolute. Near 10000 neighbouring floats are about 0.001 apart, so fog values
  // of that size must match exactly.
  static void ExpectNear(const Vector4& got, const Vector4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
    EXPECT_NEAR(got.w, want.w, 1e-4f);
  }

  std::shared_ptr<SplitClock> clock;
  // The fixture never deletes these raw pointers; SetUp fills them anew for each test.
  engine::Material* material = nullptr;
  engine::Camera* camera = nullptr;
  engine::VolumeProfile* profile = nullptr;
  GlobalParamsVolume* params = nullptr;
  PlanarShadowVolume* planar = nullptr;
};

TEST_F(GlobalAddition, PlanarModeRunsThePassesInOrderWithTheDefaultGlobals) {
  auto* fog = engine::GameObject::Create("fog")->AddComponent<FogManager>();
  fog->heightFogTop = 20;
  fog->heightFogBottom = 0;
  fog->start = 5;
  fog->end = 50;
  // Turned on beforehand so that finding it off after the frame proves the planar path disables
  // it.
  engine::Shader::EnableKeyword("_USE_CUSTOM_SHADOW");
  engine::Player::Frame();

  // Three passes share event 450, so this also pins their order relative to each other.
  EXPECT_EQ(Passes(camera), (std::vector<std::string>{"250 AlphaClipPreZPass", "450 PlanarShadowPass",
                                                      "450 TransparentBackPass", "450 TransparentFrontPass",
                                                      "1000 FinalPostProcessPass"}));
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("_USE_CUSTOM_SHADOW"));
  // The second component is the reciprocal of the first: 1 / 4 = 0.25.
  ExpectNear(LastVector("_ShadowDistanceSqr"), {4, 0.25f, 0, 0});
  ExpectNear(LastVector("_GlobalFogDisCtrl"), {-1.0f / 300, 1, -1.0f / 150, 2});
  ExpectNear(LastVector("_GlobalSceneColor"), {0, 0, 0, 0});
  ExpectNear(LastVector("_GlobalSceneCtrl"), {0, 0, 0, 0});
  ExpectNear(LastVector("_GlobalCharLightColor"), {-1, -1, -1, 0});
  // LastVector treats colours and vectors alike, so the kind that was published needs its own
  // check.
  EXPECT_EQ(Writes("_GlobalCharLightColor").back()->valueKind(), engine::ShaderValueKind::Color);
  EXPECT_EQ(Writes("_GlobalSceneCtrl").back()->valueKind(), engine::ShaderValueKind::Vector);
  const Vector4 heights = LastVector("_GlobalFogHeightCtrl");
  EXPECT_NEAR(heights.x, -1, 1e-5f);
  // Floats near 999 are about 0.00006 apart, so this component gets a wider tolerance than
  // ExpectNear allows.
  EXPECT_NEAR(heights.y, -999, 1e-3f);

  const Vector3 f = camera->transform()->forward();
  // This is 1 / sqrt(3), the component of a unit vector along (1, 1, 1). The expected direction is
  // the reversed camera forward minus that vector, and the sum is not normalised again.
  const float k = 0.57735f;
  ExpectNear(LastVector("_GlobalCharLightDir"), {-f.x - k, -f.y - k, -f.z - k, 0});

  // The behaviour writes during the updates; the volume's later per-camera write wins.
  const auto fogWrites = Writes("qmtx_FogParams");
  // Stops the test before front() and back() are read, and makes sure they are two different
  // writes.
  ASSERT_GE(fogWrites.size(), 2u);
  EXPECT_FALSE(fogWrites.front()->camera);
  EXPECT_EQ(fogWrites.back()->camera.get(), camera);
  ExpectNear(LastVector("qmtx_FogParams"), {1, -10000, 1, 10000});

  // The planar shadow draw carries its once-per-pixel stencil override.
  bool sawShadow = false;
  for (const auto* d : engine::FrameRecord::Last().DrawsFor(camera)) {
    // The event alone is not enough, since the transparent passes also run at 450; shader pass 1
    // singles out PlanarShadow.
    if (d->passEvent != 450 || d->shaderPass != 1) continue;
    sawShadow = true;
    ASSERT_TRUE(d->stencilOverride);
    // Only the top stencil bit takes part. On a pixel with that bit clear, 0 differs from 128, so
    // the first fragment passes and Replace sets the bit; a second fragment then compares 128 with
    // 128 and is rejected. The masks leave the other seven bits alone.
    EXPECT_EQ(d->stencil.compareFunction, engine::CompareFunction::NotEqual);
    EXPECT_EQ(d->stencil.readMask, 128);
    EXPECT_EQ(d->stencil.writeMask, 128);
    EXPECT_EQ(d->stencil.passOperation, engine::StencilOp::Replace);
    EXPECT_EQ(d->stencilReference, 128);
  }
  // Without this, a frame with no matching draw would skip every check in the loop and still pass.
  EXPECT_TRUE(sawShadow);
  // The ambient light follows the volume's three colours.
  EXPECT_EQ(engine::RenderSettings::ambientMode, engine::AmbientMode::Trilight);
}

TEST_F(GlobalAddition, VolumesAndSwitchesChooseWhatEachFrameHolds) {
  // One frame's switches and what it must show. volumeGlobals covers all the names in
  // kVolumeGlobals as well as the trilight ambient mode, which come and go together.
  struct Row {
    const char* name;
    bool planarOn;
    bool globalOn;
    bool removeAll;
    std::vector<std::string> passes;
    bool shadowDistance;
    bool volumeGlobals;
  };
  // Turning planar shadows off swaps PlanarShadowPass for the main light caster at event 50.
  // Turning the global parameters off leaves the pass list alone, and removing all passes still
  // leaves the globals published.
  const std::vector<Row> rows = {
      {"planar off", false, true, false,
       {"50 MainLightShadowCasterPass", "250 AlphaClipPreZPass", "450 TransparentBackPass", "450 TransparentFrontPass",
        "1000 FinalPostProcessPass"},
       false, true},
      {"global off", true, false, false,
       {"250 AlphaClipPreZPass", "450 PlanarShadowPass", "450 TransparentBackPass", "450 TransparentFrontPass",
        "1000 FinalPostProcessPass"},
       true, false},
      {"remove all", true, true, true, {"1000 FinalPostProcessPass"}, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one fixture, so each sets all three switches rather than relying on what the
    // previous row left.
    planar->usePlanarShadow.Override(row.planarOn);
    params->globalParamsEnabled.Override(row.globalOn);
    engine::ScriptableRenderer::removeAllPasses = row.removeAll;
    // The ambient mode is static; without a reset, trilight from the first row could carry into
    // "global off", which expects it absent.
    engine::RenderSettings::ResetForTests();
    engine::Player::Frame();
    EXPECT_EQ(Passes(camera), row.passes);
    EXPECT_EQ(!Writes("_ShadowDistanceSqr").empty(), row.shadowDistance);
    for (const auto& name : kVolumeGlobals) EXPECT_EQ(!Writes(name).empty(), row.volumeGlobals) << name;
    EXPECT_EQ(engine::RenderSettings::ambientMode == engine::AmbientMode::Trilight, row.volumeGlobals);
  }
}

// Each band gets equal limits, so a plain division by its width would be a division by zero and
// give infinity or NaN.
TEST_F(GlobalAddition, EmptyFogBandsAndWeakNoisePublishSafeValues) {
  auto* noise = engine::Object::New<engine::Texture2D>(4, 4);
  params->globalFogDistance.Override(Vector3{100, 100, 100});
  params->globalFogHeightEnabled.Override(true);
  params->globalFogHeight.Override(engine::Vector2{5, 5});
  params->heightFogTop.Override(3);
  params->heightFogBottom.Override(3);
  params->start.Override(7);
  params->end.Override(7);
  params->globalFogNoiseEnabled.Override(true);
  params->globalFogNoise.Override(noise);
  // The noise is enabled and has a texture, so only the low intensity can suppress it. The
  // threshold lies somewhere between this value and the 0.5 used below.
  params->globalFogNoiseIntensity.Override(0.01f);
  engine::Player::Frame();
  for (const char* name : {"_GlobalFogDisCtrl", "_GlobalFogHeightCtrl", "qmtx_FogParams"}) {
    const Vector4 v = LastVector(name);
    for (float c : {v.x, v.y, v.z, v.w}) EXPECT_TRUE(std::isfinite(c)) << name;
  }
  const auto noiseWrites = Writes("_GlobalFogNoise");
  ASSERT_FALSE(noiseWrites.empty());
  // The global is still written, with an empty texture, so one bound earlier does not stay in use.
  EXPECT_FALSE(std::get<engine::TextureValue>(noiseWrites.back()->value).texture);
  EXPECT_EQ(LastVector("_GlobalFogNoiseCtrl").x, 0.0f);

  // Above the threshold the texture and the intensity are published.
  params->globalFogNoiseIntensity.Override(0.5f);
  engine::Player::Frame();
  EXPECT_EQ(std::get<engine::TextureValue>(Writes("_GlobalFogNoise").back()->value).texture.get(), noise);
  EXPECT_FLOAT_EQ(LastVector("_GlobalFogNoiseCtrl").x, 0.5f);
}

TEST_F(GlobalAddition, ChangedValuesAreApproachedOverTheSmoothingTime) {
  params->globalParamsGradual.Override(1);
  engine::Player::Frame();  // first evaluation: the settings at once
  ExpectNear(LastVector("_GlobalSceneColor"), {0, 0, 0, 0});

  // The published red is the setting minus one, so this change moves the target from 0 to 1.
  params->globalSceneColor.Override(Color{2, 1, 1, 1});
  // No time has passed when the change is first seen, so the old value is still published and the
  // approach starts from here.
  engine::Player::Frame();
  EXPECT_NEAR(LastVector("_GlobalSceneColor").x, 0, 1e-5f);
  // A wall clock set back an hour changes nothing: the smoothing runs on the monotonic clock.
  clock->wall -= 36000000000LL;
  clock->now += 2.5;
  engine::Player::Frame();
  // A quarter of the way after 2.5 seconds and all of it after 10 fits a straight-line approach
  // over ten seconds: 2.5 / 10 × 1 = 0.25.
  EXPECT_NEAR(LastVector("_GlobalSceneColor").x, 0.25f, 1e-4f);
  clock->now += 7.5;
  engine::Player::Frame();
  EXPECT_NEAR(LastVector("_GlobalSceneColor").x, 1, 1e-5f);

  // Switched off, changed, switched on: the first evaluation jumps.
  params->globalParamsEnabled.Override(false);
  // The frame in between lets the disabled state be seen; switching off and on again without it
  // would look like no change.
  engine::Player::Frame();
  params->globalSceneColor.Override(Color{3, 1, 1, 1});
  params->globalParamsEnabled.Override(true);
  clock->now += 0.1;
  engine::Player::Frame();
  // The target is 3 - 1 = 2. Smoothing from 1 over ten seconds would have reached only about 1.01
  // after 0.1 seconds.
  EXPECT_NEAR(LastVector("_GlobalSceneColor").x, 2, 1e-5f);
}

TEST_F(GlobalAddition, FogManagerKeepsItsBandsNonEmpty) {
  auto* fog = engine::GameObject::Create("fog")->AddComponent<FogManager>();
  fog->heightFogTop = 5;
  fog->heightFogBottom = 8;
  fog->start = 9;
  fog->end = 9;
  // With the volume's parameters off, the last write of qmtx_FogParams comes from the FogManager.
  params->globalParamsEnabled.Override(false);
  engine::Player::Frame();
  // The lower limit is pulled to 0.001 below the upper one and stored back in the component: 5 -
  // 0.001 = 4.999, and likewise 9 - 0.001 = 8.999 for start. The upper limits are the reference.
  EXPECT_FLOAT_EQ(fog->heightFogBottom, 4.999f);
  EXPECT_FLOAT_EQ(fog->start, 8.999f);
  const Vector4 v = LastVector("qmtx_FogParams");
  for (float c : {v.x, v.y, v.z, v.w}) EXPECT_TRUE(std::isfinite(c));
  // Disabled fog still writes the global, with the same vector the volume publishes by default in
  // the planar test, so the earlier bands do not linger.
  fog->enableFog = false;
  engine::Player::Frame();
  ExpectNear(LastVector("qmtx_FogParams"), {1, -10000, 1, 10000});
}

}  // namespace
