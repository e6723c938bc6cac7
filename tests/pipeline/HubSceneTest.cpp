// The pipeline's fixture scene from a bundle: the passes the main camera runs with the hub, the
// framework feature and the UI compositing feature, and the values every draw sees.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/PlanarShadowVolume.h"
#include "tests/pipeline/HubSceneFixture.h"

using engine::CommandKind;
using engine::DrawRecord;
using engine::Vector3;
using engine::Vector4;
using Lumeth::Rendering::GlobalParamsVolume;
using Lumeth::Rendering::PlanarShadowVolume;

namespace {

class HubSceneFromBundle : public morvane::test::HubSceneTest {
 protected:
  void SetUp() override {
    HubSceneTest::SetUp();
    ASSERT_NE(Load(scene), nullptr);
    ASSERT_NE(main, nullptr);
  }
  std::vector<const DrawRecord*> DrawsAt(const engine::Camera* c, int event) const {
    std::vector<const DrawRecord*> out;
    for (const auto* d : engine::FrameRecord::Last().DrawsFor(c))
      if (d->source == engine::DrawSource::PassEvent && d->passEvent == event) out.push_back(d);
    return out;
  }
  // The main camera's draws before the UI pass: pipeline steps and passes below 600.
  std::vector<const DrawRecord*> SceneDraws() const {
    std::vector<const DrawRecord*> out;
    for (const auto* d : engine::FrameRecord::Last().DrawsFor(main))
      if (d->source != engine::DrawSource::PassEvent || d->passEvent < 600) out.push_back(d);
    return out;
  }
  static std::string Describe(const DrawRecord* d) {
    return std::to_string(d->shaderPass) + ":" + (d->renderer ? d->renderer->gameObject()->name() : std::string("?"));
  }

  morvane::test::HubScene scene;
};

TEST_F(HubSceneFromBundle, TheMainCameraRunsTheFeaturesPassesAndItsDrawsSeeThePublishedValues) {
  // The template's poses came with it.
  EXPECT_NEAR(main->transform()->position().z, -10, 1e-5f);
  EXPECT_NEAR(main->transform()->eulerAngles().y, 20, 1e-3f);
  engine::Shader::EnableKeyword("_USE_CUSTOM_SHADOW");
  engine::Player::Frame();

  EXPECT_EQ(Passes(main), (std::vector<std::string>{"250 PrezPass", "250 AlphaClipPreZPass", "300 AfterOpaquesPass",
                                                    "301 AlphaTestPass", "450 TransPass", "450 PlanarShadowPass",
                                                    "450 TransparentBackPass", "450 TransparentFrontPass",
                                                    "600 UIBlitPass", "1000 FinalPostProcessPass"}));

  // The scene's renderers by the feature passes; the planar shadow draws carry the stencil
  // override that lets a pixel take the shadow once.
  std::vector<std::string> at450;
  for (const auto* d : DrawsAt(main, 450)) at450.push_back(Describe(d));
  EXPECT_EQ(at450, (std::vector<std::string>{"2:ground", "2:crate", "3:crate", "3:ground", "4:crate", "4:ground"}));
  for (const auto* d : DrawsAt(main, 450)) {
    if (d->shaderPass != 2) continue;
    ASSERT_TRUE(d->stencilOverride);
    EXPECT_EQ(d->stencil.compareFunction, engine::CompareFunction::NotEqual);
    EXPECT_EQ(d->stencilReference, 128);
  }
  ASSERT_EQ(DrawsAt(main, 250).size(), 2u);

  // Every scene draw sees the hub's and the volume's values, not the fog behaviour's.
  const Vector3 f = main->transform()->forward();
  const float k = 0.57735f;
  const auto sceneDraws = SceneDraws();
  ASSERT_GE(sceneDraws.size(), 8u);
  for (const DrawRecord* d : sceneDraws) {
    const std::string what = Describe(d) + " at " + std::to_string(d->passEvent);
    ExpectNear(AsVector(d->Seen("_ShadowDistanceSqr")), {4, 0.25f, 0, 0}, what);
    EXPECT_FALSE(d->KeywordEnabled("_USE_CUSTOM_SHADOW")) << what;
    ExpectNear(AsVector(d->Seen("qmtx_FogParams")), {1, -10000, 1, 10000}, what);
    ExpectNear(AsVector(d->Seen("_GlobalFogDisCtrl")), {-1.0f / 300, 1, -1.0f / 150, 2}, what);
    ExpectNear(AsVector(d->Seen("_GlobalSceneColor")), {0, 0, 0, 0}, what);
    ExpectNear(AsVector(d->Seen("_GlobalCharLightColor")), {-1, -1, -1, 0}, what);
    ExpectNear(AsVector(d->Seen("_GlobalCharLightDir")), {-f.x - k, -f.y - k, -f.z - k, 0}, what);
  }
  // The fog behaviour wrote its band during the updates; the volume's write came later.
  std::vector<const engine::GlobalWrite*> fogWrites;
  for (const auto& g : engine::FrameRecord::Last().globals)
    if (g.name == "qmtx_FogParams") fogWrites.push_back(&g);
  ASSERT_GE(fogWrites.size(), 2u);
  EXPECT_FALSE(fogWrites.front()->camera);
  ExpectNear(AsVector(&fogWrites.front()->value), {-0.05f, 1, 1.0f / 45, 5.0f / 45}, "fog behaviour");
  EXPECT_LT(fogWrites.front()->order, sceneDraws.front()->order);

  // At 600: a depth-only clear, the stage camera's matrices, the depth pre-pass of rendering
  // layer 0, the main UI draw that sees the stage camera's light direction and orthographic
  // values, then the main camera's own matrices back.
  engine::Camera* ui = stage->camera();
  std::vector<std::string> at600;
  for (const auto* d : DrawsAt(main, 600)) at600.push_back(Describe(d));
  // Sorted back to front from the stage camera: the badge lies farther off its axis.
  EXPECT_EQ(at600, (std::vector<std::string>{"0:panel", "1:badge", "1:panel"}));
  std::vector<const engine::CommandRecord*> commands;
  for (const auto* c : engine::FrameRecord::Last().CommandsFor(main))
    if (c->passEvent == 600) commands.push_back(c);
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0]->command.kind, CommandKind::ClearRenderTarget);
  EXPECT_TRUE(commands[0]->command.clearDepth);
  EXPECT_FALSE(commands[0]->command.clearColor);
  EXPECT_EQ(commands[2]->command.kind, CommandKind::SetViewProjectionMatrices);
  EXPECT_EQ(commands[2]->command.view, ui->worldToCameraMatrix());
  EXPECT_EQ(commands[2]->command.projection, ui->projectionMatrix());
  EXPECT_EQ(commands[3]->command.kind, CommandKind::SetViewProjectionMatrices);
  EXPECT_EQ(commands[3]->command.view, main->worldToCameraMatrix());
  EXPECT_EQ(commands[3]->command.projection, engine::GetGPUProjectionMatrix(main->projectionMatrix(), false));
  const auto uiDraws = DrawsAt(main, 600);
  ASSERT_EQ(uiDraws.size(), 3u);
  EXPECT_LT(commands[2]->order, uiDraws[0]->order);
  EXPECT_LT(uiDraws[2]->order, commands[3]->order);
  for (const DrawRecord* d : {uiDraws[1], uiDraws[2]}) {
    ExpectNear(AsVector(d->Global("_GlobalCharLightDir")), {-k, -k, -1 - k, 0}, Describe(d));
    ExpectNear(AsVector(d->Global("_OrthoParams")), {9.6f, 5.4f, 0, 1}, Describe(d));
  }
  // The stage camera's own frame gets no UI drawn over it.
  EXPECT_TRUE(DrawsAt(ui, 600).empty());
}

TEST_F(HubSceneFromBundle, VolumesAndTheRemoveAllSwitchChooseEachFramesPassesAndGlobals) {
  auto* planar = Profiled<PlanarShadowVolume>();
  auto* params = Profiled<GlobalParamsVolume>();
  ASSERT_TRUE(planar && params);
  EXPECT_TRUE(planar->usePlanarShadow.value);
  EXPECT_FLOAT_EQ(planar->shadowDistanceSqr.value, 4);
  EXPECT_TRUE(planar->shadowDistanceSqr.overrideState);  // on by default, as declared

  struct Row {
    const char* name;
    bool planarOn, globalOn, removeAll;
    std::vector<std::string> passes;
    // Every global value written in the frame, by name (empty: not checked).
    std::set<std::string> globals;
  };
  const std::vector<Row> rows = {
      {"planar off",
       false,
       true,
       false,
       {"50 MainLightShadowCasterPass", "250 PrezPass", "250 AlphaClipPreZPass", "300 AfterOpaquesPass",
        "301 AlphaTestPass", "450 TransPass", "450 TransparentBackPass", "450 TransparentFrontPass", "600 UIBlitPass",
        "1000 FinalPostProcessPass"},
       {}},
      {"global off",
       true,
       false,
       false,
       {"250 PrezPass", "250 AlphaClipPreZPass", "300 AfterOpaquesPass", "301 AlphaTestPass", "450 TransPass",
        "450 PlanarShadowPass", "450 TransparentBackPass", "450 TransparentFrontPass", "600 UIBlitPass",
        "1000 FinalPostProcessPass"},
       {"qmtx_FogParams", "qmtx_HeightFogColorDensity", "qmtx_DepthFogColor", "_ShadowDistanceSqr",
        "_GlobalCharLightDir", "_OrthoParams"}},
      {"remove all", true, true, true, {"600 UIBlitPass", "1000 FinalPostProcessPass"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    planar->usePlanarShadow.Override(row.planarOn);
    params->globalParamsEnabled.Override(row.globalOn);
    engine::ScriptableRenderer::removeAllPasses = row.removeAll;
    engine::RenderSettings::ResetForTests();
    engine::Player::Frame();
    EXPECT_EQ(Passes(main), row.passes);

    std::set<std::string> written;
    int charLightDirWrites = 0;
    for (const auto& g : engine::FrameRecord::Last().globals) {
      if (g.kind != engine::GlobalWriteKind::Value) continue;
      written.insert(g.name);
      if (g.name == "_GlobalCharLightDir") ++charLightDirWrites;
    }
    EXPECT_EQ(written.count("_ShadowDistanceSqr") != 0, row.planarOn);
    if (!row.globals.empty()) {
      EXPECT_EQ(written, row.globals);
      EXPECT_EQ(charLightDirWrites, 1);  // the UI pass's, for the stage camera's view
      EXPECT_NE(engine::RenderSettings::ambientMode, engine::AmbientMode::Trilight);
    }
    if (row.removeAll) {
      std::vector<const engine::CommandRecord*> commands;
      for (const auto* c : engine::FrameRecord::Last().CommandsFor(main))
        if (c->passEvent == 600) commands.push_back(c);
      ASSERT_GE(commands.size(), 2u);
      EXPECT_EQ(commands[0]->command.kind, CommandKind::SetRenderTarget);
      EXPECT_EQ(commands[1]->command.kind, CommandKind::ClearRenderTarget);
      EXPECT_TRUE(commands[1]->command.clearDepth && commands[1]->command.clearColor);
      EXPECT_EQ(commands[1]->command.backgroundColor, (engine::Color{0, 0, 0, 1}));
      EXPECT_EQ(DrawsAt(main, 600).size(), 3u);
    }
  }
}

}  // namespace
