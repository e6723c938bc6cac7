// The UI compositing pass: the UI camera's renderers drawn over each on-screen game camera at
// event 600, between a depth clear and the game camera's matrices coming back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/Volume.h"
#include "engine/ui/Root.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/PlanarShadowVolume.h"
#include "pipeline/UIBlitObject.h"
#include "world/ZRenderFeature.h"
#include "tests/pipeline/PipelineTestState.h"

using engine::CommandKind;
using engine::DrawRecord;
using engine::Vector4;

namespace {

// Builds a scene with two UI quads, a tagged main camera and a stage camera, then runs whole
// player frames and judges them from the last frame record. The helpers cut that record down to
// one camera and to event 600, and keep its order so that whole lists can be compared. Draws,
// commands and global writes carry order numbers on one common scale, which lets a test prove what
// came before what. The state under test is global, so each test resets it at both ends, and SetUp
// has to run before a frame means anything.
class UIBlit : public ::testing::Test {
 public:
  void SetUp() override {
    ResetAll();
    // Play mode matters to the result: the "not playing" row below loses the depth-only draw of
    // the panel while the main draws stay.
    engine::Application::State().isPlaying = true;
    engine::Screen::SetResolution(1920, 1080);
    engine::ui::Stage::SetScreenSize(1920, 1080);
    auto* uiShader = engine::Object::New<engine::Shader>("UI");
    // The order of AddPass gives the pass index, Depth 0 and Main 1. The expected strings such as
    // "0:panel" rely on it, so a pass added in front would shift them.
    uiShader->AddPass({"Depth", {{"LightMode", "DepthOnlyUI"}}});
    uiShader->AddPass({"Main", {}});
    auto* uiMaterial = engine::Object::New<engine::Material>(uiShader);
    uiMaterial->setRenderQueue(3000);
    auto* mesh = engine::Object::New<engine::Mesh>("quad");
    mesh->setVertices({{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}});
    // The last argument is a bit mask of rendering layers: 1 is layer 0 and 2 is layer 1. The
    // panel therefore shows up in the depth pre-pass and the main draw, the overlay in the main
    // draw alone.
    panel = MakeUI("panel", mesh, uiMaterial, 1);
    overlay = MakeUI("overlay", mesh, uiMaterial, 2);

    auto* mainObject = engine::GameObject::Create("main");
    mainObject->setTag(engine::Camera::MainCameraTag);
    mainObject->transform()->setPosition({0, 5, -20});
    main = mainObject->AddComponent<engine::Camera>();
    // Clears just the UI layer's bit, so the main camera's own culling leaves the quads out and
    // they can reach its image only through the UI pass.
    main->setCullingMask(~(1 << engine::ui::StageCamera::UILayer));

    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    data->rendererFeatures = {engine::Object::New<Lumeth::Rendering::GlobalAdditionFeature>(),
                              engine::Object::New<UIBlitObject>()};
    auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
    asset->rendererDataList = {data};
    engine::RenderPipeline::Install(asset);
    auto* profile = engine::Object::New<engine::VolumeProfile>();
    profile->Add<Lumeth::Rendering::GlobalParamsVolume>()->globalParamsEnabled.Override(true);
    engine::GameObject::Create("volume")->AddComponent<engine::Volume>()->profile = profile;

    stage = engine::ui::StageCamera::CheckMainCamera();
    stage->transform()->setPosition({0, 0, -10});
  }
  void TearDown() override { ResetAll(); }
  // SetUp calls this straight after a TearDown has done so when the table test rebuilds the scene,
  // so it has to work on state that is already reset.
  static void ResetAll() {
    engine::Player::Reset();
    morvane::test::ResetPipelineState();
    engine::Application::Reset();
    engine::Log::Reset();
  }
  // Two separate layer ideas meet here: the object's layer decides which camera culls the quad in,
  // while the renderer's rendering layer mask decides which draws of the UI pass include it.
  static engine::MeshRenderer* MakeUI(const char* name, engine::Mesh* mesh, engine::Material* material, uint32_t layers) {
    auto* go = engine::GameObject::Create(name);
    go->setLayer(engine::ui::StageCamera::UILayer);
    go->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->setSharedMaterial(material);
    r->renderingLayerMask = layers;
    return r;
  }
  // "pass:renderer" for the draws at event 600 of the camera.
  static std::vector<std::string> UIDraws(const engine::Camera* c) {
    std::vector<std::string> out;
    for (const DrawRecord* d : engine::FrameRecord::Last().DrawsFor(c))
      if (d->passEvent == 600) out.push_back(std::to_string(d->shaderPass) + ":" + d->renderer->gameObject()->name());
    return out;
  }
  // The pointers lead into the last frame's record, so use them before another frame is run.
  static std::vector<const engine::CommandRecord*> Commands(const engine::Camera* c) {
    std::vector<const engine::CommandRecord*> out;
    for (const auto* r : engine::FrameRecord::Last().CommandsFor(c))
      if (r->passEvent == 600) out.push_back(r);
    return out;
  }
  // Runs through the whole list without stopping, so with several writes the latest one wins; null
  // means that nothing wrote the name while this camera was rendering.
  static const engine::GlobalWrite* Global(const std::string& name, const engine::Camera* c) {
    const engine::GlobalWrite* found = nullptr;
    for (const auto& g : engine::FrameRecord::Last().globals)
      if (g.name == name && g.camera.get() == c) found = &g;
    return found;
  }
  static void ExpectNear(const Vector4& got, const Vector4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
    EXPECT_NEAR(got.w, want.w, 1e-4f);
  }

  engine::MeshRenderer* panel = nullptr;
  engine::MeshRenderer* overlay = nullptr;
  engine::Camera* main = nullptr;
  engine::ui::StageCamera* stage = nullptr;
};

TEST_F(UIBlit, TheUIIsDrawnOverTheMainCameraWithTheStageCamerasMatrices) {
  engine::Player::Frame();
  engine::Camera* ui = stage->camera();
  // The pass finds its UI camera through a static handle, so this confirms the link before
  // anything drawn with it is checked.
  ASSERT_EQ(UIBlitPass::UICamera.get(), ui);

  std::vector<std::string> passes;
  for (const auto* p : engine::FrameRecord::Last().PassesFor(main)) passes.push_back(std::to_string(p->event) + " " + p->name);
  EXPECT_EQ(passes, (std::vector<std::string>{"50 MainLightShadowCasterPass", "250 AlphaClipPreZPass",
                                              "450 TransparentBackPass", "450 TransparentFrontPass", "600 UIBlitPass",
                                              "1000 FinalPostProcessPass"}));

  // Depth-only pre-pass (rendering layer 0 only), then the main draw of every rendering layer.
  EXPECT_EQ(UIDraws(main), (std::vector<std::string>{"0:panel", "1:panel", "1:overlay"}));
  const auto commands = Commands(main);
  // The count is asserted, not just expected, because the lines below index up to commands[3].
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0]->command.kind, CommandKind::ClearRenderTarget);
  // Clearing depth stops scene geometry from hiding the UI, and leaving colour alone keeps the
  // game image underneath it.
  EXPECT_TRUE(commands[0]->command.clearDepth);
  EXPECT_FALSE(commands[0]->command.clearColor);
  EXPECT_EQ(commands[1]->command.kind, CommandKind::SetViewMatrix);
  EXPECT_EQ(commands[2]->command.kind, CommandKind::SetViewProjectionMatrices);
  EXPECT_EQ(commands[2]->command.view, ui->worldToCameraMatrix());
  EXPECT_EQ(commands[2]->command.projection, ui->projectionMatrix());
  // The last command gives the game camera its matrices back; without it a later pass of this
  // camera, such as the one at event 1000, would still work with the UI camera's.
  EXPECT_EQ(commands[3]->command.kind, CommandKind::SetViewProjectionMatrices);
  EXPECT_EQ(commands[3]->command.view, main->worldToCameraMatrix());
  EXPECT_EQ(commands[3]->command.projection, main->projectionMatrix());

  // The UI camera's light direction and orthographic values, written after the depth pre-pass
  // and before the main draw.
  const auto* dir = Global("_GlobalCharLightDir", main);
  // The values describe the UI camera, yet the write is filed under the main camera, since the
  // pass runs as part of the main camera's frame.
  const auto* ortho = Global("_OrthoParams", main);
  ASSERT_TRUE(dir && ortho);
  // x and y are -1/√3, and z is that value minus 1. The vector is longer than one unit on purpose
  // of the expected data, so a normalised result would fail here.
  ExpectNear(std::get<Vector4>(dir->value), {-0.57735f, -0.57735f, -1.57735f, 0});
  // Half of 1920 by 1080 is 960 by 540, and the expected extents are a hundredth of that, 9.6 and
  // 5.4; the final 1 marks an orthographic camera.
  ExpectNear(std::get<Vector4>(ortho->value), {9.6f, 5.4f, 0, 1});
  const auto draws = engine::FrameRecord::Last().DrawsFor(main);
  std::vector<const DrawRecord*> at600;
  for (const auto* d : draws)
    if (d->passEvent == 600) at600.push_back(d);
  ASSERT_EQ(at600.size(), 3u);
  // Together these three comparisons fix the sequence: depth pre-pass, global writes, main draws,
  // then the matrices coming back.
  EXPECT_LT(at600[0]->order, dir->order);
  EXPECT_LT(ortho->order, at600[1]->order);
  EXPECT_LT(at600[2]->order, commands[3]->order);

  // The stage camera's own frame gets no UI drawn over it.
  EXPECT_TRUE(UIDraws(ui).empty());
}

// Each row changes one thing in a fresh scene, and an empty list means that the main camera gets
// no UI at all.
TEST_F(UIBlit, CamerasAndSwitchesThatGetNoUIOrAReducedOne) {
  struct Row {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, so the row reaches the scene
    // through its argument, which is why the fixture's members are public.
    void (*arrange)(UIBlit&);
    std::vector<std::string> draws;
  };
  const std::vector<Row> rows = {
      {"texture target", [](UIBlit& t) { t.main->targetTexture = engine::Object::New<engine::Texture2D>(4, 4); }, {}},
      {"scene view", [](UIBlit& t) { t.main->setCameraType(engine::CameraType::SceneView); }, {}},
      {"preview", [](UIBlit& t) { t.main->setCameraType(engine::CameraType::Preview); }, {}},
      {"stage camera destroyed", [](UIBlit& t) { engine::Object::DestroyImmediate(t.stage->gameObject()); }, {}},
      {"not playing", [](UIBlit&) { engine::Application::State().isPlaying = false; }, {"1:panel", "1:overlay"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rebuilding by hand replaces the objects behind panel, main and stage, so a row has to read
    // them from the fixture after SetUp and must not keep older pointers.
    TearDown();
    SetUp();
    row.arrange(*this);
    engine::Player::Frame();
    EXPECT_EQ(UIDraws(main), row.draws);
  }
}

TEST_F(UIBlit, RemoveAllLeavesOnlyTheUIOnABlackTarget) {
  engine::ScriptableRenderer::removeAllPasses = true;
  engine::Player::Frame();
  std::vector<std::string> passes;
  for (const auto* p : engine::FrameRecord::Last().PassesFor(main)) passes.push_back(std::to_string(p->event) + " " + p->name);
  // Of the usual six passes only these two survive the switch.
  EXPECT_EQ(passes, (std::vector<std::string>{"600 UIBlitPass", "1000 FinalPostProcessPass"}));
  const auto commands = Commands(main);
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[0]->command.kind, CommandKind::SetRenderTarget);
  EXPECT_TRUE(commands[0]->command.targetName.empty());
  // The old colour need not be loaded because the next command clears it, while Store keeps the UI
  // for the final pass.
  EXPECT_EQ(commands[0]->command.colorLoad, engine::RenderBufferLoadAction::DontCare);
  EXPECT_EQ(commands[0]->command.colorStore, engine::RenderBufferStoreAction::Store);
  EXPECT_EQ(commands[1]->command.kind, CommandKind::ClearRenderTarget);
  // Colour is cleared here as well as depth, unlike in the normal path, because there is no game
  // image to preserve.
  EXPECT_TRUE(commands[1]->command.clearDepth && commands[1]->command.clearColor);
  EXPECT_EQ(commands[1]->command.backgroundColor, (engine::Color{0, 0, 0, 1}));
  EXPECT_EQ(UIDraws(main).size(), 3u);
}

TEST_F(UIBlit, AUICameraThatCannotCullDrawsNothingButTheGameCameraIsRestored) {
  engine::Player::Frame();  // the stage camera is enabled and fitted
  // With near and far both at 5 the view volume has no depth, so culling fails. The planes are
  // changed after the first frame because that frame fits the camera.
  stage->camera()->setNearClipPlane(5);
  stage->camera()->setFarClipPlane(5);
  engine::Player::Frame();
  EXPECT_TRUE(UIDraws(main).empty());
  const auto commands = Commands(main);
  // Calling back() on an empty vector is undefined, so the test has to stop here if no command was
  // recorded.
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back()->command.kind, CommandKind::SetViewProjectionMatrices);
  EXPECT_EQ(commands.back()->command.view, main->worldToCameraMatrix());
}

}  // namespace

namespace {

// Passes are sorted by event, and equal events follow the feature list: at 250 PrezPass comes
// ahead of AlphaClipPreZPass, and at 450 TransPass comes ahead of the transparent pair. Reordering
// the features would change the expected list.
TEST_F(UIBlit, WithTheFrameworkFeatureTheMainCameraRunsEveryPassInEventThenFeatureOrder) {
  auto* data = engine::Object::New<engine::ScriptableRendererData>();
  data->rendererFeatures = {engine::Object::New<ZRender::ZRenderFeature>(),
                            engine::Object::New<Lumeth::Rendering::GlobalAdditionFeature>(),
                            engine::Object::New<UIBlitObject>()};
  auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
  asset->rendererDataList = {data};
  // Replaces the pipeline that SetUp installed, while the scene, the cameras and the first volume
  // stay as they were.
  engine::RenderPipeline::Install(asset);
  auto* profile = engine::Object::New<engine::VolumeProfile>();
  auto* planar = profile->Add<Lumeth::Rendering::PlanarShadowVolume>();
  planar->globalParamsEnabled.Override(true);
  planar->usePlanarShadow.Override(true);
  engine::GameObject::Create("shadows")->AddComponent<engine::Volume>()->profile = profile;
  engine::Player::Frame();
  std::vector<std::string> passes;
  for (const auto* p : engine::FrameRecord::Last().PassesFor(main)) passes.push_back(std::to_string(p->event) + " " + p->name);
  EXPECT_EQ(passes, (std::vector<std::string>{"250 PrezPass", "250 AlphaClipPreZPass", "300 AfterOpaquesPass",
                                              "301 AlphaTestPass", "450 TransPass", "450 PlanarShadowPass",
                                              "450 TransparentBackPass", "450 TransparentFrontPass", "600 UIBlitPass",
                                              "1000 FinalPostProcessPass"}));
  EXPECT_EQ(UIDraws(main).size(), 3u);
}

}  // namespace
