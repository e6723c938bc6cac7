// The custom character shadow map in the hub's scene: what the caster pass records for each
// camera, the shadow mode it leaves, the map it keeps, the behaviours beside it and the per-layer
// culling distances.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaState.h"
#include "engine/physics/LayerMask.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/Volume.h"
#include "pipeline/BakedShadowmap.h"
#include "pipeline/CameraCullingDistance.h"
#include "pipeline/CustomShadow.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/PipelineTypes.h"
#include "pipeline/Pipeline_lua.h"
#include "pipeline/PlanarShadowVolume.h"
#include "pipeline/ShadowBoundUtils.h"
#include "pipeline/ShadowCasterPass.h"
#include "pipeline/ShadowUnitMono.h"
#include "pipeline/ShadowVolume.h"
#include "tools/content/BundleWriter.h"
#include "world/bigworld/QuadTreeWorld.h"
#include "tests/pipeline/PipelineTestState.h"

using engine::CommandKind;
using engine::GlobalWrite;
using engine::GlobalWriteKind;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;
using Lumeth::Rendering::BakedShadowmap;
using Lumeth::Rendering::CustomShadow;
using Lumeth::Rendering::GlobalAdditionFeature;
using Lumeth::Rendering::GlobalParamsVolume;
using Lumeth::Rendering::PlanarShadowVolume;
using Lumeth::Rendering::ShadowCasterPass;
using Lumeth::Rendering::ShadowUnitMono;
using Lumeth::Rendering::ShadowVolume;

namespace {

// The number is free to choose; SetUp gives this layer the name "SkyBox", and the name is what
// sets it apart.
constexpr int kSkyLayer = 9;
constexpr const char* kKeyword = "_USE_CUSTOM_SHADOW";
// A quad-tree layer nothing configured keeps its first value.
constexpr float kUntouched = 0.0f;

// One small scene for the whole file: a character with a shadow unit, a plain box, a main camera,
// the hub feature that owns the caster pass, a volume for each switch and the culling behaviour. A
// test changes one thing, runs Player::Frame and reads what FrameRecord kept of that frame.
class CustomShadowScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing first lets a test call SetUp again inside a loop and start each row from a fresh
    // scene.
    ResetAll();
    engine::LayerMask::SetLayerName(kSkyLayer, "SkyBox");
    engine::Application::SetQualityLevel(1);
    // Culling distances are scaled by this bias, so an entry of 200 becomes 300 in the checks.
    engine::QualitySettings::lodBias = 1.5f;

    auto* sceneShader = engine::Object::New<engine::Shader>("Scene");
    // None of these passes is a CustomShadowCaster, and the box stands under no unit, so it must
    // not show up in the character's map.
    for (const char* tag : {"AlphaClipPreZ", "PlanarShadow", "TransparentBack", "TransparentFront"})
      sceneShader->AddPass({tag, {{"LightMode", tag}}});
    sceneMaterial = engine::Object::New<engine::Material>(sceneShader);
    cube = engine::Object::New<engine::Mesh>("cube");
    // Two opposite corners are enough to give the mesh bounds of size 1 on each axis.
    cube->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    box = Box("box", {0, 0, 5}, 0);

    // The name counts: a material whose shader is called "qmtx/Scene" is not taken as a caster, as
    // one of the rows further down shows.
    roleShader = engine::Object::New<engine::Shader>("qmtx/Role");
    roleShader->AddPass({"Forward", {{"LightMode", engine::RenderPipelineAsset::ForwardLitTag}}});
    // The second pass added, so the shadow draw is expected with shaderPass 1.
    roleShader->AddPass({"Shadow", {{"LightMode", "CustomShadowCaster"}}});
    roleMaterial = engine::Object::New<engine::Material>(roleShader);
    hero = engine::GameObject::Create("hero");
    hero->transform()->setPosition({1, 0, 6});
    body = engine::GameObject::Create("body");
    body->transform()->SetParent(hero->transform(), false);
    body->transform()->setLocalScale({1, 2, 1});
    body->AddComponent<engine::MeshFilter>()->setSharedMesh(cube);
    bodyRenderer = body->AddComponent<engine::MeshRenderer>();
    bodyRenderer->setSharedMaterial(roleMaterial);
    // Added last, because the unit collects its renderers when it is enabled; placed earlier it
    // would miss the body or find it without a material.
    unit = hero->AddComponent<ShadowUnitMono>();

    auto* camObject = engine::GameObject::Create("main");
    camObject->setTag(engine::Camera::MainCameraTag);
    // The shadow light follows the camera's direction. A tilted view exercises the general fit,
    // and tests with hand-computed numbers turn it back to identity.
    camObject->transform()->setRotation(engine::Quaternion::Euler(20, 30, 0));
    camera = camObject->AddComponent<engine::Camera>();

    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    hub = engine::Object::New<GlobalAdditionFeature>();
    data->rendererFeatures = {hub};
    auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
    asset->rendererDataList = {data};
    engine::RenderPipeline::Install(asset);

    profile = engine::Object::New<engine::VolumeProfile>();
    params = profile->Add<GlobalParamsVolume>();
    params->globalParamsEnabled.Override(true);
    auto* planar = profile->Add<PlanarShadowVolume>();
    planar->globalParamsEnabled.Override(true);
    planar->usePlanarShadow.Override(true);
    shadow = profile->Add<ShadowVolume>();
    shadow->globalParamsEnabled.Override(true);
    engine::GameObject::Create("volume")->AddComponent<engine::Volume>()->profile = profile;

    auto* cullObject = engine::GameObject::Create("culling");
    // Inactive until the lists are filled, since the behaviour applies them when it is enabled.
    cullObject->SetActive(false);
    culling = cullObject->AddComponent<CameraCullingDistance>();
    culling->layerMasks = {1 << 8, 1 << kSkyLayer};
    culling->distances = {200, 200};
    cullObject->SetActive(true);
  }
  void TearDown() override { ResetAll(); }
  // The unit registries, the quad-tree distances and the engine settings are static and would leak
  // into the next test. The log is emptied last, so that it also drops what the other resets
  // write.
  static void ResetAll() {
    engine::Player::Reset();
    morvane::test::ResetPipelineState();
    engine::RenderSettings::ResetForTests();
    engine::SystemInfo::Reset();
    engine::QualitySettings::ResetForTests();
    engine::Application::SetQualityLevel(1);
    engine::LayerMask::Reset();
    ShadowCasterPass::ResetForTests();
    CustomShadow::ResetForTests();
    ZRender::QuadTreeWorld::ResetStaticsForTests();
    engine::Log::Reset();
  }

  engine::GameObject* Box(const std::string& name, const Vector3& at, int layer) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->setPosition(at);
    go->setLayer(layer);
    go->AddComponent<engine::MeshFilter>()->setSharedMesh(cube);
    go->AddComponent<engine::MeshRenderer>()->setSharedMaterial(sceneMaterial);
    return go;
  }
  // Dereferences the pass without a check, so it is for use after a frame has run.
  ShadowCasterPass& Pass() const { return *hub->m_ShadowCasterPass; }
  // Gives "event name" strings in the recorded order, such as "50 ShadowCasterPass", so one
  // comparison covers the set of passes, their events and their sequence.
  std::vector<std::string> Passes(const engine::Camera* c) const {
    std::vector<std::string> out;
    for (const auto* p : engine::FrameRecord::Last().PassesFor(c)) out.push_back(std::to_string(p->event) + " " + p->name);
    return out;
  }
  // Without a camera it returns the writes of the whole frame, including those made outside camera
  // rendering. The pointers refer to the last frame's record, so they must be read before another
  // frame runs.
  static std::vector<const GlobalWrite*> Writes(const std::string& name, const engine::Camera* c = nullptr) {
    std::vector<const GlobalWrite*> out;
    for (const auto& g : engine::FrameRecord::Last().globals)
      if (g.name == name && (!c || g.camera.get() == c)) out.push_back(&g);
    return out;
  }
  // std::get throws when the write holds another type, so a wrong type fails the test and is not
  // misread.
  static Vector4 VectorOf(const GlobalWrite* w) { return std::get<Vector4>(w->value); }
  static Matrix4x4 MatrixOf(const GlobalWrite* w) { return std::get<Matrix4x4>(w->value); }
  static void ExpectNear(const Vector4& got, const Vector4& want, float tolerance = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
  }
  static void ExpectSameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << "element " << i;
  }
  // Draws that reached the camera at the pass event.
  static std::vector<const engine::DrawRecord*> DrawsAt(const engine::Camera* c, int event) {
    std::vector<const engine::DrawRecord*> out;
    for (const auto* d : engine::FrameRecord::Last().DrawsFor(c))
      if (d->source == engine::DrawSource::PassEvent && d->passEvent == event) out.push_back(d);
    return out;
  }
  static std::vector<const engine::CommandRecord*> CommandsAt(const engine::Camera* c, int event) {
    std::vector<const engine::CommandRecord*> out;
    for (const auto* r : engine::FrameRecord::Last().CommandsFor(c))
      if (r->passEvent == event) out.push_back(r);
    return out;
  }
  // The keyword's state at a point of the frame: its last switch before `order`.
  static bool KeywordOnAt(int order) {
    // Off is the answer when no switch came before `order`.
    bool on = false;
    // A later match overwrites an earlier one, so this relies on the record listing its writes in
    // the order they were made.
    for (const auto& g : engine::FrameRecord::Last().globals)
      if (g.name == kKeyword && g.order < order) on = g.kind == GlobalWriteKind::KeywordOn;
    return on;
  }
  // What the empty path leaves: the size placeholder, the main-light shadows and no caster draw.
  void ExpectEmptyPath() {
    const auto sizes = Writes("qmtx_CustomShadowmapSize", camera);
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_EQ(sizes.size(), 1u);
    // The first three values are what a map of size 1 gives as s, 1/s and 0.5/s. The last one is
    // 2, where a drawn map has 0, so the two cases can be told apart.
    ExpectNear(VectorOf(sizes[0]), {1, 1, 0.5f, 2});
    EXPECT_TRUE(Writes("_CustomShadowmap", camera).empty());
    EXPECT_TRUE(Writes("qmtx_LightViewProjectionMatrix", camera).empty());
    EXPECT_TRUE(DrawsAt(camera, 50).empty());
    const auto passes = Passes(camera);
    // The pass still runs and still comes first; it just has nothing to draw.
    EXPECT_EQ(passes.front(), "50 ShadowCasterPass");
    // Without a character map the ordinary main-light caster pass takes its turn. It is missing
    // from the pass list of a frame that does draw the map.
    EXPECT_NE(std::find(passes.begin(), passes.end(), "50 MainLightShadowCasterPass"), passes.end());
    EXPECT_FALSE(engine::Shader::IsKeywordEnabled(kKeyword));
  }

  // SetUp fills all of these anew, so a pointer copied before a second SetUp belongs to the
  // earlier scene.
  engine::Material* sceneMaterial = nullptr;
  engine::Mesh* cube = nullptr;
  engine::GameObject* box = nullptr;
  engine::Shader* roleShader = nullptr;
  engine::Material* roleMaterial = nullptr;
  engine::GameObject* hero = nullptr;
  engine::GameObject* body = nullptr;
  engine::MeshRenderer* bodyRenderer = nullptr;
  ShadowUnitMono* unit = nullptr;
  engine::Camera* camera = nullptr;
  GlobalAdditionFeature* hub = nullptr;
  engine::VolumeProfile* profile = nullptr;
  GlobalParamsVolume* params = nullptr;
  ShadowVolume* shadow = nullptr;
  CameraCullingDistance* culling = nullptr;
};

TEST_F(CustomShadowScene, OneFrameDrawsTheCharacterIntoItsMapAndPublishesIt) {
  engine::Player::Frame();

  // The exact list also proves an absence: MainLightShadowCasterPass must not run once the
  // character has its own map.
  EXPECT_EQ(Passes(camera), (std::vector<std::string>{"50 ShadowCasterPass", "250 AlphaClipPreZPass",
                                                      "450 TransparentBackPass", "450 TransparentFrontPass",
                                                      "1000 FinalPostProcessPass"}));
  EXPECT_TRUE(Writes("_ShadowDistanceSqr").empty());
  const auto& fit = Pass().s_ShadowSettings;
  EXPECT_EQ(fit.shadowMapSize, 512);

  // Target, clear, bias and viewport before the draw; bias back and scissor off after it.
  const auto commands = CommandsAt(camera, 50);
  // The exact count matters, because the checks here and in the map size test pick commands by
  // index.
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[0]->command.kind, CommandKind::SetRenderTarget);
  EXPECT_EQ(commands[0]->command.targetName, "_CustomShadowmap");
  EXPECT_EQ(commands[1]->command.kind, CommandKind::ClearRenderTarget);
  EXPECT_TRUE(commands[1]->command.clearDepth && commands[1]->command.clearColor && commands[1]->command.clearStencil);
  EXPECT_EQ(commands[1]->command.backgroundColor, (engine::Color{0, 0, 0, 1}));
  EXPECT_EQ(commands[2]->command.kind, CommandKind::SetGlobalDepthBias);
  EXPECT_FLOAT_EQ(commands[2]->command.depthBias, 1.0f);
  EXPECT_FLOAT_EQ(commands[2]->command.slopeBias, 3.5f);
  EXPECT_EQ(commands[3]->command.kind, CommandKind::SetViewport);
  EXPECT_EQ(commands[3]->command.viewport, (engine::Rect{0, 0, 512, 512}));
  EXPECT_EQ(commands[4]->command.kind, CommandKind::SetGlobalDepthBias);
  EXPECT_FLOAT_EQ(commands[4]->command.depthBias, 0.0f);
  EXPECT_FLOAT_EQ(commands[4]->command.slopeBias, 0.0f);
  EXPECT_EQ(commands[5]->command.kind, CommandKind::DisableScissorRect);

  // The light's matrices, then the character's caster pass into the map, then the camera's back.
  const auto views = Writes("_MatrixV", camera);
  const auto projections = Writes("_MatrixP", camera);
  const auto viewProjections = Writes("_MatrixVP", camera);
  // Two writes of each matrix: index 0 holds the light's, index 1 the camera's put back. A single
  // one would leave the camera drawing its scene from the light's view.
  ASSERT_EQ(views.size(), 2u);
  ASSERT_EQ(projections.size(), 2u);
  ASSERT_EQ(viewProjections.size(), 2u);
  ExpectSameMatrix(MatrixOf(views[0]), fit.V_Matrix);
  ExpectSameMatrix(MatrixOf(projections[0]), fit.GPUProjectionMatrix);
  ExpectSameMatrix(MatrixOf(viewProjections[0]), fit.VP_Matrix);
  const auto draws = DrawsAt(camera, 50);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->renderer.get(), bodyRenderer);
  EXPECT_EQ(draws[0]->shaderPass, 1);
  EXPECT_EQ(draws[0]->target, "_CustomShadowmap");
  // Commands, draws and global writes share one order count within the frame, which is what lets
  // them be compared with each other.
  EXPECT_GT(draws[0]->order, commands[3]->order);
  EXPECT_GT(draws[0]->order, viewProjections[0]->order);
  const auto lightVP = Writes("qmtx_LightViewProjectionMatrix", camera);
  ASSERT_EQ(lightVP.size(), 1u);
  // The matrix for sampling the map is published after the map has been drawn.
  EXPECT_GT(lightVP[0]->order, draws[0]->order);
  ExpectSameMatrix(MatrixOf(lightVP[0]), fit.shadowMatrix);
  const auto sizes = Writes("qmtx_CustomShadowmapSize", camera);
  ASSERT_EQ(sizes.size(), 1u);
  // 1/512 is one texel and 0.5/512 half a texel, in texture coordinates.
  ExpectNear(VectorOf(sizes[0]), {512, 0.001953125f, 0.0009765625f, 0});
  ExpectSameMatrix(MatrixOf(views[1]), camera->worldToCameraMatrix());
  ExpectSameMatrix(MatrixOf(projections[1]), camera->projectionMatrix());
  EXPECT_GT(views[1]->order, draws[0]->order);

  const auto maps = Writes("_CustomShadowmap", camera);
  ASSERT_EQ(maps.size(), 1u);
  // The record keeps the base texture type; the cast gives null if something other than a render
  // texture was published.
  auto* map = dynamic_cast<engine::RenderTexture*>(std::get<engine::TextureValue>(maps[0]->value).texture.get());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->name(), "_CustomShadowmap");
  EXPECT_EQ(map->width(), 512);
  EXPECT_EQ(map->height(), 512);
  EXPECT_EQ(map->depth(), 16);
  EXPECT_TRUE(map->isShadowMap());
  // A map with depth alone is what the compare sampling below works on.
  EXPECT_FALSE(map->descriptor().hasColor);
  EXPECT_EQ(map->descriptor().shadowSamplingMode, engine::ShadowSamplingMode::CompareDepths);
  EXPECT_EQ(map->filterMode(), engine::FilterMode::Bilinear);
  EXPECT_EQ(map->wrapMode(), engine::TextureWrapMode::Clamp);

  // The keyword is on wherever the camera draws.
  ASSERT_FALSE(engine::FrameRecord::Last().DrawsFor(camera).empty());
  for (const auto* d : engine::FrameRecord::Last().DrawsFor(camera)) EXPECT_TRUE(KeywordOnAt(d->order)) << d->order;

  // Per-layer culling: the camera's distances and the quad-tree world's.
  EXPECT_FLOAT_EQ(camera->layerCullDistances()[8], 300);
  // Layer 8 shows the plain rule, 200 × 1.5 = 300. The SkyBox layer has an entry of 200 too, yet
  // the camera gets 5000 for it while the quad-tree world gets 300. Layer 3 has no entry: 10000
  // for the camera, untouched in the quad tree.
  EXPECT_FLOAT_EQ(camera->layerCullDistances()[kSkyLayer], 5000);
  EXPECT_FLOAT_EQ(camera->layerCullDistances()[3], 10000);
  EXPECT_FLOAT_EQ(ZRender::QuadTreeWorld::GetMaxDistanceG(8), 300);
  EXPECT_FLOAT_EQ(ZRender::QuadTreeWorld::GetMaxDistanceG(kSkyLayer), 300);
  EXPECT_FLOAT_EQ(ZRender::QuadTreeWorld::GetMaxDistanceG(3), kUntouched);
  EXPECT_EQ(CameraCullingDistance::Instance.get(), culling);
}

TEST_F(CustomShadowScene, LayerCullDistancesDecideWhatTheCameraDraws) {
  // The boxes stand up to 350 away, so a far plane at 900 makes sure that the layer distance, and
  // not the frustum, removes one of them.
  camera->setFarClipPlane(900);
  const Vector3 f = camera->transform()->forward();
  auto* nearBox = Box("near", f * 250.0f, 8);
  auto* farBox = Box("far", f * 350.0f, 8);
  // Same place as the far box on a layer without an entry, so the layer is the one difference
  // between them.
  auto* farOther = Box("far other layer", f * 350.0f, 3);
  engine::Player::Frame();
  auto drawn = [&](engine::GameObject* go) {
    for (const auto* d : engine::FrameRecord::Last().DrawsFor(camera))
      if (d->renderer.get() == go->GetComponent<engine::MeshRenderer>()) return true;
    return false;
  };
  EXPECT_TRUE(drawn(nearBox));
  EXPECT_FALSE(drawn(farBox));
  EXPECT_TRUE(drawn(farOther));
}

TEST_F(CustomShadowScene, TheShadowMatrixMapsTheCasterIntoTheMap) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed depth" : "ordinary depth");
    engine::SystemInfo::State().usesReversedZBuffer = reversed;
    engine::Player::Frame();
    const auto& fit = Pass().s_ShadowSettings;
    const engine::Bounds b = bodyRenderer->bounds();
    // The limits start at the opposite ends of the 0 to 1 range, so the first corner replaces
    // them.
    float lo[3] = {1, 1, 1};
    float hi[3] = {0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
      // Each bit of the index picks the sign of one axis: corner 5, binary 101, is +x, -y, +z.
      const Vector3 e{(corner & 1) ? b.extents.x : -b.extents.x, (corner & 2) ? b.extents.y : -b.extents.y,
                      (corner & 4) ? b.extents.z : -b.extents.z};
      const Vector3 p = b.center + e;
      // The sampling matrix must give 0 to 1 on all three axes under both depth conventions,
      // unlike VP_Matrix, whose depth range depends on the device.
      const Vector4 t = fit.shadowMatrix * Vector4{p.x, p.y, p.z, 1};
      const float uvw[3] = {t.x / t.w, t.y / t.w, t.z / t.w};
      for (int i = 0; i < 3; ++i) {
        EXPECT_GE(uvw[i], -1e-4f);
        EXPECT_LE(uvw[i], 1 + 1e-4f);
        lo[i] = std::min(lo[i], uvw[i]);
        hi[i] = std::max(hi[i], uvw[i]);
      }
      // The device's depth of the same point: [0, 1] with a reversed buffer, else [-1, 1].
      const Vector4 clip = fit.VP_Matrix * Vector4{p.x, p.y, p.z, 1};
      EXPECT_GE(clip.z / clip.w, reversed ? -1e-4f : -1 - 1e-4f);
      EXPECT_LE(clip.z / clip.w, 1 + 1e-4f);
    }
    // The fit is tight: the depth range and the wider side span the whole map.
    EXPECT_NEAR(lo[2], 0, 1e-3f);
    EXPECT_NEAR(hi[2], 1, 1e-3f);
    // The map is square, so a caster that is not leaves room beside its narrower side; hence the
    // larger of the two spans is tested.
    EXPECT_NEAR(std::max(hi[0] - lo[0], hi[1] - lo[1]), 1, 1e-3f);
  }
}

TEST_F(CustomShadowScene, WithoutCastersOnlyTheEmptyMapIsDeclared) {
  struct Row {
    const char* name;
    std::function<void()> setup;
  };
  // The lambdas capture by reference and reach the members through the fixture, so they act on the
  // scene that the latest SetUp made.
  const std::vector<Row> rows = {
      {"no enabled unit", [&] { unit->setEnabled(false); }},
      {"other shader family",
       [&] {
         roleMaterial->setShader(engine::Object::New<engine::Shader>("qmtx/Scene"));
         // Switching the unit off and on makes it read its renderers again, now with the other
         // shader.
         unit->setEnabled(false);
         unit->setEnabled(true);
       }},
      {"renderers disabled", [&] { bodyRenderer->setEnabled(false); }},
      {"renderer without size",
       [&] { body->GetComponent<engine::MeshFilter>()->setSharedMesh(nullptr); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row breaks one thing, so it needs an intact scene to start from.
    SetUp();
    row.setup();
    engine::Player::Frame();
    ExpectEmptyPath();
  }
}

TEST_F(CustomShadowScene, TheMapSizeFollowsTheQualityLevel) {
  struct Row {
    int level;
    int size;
  };
  // The size doubles from 256 with each level and stops at 1024. The same scene is used
  // throughout, so the pass also has to replace its map when the level changes between frames.
  for (const Row& row : std::vector<Row>{{0, 256}, {1, 512}, {2, 1024}, {3, 1024}}) {
    SCOPED_TRACE(row.level);
    engine::Application::SetQualityLevel(row.level);
    engine::Player::Frame();
    const auto sizes = Writes("qmtx_CustomShadowmapSize", camera);
    ASSERT_EQ(sizes.size(), 1u);
    const float s = static_cast<float>(row.size);
    ExpectNear(VectorOf(sizes[0]), {s, 1 / s, 0.5f / s, 0});
    ASSERT_TRUE(Pass().shadowMap);
    EXPECT_EQ(Pass().shadowMap.rt()->width(), row.size);
    // Index 3 is the viewport command of the fixed sequence checked in the first test; it must
    // cover the new map completely.
    EXPECT_EQ(CommandsAt(camera, 50)[3]->command.viewport, (engine::Rect{0, 0, s, s}));
  }
}

TEST_F(CustomShadowScene, TheMapSamplingFollowsTheDevice) {
  struct Row {
    const char* name;
    engine::GraphicsDeviceType device;
    bool shadowmapFormat;
    bool metalPointShadows;
    engine::ShadowSamplingMode sampling;
    engine::FilterMode filter;
  };
  using engine::FilterMode;
  using engine::GraphicsDeviceType;
  using engine::ShadowSamplingMode;
  // Depth comparison needs the shadow-map format and is also off on OpenGL ES 2. Point filtering
  // needs Metal and the setting together, and the last row shows that the setting alone changes
  // nothing.
  const std::vector<Row> rows = {
      {"vulkan", GraphicsDeviceType::Vulkan, true, false, ShadowSamplingMode::CompareDepths, FilterMode::Bilinear},
      {"opengl es 2", GraphicsDeviceType::OpenGLES2, true, false, ShadowSamplingMode::None, FilterMode::Bilinear},
      {"no shadow-map format", GraphicsDeviceType::OpenGLES3, false, false, ShadowSamplingMode::None,
       FilterMode::Bilinear},
      {"metal asking for point shadows", GraphicsDeviceType::Metal, true, true, ShadowSamplingMode::CompareDepths,
       FilterMode::Point},
      {"the define elsewhere", GraphicsDeviceType::Vulkan, true, true, ShadowSamplingMode::CompareDepths,
       FilterMode::Bilinear},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();  // the pass reads the device when the renderer is built
    // Set after SetUp, whose reset would undo it, and before the first frame, in which the pass
    // reads it.
    engine::SystemInfo::State().graphicsDeviceType = row.device;
    engine::SystemInfo::State().unsupportedRenderTextureFormats.clear();
    if (!row.shadowmapFormat)
      engine::SystemInfo::State().unsupportedRenderTextureFormats = {engine::RenderTextureFormat::Shadowmap};
    engine::SystemInfo::State().metalShadowsUsePointFiltering = row.metalPointShadows;
    engine::Player::Frame();
    ASSERT_TRUE(Pass().shadowMap);
    EXPECT_EQ(Pass().shadowMap.rt()->descriptor().shadowSamplingMode, row.sampling);
    EXPECT_EQ(Pass().shadowMap.rt()->filterMode(), row.filter);
  }
}

TEST_F(CustomShadowScene, TheBiasFollowsTheTexelSize) {
  // Light along the camera's forward (+z): the fitted half width is half the caster's 4 × 4 face.
  camera->transform()->setRotation(engine::Quaternion::identity);
  body->transform()->setLocalScale({4, 4, 1});
  shadow->depthBias.Override(0.5f);
  // With a half width of 2 and a 512 map one texel covers 4 / 512 = 0.0078125. Times the depth
  // bias of 0.5 that is 0.00390625, and the expected 0.009765625 is 2.5 times as much, the
  // widening for soft shadows.
  engine::Player::Frame();
  const auto bias = Writes("qmtx_ShadowBias", camera);
  ASSERT_EQ(bias.size(), 1u);
  EXPECT_NEAR(Pass().shadowBoundUtils->m_HalfWidth, 2, 1e-5f);
  ExpectNear(VectorOf(bias[0]), {-0.009765625f, 0, 0, 0});
}

TEST_F(CustomShadowScene, AFlatCasterKeepsItsShadow) {
  camera->transform()->setRotation(engine::Quaternion::identity);
  // No extent along the light, so the fitted depth range would be zero.
  body->transform()->setLocalScale({4, 4, 0});
  engine::Player::Frame();
  ASSERT_EQ(DrawsAt(camera, 50).size(), 1u);
  const Matrix4x4& m = Pass().s_ShadowSettings.shadowMatrix;
  // Dividing by a zero depth range would put infinities or NaN into the matrix, and the shadow
  // would vanish without an error.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m[i]));
  EXPECT_TRUE(engine::Shader::IsKeywordEnabled(kKeyword));
}

TEST_F(CustomShadowScene, AReflectionCameraFitsButLeavesTheMapPublished) {
  auto* reflectionObject = engine::GameObject::Create("reflection");
  auto* reflection = reflectionObject->AddComponent<engine::Camera>();
  reflection->setCameraType(engine::CameraType::Reflection);
  reflection->setDepth(1);  // after the main camera
  engine::Player::Frame();
  // The second frame begins with the map and the globals that the first one left behind.
  engine::Player::Frame();

  const auto passes = Passes(reflection);
  ASSERT_FALSE(passes.empty());
  EXPECT_EQ(passes.front(), "50 ShadowCasterPass");
  EXPECT_TRUE(DrawsAt(reflection, 50).empty());
  EXPECT_TRUE(CommandsAt(reflection, 50).empty());  // nor is the map cleared
  // The bias comes from the fit, which runs for this camera as well; the names below belong to
  // drawing and publishing, which do not.
  EXPECT_EQ(Writes("qmtx_ShadowBias", reflection).size(), 1u);
  for (const char* name : {"qmtx_CustomShadowmapSize", "_CustomShadowmap", "qmtx_LightViewProjectionMatrix",
                           "_MatrixV", "_MatrixP", "_MatrixVP"})
    EXPECT_TRUE(Writes(name, reflection).empty()) << name;
  // The map the main camera published is still there for every shader that samples it.
  auto* map = engine::Shader::GetGlobalTexture("_CustomShadowmap");
  ASSERT_NE(map, nullptr);
  // Still the pass's own texture, so nothing was swapped or released after the main camera's turn.
  EXPECT_EQ(map, Pass().shadowMap.rt());
  const auto maps = Writes("_CustomShadowmap", camera);
  ASSERT_EQ(maps.size(), 1u);
  EXPECT_EQ(std::get<engine::TextureValue>(maps[0]->value).texture.get(), map);
}

TEST_F(CustomShadowScene, ARendererWithoutMaterialIsSkippedWithAWarning) {
  auto* bare = engine::GameObject::Create("bare");
  bare->transform()->SetParent(hero->transform(), false);
  bare->AddComponent<engine::MeshFilter>()->setSharedMesh(cube);
  bare->AddComponent<engine::MeshRenderer>();
  // The new child is noticed only when the unit collects its renderers again.
  unit->setEnabled(false);
  unit->setEnabled(true);
  const std::string text = "[Lumeth.Rendering] ShadowUnitMono found Renderer with no material, GameObject: bare";
  // Counted, so that a second warning for the same object fails too.
  int found = 0;
  for (const auto& e : engine::Log::Entries()) {
    if (e.message != text) continue;
    ++found;
    EXPECT_EQ(e.type, engine::LogType::Warning);
    // The context is the child without a material, not the character that holds the unit, so the
    // log entry leads to the right object.
    EXPECT_EQ(e.contextId, bare->GetInstanceID());
  }
  EXPECT_EQ(found, 1);
  engine::Player::Frame();
  // The bad renderer is dropped and the body kept, so one faulty part does not cost the character
  // its shadow.
  EXPECT_EQ(Pass().m_Renderers, (std::vector<engine::Renderer*>{bodyRenderer}));
  EXPECT_EQ(DrawsAt(camera, 50).size(), 1u);
}

TEST_F(CustomShadowScene, TheUnitReadsItsRenderersWhenEnabled) {
  auto* arm = engine::GameObject::Create("arm");
  arm->transform()->SetParent(hero->transform(), false);
  arm->AddComponent<engine::MeshFilter>()->setSharedMesh(cube);
  auto* armRenderer = arm->AddComponent<engine::MeshRenderer>();
  armRenderer->setSharedMaterial(roleMaterial);
  engine::Player::Frame();
  // The arm was added after the unit was enabled, so a frame alone does not bring it in.
  EXPECT_EQ(Pass().m_Renderers, (std::vector<engine::Renderer*>{bodyRenderer}));
  unit->setEnabled(false);
  unit->setEnabled(true);
  engine::Player::Frame();
  EXPECT_EQ(Pass().m_Renderers, (std::vector<engine::Renderer*>{bodyRenderer, armRenderer}));
  EXPECT_EQ(DrawsAt(camera, 50).size(), 2u);
  // Destroyed with the object, the unit leaves the registry.
  engine::Object::Destroy(hero);
  // The frame lets the destruction take effect before the registry is read; a unit left there
  // would point to a dead object.
  engine::Player::Frame();
  EXPECT_TRUE(ShadowCasterPass::m_Units().empty());
}

TEST_F(CustomShadowScene, TheCustomShadowBehaviourSwitchesTheKeywordOffInItsUpdate) {
  auto* custom = engine::GameObject::Create("custom")->AddComponent<CustomShadow>();
  custom->useCustomShadow = true;
  engine::Player::Frame();
  bool offInUpdate = false;
  // A write without a camera was made outside camera rendering, which places this one in the
  // behaviour's update.
  for (const auto& g : engine::FrameRecord::Last().globals)
    if (g.name == kKeyword && g.kind == GlobalWriteKind::KeywordOff && !g.camera) offInUpdate = true;
  EXPECT_TRUE(offInUpdate);
  // The caster pass switches the keyword on again before the camera's draws, so the behaviour's
  // switch does no harm while the shadow volume is active.
  for (const auto* d : engine::FrameRecord::Last().DrawsFor(camera)) EXPECT_TRUE(KeywordOnAt(d->order));
  // Its registry stays empty, so its begin-camera fit records no map size.
  EXPECT_EQ(custom->m_ShadowSettings().shadowMapSize, 0);

  // Without the shadow volume the keyword stays off.
  shadow->globalParamsEnabled.Override(false);
  engine::Player::Frame();
  // Now nothing follows the behaviour's switch to turn the keyword on again.
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled(kKeyword));
  for (const auto* d : engine::FrameRecord::Last().DrawsFor(camera)) EXPECT_FALSE(KeywordOnAt(d->order));
}

TEST_F(CustomShadowScene, CustomShadowFitsItsRegistryLikeThePass) {
  auto* custom = engine::GameObject::Create("custom")->AddComponent<CustomShadow>();
  custom->useCustomShadow = true;
  custom->softShadow = false;
  // The size the pass uses at quality level 1; with another one the two results could not be
  // compared.
  custom->shadowMapSize = CustomShadow::ShadowMapSize::_512;
  // Filled by hand, because units register with the caster pass and not with this separate
  // registry.
  CustomShadow::m_Units().push_back({unit, {engine::Handle<engine::Renderer>(bodyRenderer)}});
  camera->transform()->setRotation(engine::Quaternion::identity);
  body->transform()->setLocalScale({4, 4, 1});
  engine::Player::Frame();
  // The light on the other side of the box, looking the same way as the pass's light.
  EXPECT_NEAR(custom->fit.m_HalfWidth, 2, 1e-5f);
  EXPECT_EQ(custom->m_ShadowSettings().shadowMapSize, 512);
  ExpectSameMatrix(custom->m_ShadowSettings().shadowMatrix, Pass().s_ShadowSettings.shadowMatrix);
  const auto direction = Writes("qmtx_LightDirection", camera);
  ASSERT_EQ(direction.size(), 1u);
  // The camera looks along +z, so the published direction points back against the view.
  ExpectNear(VectorOf(direction[0]), {0, 0, -1, 0}, 1e-5f);
  // Hard bias: −texel × depth bias, written before the hub's soft one.
  const auto bias = Writes("qmtx_ShadowBias", camera);
  ASSERT_EQ(bias.size(), 2u);
  // 4 units over 512 texels is 0.0078125 per texel, and half of that gives -0.00390625.
  ExpectNear(VectorOf(bias[0]), {-0.5f * 4 / 512, 0, 0, 0});
}

TEST_F(CustomShadowScene, BakedShadowmapPublishesWhileEnabled) {
  auto* texture = engine::Object::New<engine::Texture2D>(8, 8);
  auto* go = engine::GameObject::Create("baked");
  // Kept inactive until both fields are set, because the values are published on enabling.
  go->SetActive(false);
  auto* baked = go->AddComponent<BakedShadowmap>();
  baked->bakedShadowmap = texture;
  baked->worldToLightMatrix = Matrix4x4::Ortho(-10, 10, -10, 10, 1, 50);
  go->SetActive(true);
  EXPECT_EQ(engine::Shader::GetGlobalTexture("qmtx_BakedShadowmap"), texture);
  // The expected matrix comes from the same helper, so it cannot show by itself that the
  // conversion is right; the corner below does that with plain numbers.
  const Matrix4x4 ratio = Lumeth::Rendering::ShadowBoundUtils::ConvertToRatioMatrix(baked->worldToLightMatrix, 0, 1);
  ExpectSameMatrix(engine::Shader::GetGlobalMatrix("_BakedShadowmapMatrix"), ratio);
  // Clip-space corners land on texture-space corners.
  const Vector4 corner = ratio * Vector4{10, 10, -50, 1};
  // The point is the right, top, far corner of the box. The view looks down -z, so z = -50 lies on
  // the far plane, and clip (1, 1, 1) becomes 0.5 × 1 + 0.5 = 1 on each axis.
  ExpectNear(Vector4{corner.x / corner.w, corner.y / corner.w, corner.z / corner.w, 1}, {1, 1, 1, 1}, 1e-5f);

  baked->setEnabled(false);
  auto* black = engine::Shader::GetGlobalTexture("qmtx_BakedShadowmap");
  ASSERT_NE(black, nullptr);
  // Shaders still sample the name after disabling, so it gets a black texture and not null. The
  // matrix stays as it was.
  EXPECT_EQ(black, engine::Texture2D::blackTexture());
  EXPECT_EQ(engine::Texture2D::blackTexture()->GetPixel32(1, 1), (engine::Color32Bytes{0, 0, 0, 255}));
  ExpectSameMatrix(engine::Shader::GetGlobalMatrix("_BakedShadowmapMatrix"), ratio);
}

TEST_F(CustomShadowScene, CullingEntriesMapToTheirHighestLayer) {
  struct Row {
    const char* name;
    std::vector<int> masks;
    std::vector<int> distances;
    std::vector<std::pair<int, float>> camera;    // layer, expected camera distance
    std::vector<std::pair<int, float>> quadTree;  // layer, expected quad-tree distance
  };
  // Expected values are the entry times the bias of 1.5: 60 gives 90, 100 gives 150, 10 gives 15
  // and 20 gives 30. A mask with bits 2 and 6 sets layer 6 alone, and a mask without a matching
  // distance is ignored.
  const std::vector<Row> rows = {
      {"empty mask skipped", {0, 1 << 4}, {50, 60}, {{4, 90}, {0, 10000}, {31, 10000}},
       {{4, 90}, {0, kUntouched}, {31, kUntouched}}},
      {"layer 31", {static_cast<int>(1u << 31)}, {100}, {{31, 150}, {0, 10000}}, {{31, 150}, {0, kUntouched}}},
      {"highest of several", {(1 << 2) | (1 << 6)}, {10}, {{6, 15}, {2, 10000}}, {{6, 15}, {2, kUntouched}}},
      {"more masks than distances", {1 << 5, 1 << 7}, {20}, {{5, 30}, {7, 10000}}, {{5, 30}, {7, kUntouched}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The quad-tree distances would keep the previous row's values. The camera needs no such
    // reset, since enabling rewrites its whole array.
    ZRender::QuadTreeWorld::ResetStaticsForTests();
    culling->layerMasks = row.masks;
    culling->distances = row.distances;
    culling->setEnabled(false);
    culling->setEnabled(true);
    for (const auto& [layer, want] : row.camera) EXPECT_FLOAT_EQ(camera->layerCullDistances()[layer], want) << layer;
    for (const auto& [layer, want] : row.quadTree)
      EXPECT_FLOAT_EQ(ZRender::QuadTreeWorld::GetMaxDistanceG(layer), want) << layer;
  }
  // No bit is set in 0, so there is no layer and -1 marks the entry to skip; -1 as a mask has
  // every bit set, and the highest is 31.
  EXPECT_EQ(CameraCullingDistance::LayerToIndex(0), -1);
  EXPECT_EQ(CameraCullingDistance::LayerToIndex(-1), 31);
}

TEST_F(CustomShadowScene, ReEnablingTheCullingDistancesResetsUnlistedLayers) {
  EXPECT_FLOAT_EQ(camera->layerCullDistances()[8], 300);
  culling->layerMasks = {1 << kSkyLayer};
  culling->distances = {200};
  culling->setEnabled(false);
  culling->setEnabled(true);
  // Layer 8 has left the list, so it returns to the default and does not keep its earlier 300.
  EXPECT_FLOAT_EQ(camera->layerCullDistances()[8], 10000);
  EXPECT_FLOAT_EQ(camera->layerCullDistances()[kSkyLayer], 5000);
  // Without a main camera only the quad-tree world hears of it.
  camera->setEnabled(false);
  culling->distances = {40};
  culling->setEnabled(false);
  culling->setEnabled(true);
  // 40 × 1.5 = 60 arrives here although no main camera is enabled.
  EXPECT_FLOAT_EQ(ZRender::QuadTreeWorld::GetMaxDistanceG(kSkyLayer), 60);
  // The disabled camera keeps the value from the previous enabling.
  EXPECT_FLOAT_EQ(camera->layerCullDistances()[kSkyLayer], 5000);
}

TEST_F(CustomShadowScene, ScriptsAddFindAndSwitchTheUnit) {
  engine::lua::LuaState lua;
  Lumeth::Rendering::OpenPipeline(lua);
  auto* extra = engine::GameObject::Create("extra");
  extra->AddComponent<engine::MeshFilter>()->setSharedMesh(cube);
  extra->AddComponent<engine::MeshRenderer>()->setSharedMaterial(roleMaterial);
  lua.SetGlobal("extra", extra);
  // Runs the bindings from the script side: Add must return the same object that Get finds, and
  // enabled must work as a writable property.
  lua.Run(R"(
    local u = Lumeth.Rendering.ShadowUnitMono.Add(extra)
    assert(Lumeth.Rendering.ShadowUnitMono.Get(extra) == u)
    u.enabled = false
  )");
  auto* added = extra->GetComponent<ShadowUnitMono>();
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->enabled());
  // The switched-off unit has left the registry, so the character's own is the one that remains.
  EXPECT_EQ(ShadowCasterPass::m_Units().size(), 1u);
  lua.Run("Lumeth.Rendering.ShadowUnitMono.Get(extra).enabled = true");
  EXPECT_EQ(ShadowCasterPass::m_Units().size(), 2u);
}

}  // namespace

namespace {

TEST(ShadowTypes, TheBehavioursLoadFromABundleWithTheirFields) {
  // This test uses no fixture, so it clears the engine itself, here and at the end.
  engine::Player::Reset();
  // The bundle names its components by text, so the types have to be registered before it is
  // loaded.
  Lumeth::Rendering::RegisterPipelineTypes();
  morvane::tools::BundleWriter w;
  // 4 × 4 pixels of four bytes each.
  const std::vector<uint8_t> pixels(4 * 4 * 4, 0);
  const auto texture = w.AddTexture("assets/baked.png", 4, 4, pixels);
  const auto go = w.AddGameObject("shadows", false);
  w.AddComponent(go, "ShadowUnitMono");
  // The texture is stored as a reference inside the bundle, which loading has to resolve to the
  // real object.
  w.AddComponent(go, "BakedShadowmap", {{"bakedShadowmap", morvane::tools::BundleWriter::Ref(texture)}});
  // The two enum fields are stored as plain numbers, 256 and 24, and must come back as the
  // matching enum values. The other values are there to be compared one by one below.
  w.AddComponent(go, "CustomShadow",
                 {{"useCustomShadow", true}, {"shadowMapSize", 256}, {"shadowMapBits", 24}, {"softShadow", false},
                  {"depthBias", 1.5}, {"normalBias", 0.25}, {"slopeBias", 2.0}, {"fadeDistanceScale", 3.0}});
  w.AddComponent(go, "CameraCullingDistance", {{"layerMasks", {256, 512}}, {"distances", {200, 300}}});
  w.AddAsset("assets/shadows.prefab", go);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  // The asset was added under a full path and is found by its bare name, without folder and
  // extension.
  auto* prefab = bundle->LoadAsset<engine::GameObject>("shadows");
  ASSERT_NE(prefab, nullptr);
  EXPECT_NE(prefab->GetComponent<ShadowUnitMono>(), nullptr);
  auto* baked = prefab->GetComponent<BakedShadowmap>();
  ASSERT_NE(baked, nullptr);
  ASSERT_NE(baked->bakedShadowmap.get(), nullptr);
  // A width of 4 shows that the reference leads to the texture written above and not to a
  // placeholder.
  EXPECT_EQ(baked->bakedShadowmap->width(), 4);
  auto* custom = prefab->GetComponent<CustomShadow>();
  ASSERT_NE(custom, nullptr);
  EXPECT_TRUE(custom->useCustomShadow);
  EXPECT_EQ(custom->shadowMapSize, CustomShadow::ShadowMapSize::_256);
  EXPECT_EQ(custom->shadowMapBits, CustomShadow::ShadowMapBits::_24);
  EXPECT_FALSE(custom->softShadow);
  EXPECT_FLOAT_EQ(custom->depthBias, 1.5f);
  EXPECT_FLOAT_EQ(custom->normalBias, 0.25f);
  EXPECT_FLOAT_EQ(custom->slopeBias, 2.0f);
  EXPECT_FLOAT_EQ(custom->fadeDistanceScale, 3.0f);
  auto* culling = prefab->GetComponent<CameraCullingDistance>();
  ASSERT_NE(culling, nullptr);
  EXPECT_EQ(culling->layerMasks, (std::vector<int>{256, 512}));
  EXPECT_EQ(culling->distances, (std::vector<int>{200, 300}));
  EXPECT_TRUE(engine::TypeRegistry::FindEnum("ShadowMapSize").has_value());
  bundle->Unload(true);
  engine::Player::Reset();
}

}  // namespace
