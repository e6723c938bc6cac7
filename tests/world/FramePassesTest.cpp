// The framework's passes on the render-pipeline stand-in: what each camera's frame holds when the
// big-world buffers, the bake-plane globals and the shadow-only pass are all in play, and how the
// scripts' drawing switch and the render module's pause stop it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "engine/lua/LuaState.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "framework/core/ZFBase.h"
#include "resources/skinning/BoneBuffer.h"
#include "resources/skinning/BoneTBuffer.h"
#include "engine/content/AssetBundle.h"
#include "tools/content/BundleWriter.h"
#include "world/BakePlaneFeature.h"
#include "world/BakePlaneValue.h"
#include "world/CustomRender.h"
#include "world/DrawBuffer.h"
#include "world/FrameworkPipeline.h"
#include "world/ShadowOnlyFeature.h"
#include "world/World_lua.h"
#include "world/ZRenderFeature.h"
#include "world/ZRenderModule.h"
#include "world/ZSceneMgr.h"
#include "world/bigworld/QuadTreeScene.h"
#include "tests/support/RenderLoopState.h"

using engine::Color;
using engine::DrawRecord;
using engine::DrawSource;
using ZRender::DrawBuffer;

namespace {

class Crowd : public ZRender::CustomRender {
 public:
  static inline int draws = 0;
  void Draw() override {
    CustomRender::Draw();
    ++draws;
  }
};

class FramePasses : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    auto* lit = engine::Object::New<engine::Shader>("Lit");
    lit->AddPass({"Forward", {{"LightMode", engine::RenderPipelineAsset::ForwardLitTag}}});
    auto* shadow = engine::Object::New<engine::Shader>(std::string(engine::RenderPipelineAsset::ShortName) + "/BakePlaneShadow");
    shadow->AddPass({"Depth", {}});
    litMaterial = engine::Object::New<engine::Material>(lit);
    mesh = engine::Object::New<engine::Mesh>("cube");
    mesh->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    auto* box = engine::GameObject::Create("box");
    box->transform()->setPosition({0, 0, 5});
    box->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
    box->AddComponent<engine::MeshRenderer>()->setSharedMaterial(litMaterial);
    cameraA = MakeCamera("A", 0);
    cameraB = MakeCamera("B", 1);

    // The shipped settings: the framework's passes, the bake-plane globals, the shadow-only pass.
    ZRender::InstallFrameworkPipeline();
    ZRender::ZSceneMgr::Reg();
    module = morvane::Framework::ZFBase::AddModule<ZRender::ZRenderModule>();

    // Records one draw per camera into the shared buffer, with the camera's own colour.
    engine::RenderPipelineManager::beginCameraRendering().Add(this, [this](engine::ScriptableRenderContext&, engine::Camera* c) {
      engine::MaterialPropertyBlock block;
      block.SetColor("_Color", ColorOf(c));
      const engine::Matrix4x4 m = engine::Matrix4x4::Translate({0, 0, 8});
      DrawBuffer::AftOpaque().DrawMeshInstanced(mesh, 0, litMaterial, 0, std::span(&m, 1), 1, &block);
    });
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    morvane::test::ResetRenderLoopState();
    morvane::Framework::ZFBase::ResetForTests();
    ZRender::ZSceneMgr::ResetForTests();
    ZRender::CustomRender::ResetForTests();
    DrawBuffer::ResetForTests();
    ZRender::QuadTreeScene::EnableDraw = true;
    engine::Log::Reset();
    Crowd::draws = 0;
    morvane::Animation::BoneBuffer::ResetForTests();
  }
  // Writes one bone row; true when the frame after uploaded it.
  static bool BonesUploadedByAFrame() {
    auto* bones = dynamic_cast<morvane::Animation::BoneTBuffer*>(morvane::Animation::BoneBuffer::Instance());
    if (!bones) return false;
    const engine::Matrix4x4 pose = engine::Matrix4x4::identity;
    bones->WriteMatrix2(std::span(&pose, 1));
    engine::Player::Frame();
    return !bones->changed();
  }
  static engine::Camera* MakeCamera(const char* name, float depth) {
    auto* c = engine::GameObject::Create(name)->AddComponent<engine::Camera>();
    c->setDepth(depth);
    return c;
  }
  Color ColorOf(const engine::Camera* c) const { return c == cameraA ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1}; }
  static Color ColorIn(const DrawRecord& d) {
    const engine::ShaderValue* v = engine::FindValue(d.properties, "_Color");
    return v && std::holds_alternative<Color>(*v) ? std::get<Color>(*v) : Color{};
  }
  static std::vector<const DrawRecord*> At(const engine::Camera* c, int event) {
    std::vector<const DrawRecord*> out;
    for (const DrawRecord* d : engine::FrameRecord::Last().DrawsFor(c))
      if (d->source == DrawSource::PassEvent && d->passEvent == event) out.push_back(d);
    return out;
  }

  engine::Material* litMaterial = nullptr;
  engine::Mesh* mesh = nullptr;
  engine::Camera* cameraA = nullptr;
  engine::Camera* cameraB = nullptr;
  std::shared_ptr<ZRender::ZRenderModule> module;
};

TEST_F(FramePasses, EachCameraReplaysOnlyWhatWasRecordedForIt) {
  // The shadow-only pass's depth target is a temporary of each camera's frame.
  std::vector<std::string> targetsAtEnd;
  engine::RenderPipelineManager::endCameraRendering().Add(&targetsAtEnd, [&](engine::ScriptableRenderContext& ctx, engine::Camera*) {
    for (const auto& [name, target] : ctx.temporaries())
      targetsAtEnd.push_back(name + (target.descriptor.format == engine::RenderTextureFormatKind::Depth ? " depth" : ""));
  });
  engine::Player::Frame();
  EXPECT_EQ(targetsAtEnd, (std::vector<std::string>{"_CameraDepthAttachment depth", "_CameraDepthAttachment depth"}));
  for (engine::Camera* c : {cameraA, cameraB}) {
    SCOPED_TRACE(c->gameObject()->name());
    const auto draws = engine::FrameRecord::Last().DrawsFor(c);
    ASSERT_EQ(draws.size(), 3u);
    // Before the opaques: the box with the bake-plane shadow material into the depth target.
    EXPECT_EQ(draws[0]->source, DrawSource::PassEvent);
    EXPECT_EQ(draws[0]->passEvent, 250);
    EXPECT_EQ(draws[0]->target, "_CameraDepthAttachment");
    ASSERT_TRUE(draws[0]->material);
    EXPECT_EQ(draws[0]->material->shader()->name(), "Morvane/BakePlaneShadow");
    EXPECT_EQ(draws[0]->shaderPass, 0);
    EXPECT_TRUE(draws[0]->renderer);
    // The pipeline's own opaque step: the box as it is.
    EXPECT_EQ(draws[1]->source, DrawSource::PipelineStep);
    EXPECT_EQ(draws[1]->material.get(), litMaterial);
    EXPECT_TRUE(draws[1]->target.empty());
    // After the opaques: this camera's own buffer draw, and no other.
    const auto replayed = At(c, 300);
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_EQ(ColorIn(*replayed[0]), ColorOf(c));
    EXPECT_EQ(replayed[0], draws[2]);
  }
  // No bake-plane value set: the neutral shadow globals.
  EXPECT_EQ(engine::Shader::GetGlobalVector("_ShadowParam"), (engine::Vector4{1, 1, 1, 4000000}));
  // The shadow-only pass's pooled buffer is reused by the second camera.
  EXPECT_EQ(engine::CommandBufferPool::Made(), 1u);
}

TEST_F(FramePasses, ScriptsSwitchingDrawingOffStopTheReplay) {
  engine::lua::LuaState state;
  ZRender::OpenWorld(state);
  ASSERT_TRUE(state.DoString("ZRender.ZSceneMgr.EnableDraw = false"));
  engine::Player::Frame();
  for (engine::Camera* c : {cameraA, cameraB}) {
    EXPECT_TRUE(At(c, 300).empty());
    EXPECT_EQ(At(c, 250).size(), 1u);  // the shadow-only pass still runs
  }
  ASSERT_TRUE(state.DoString("ZRender.ZSceneMgr.EnableDraw = true"));
  engine::Player::Frame();
  // Nothing cleared the buffer while the passes were off: the next camera replays everything
  // recorded since, then clears.
  EXPECT_EQ(At(cameraA, 300).size(), 3u);
  EXPECT_EQ(At(cameraB, 300).size(), 1u);
}

TEST_F(FramePasses, PausingTheRenderModuleStopsCustomDrawingUntilTheNextFrameAfterUnpausing) {
  engine::GameObject::Create("crowd")->AddComponent<Crowd>();
  engine::lua::LuaState state;
  ZRender::OpenWorld(state);
  EXPECT_TRUE(BonesUploadedByAFrame());
  EXPECT_EQ(Crowd::draws, 1);  // once per frame, not per camera

  ASSERT_TRUE(state.DoString("ZRender.ZRenderModule.Module().Pause = true"));
  EXPECT_FALSE(DrawBuffer::enabled);
  EXPECT_FALSE(ZRender::QuadTreeScene::EnableDraw);
  EXPECT_FALSE(BonesUploadedByAFrame());
  engine::Player::Frame();
  EXPECT_EQ(Crowd::draws, 1);
  // The scene manager's begin-camera handler writes the switch again for every camera.
  EXPECT_TRUE(DrawBuffer::enabled);

  ASSERT_TRUE(state.DoString("ZRender.ZRenderModule.Module().Pause = false"));
  EXPECT_TRUE(ZRender::QuadTreeScene::EnableDraw);
  EXPECT_TRUE(BonesUploadedByAFrame());
  EXPECT_EQ(Crowd::draws, 2);
  // Scripts add and remove sub-frame actions by function.
  ASSERT_TRUE(state.DoString(R"(
    local m = ZRender.ZRenderModule.Module()
    local f = function() end
    m:AddSubAction(f)
    m:AddSubAction(function() end)
    m:AddSubAction(f)
    added = m.subActionCount
    m:RemoveSubAction(f)
    m:RemoveSubAction(f)
    m:RemoveSubAction(f)
    left = m.subActionCount
  )"));
  EXPECT_EQ(state.Globals().Get<int>("added"), 3);
  EXPECT_EQ(state.Globals().Get<int>("left"), 1);
  // Added twice, subscribed once.
  module->Initial();
  EXPECT_EQ(engine::RenderPipelineManager::beginFrameRendering().Count(), 1);
}

TEST_F(FramePasses, BakePlaneGlobalsFollowTheCurrentValueSet) {
  {
    ZRender::BakePlaneValue older;
    ZRender::BakePlaneValue newer;
    newer.BakeGI = Color{0.2f, 0.3f, 0.4f, 1};
    newer.maxShadowDistance = 100;
    newer.BakePlaneRect = {1, 2, 3, 4};
    older.Destory();  // the newer set stays current
    EXPECT_EQ(ZRender::BakePlaneValue::Instance, &newer);
    engine::RenderPipeline::asset()->shadowDistance = 50;  // the camera's shadow range is the smaller
    engine::Player::Frame();
    EXPECT_EQ(engine::Shader::GetGlobalVector("_ShadowParam"), (engine::Vector4{0.2f, 0.3f, 0.4f, 2500}));
    EXPECT_EQ(engine::Shader::GetGlobalVector("_BakePlaneRect"), (engine::Vector4{1, 2, 3, 4}));
  }
  // A destroyed value set is no longer current.
  EXPECT_EQ(ZRender::BakePlaneValue::Instance, nullptr);
  engine::Player::Frame();
  EXPECT_EQ(engine::Shader::GetGlobalVector("_ShadowParam"), (engine::Vector4{1, 1, 1, 4000000}));
  EXPECT_EQ(engine::Shader::GetGlobalVector("_BakePlaneRect"), (engine::Vector4{1, 2, 3, 4}));  // kept
}

}  // namespace

namespace {

TEST_F(FramePasses, PipelineSettingsComeFromBundles) {
  ZRender::RegisterWorldTypes();
  morvane::tools::BundleWriter w;
  const auto feature = w.AddObject("ZRenderFeature", "framework", {{"CastShadow", true}});
  const auto data = w.AddObject("ScriptableRendererData", "renderer",
                                {{"rendererFeatures", {morvane::tools::BundleWriter::Ref(feature)}}});
  const auto asset = w.AddObject("RenderPipelineAsset", "pipeline",
                                 {{"shadowCascadeCount", 2}, {"rendererDataList", {morvane::tools::BundleWriter::Ref(data)}}});
  w.AddAsset("assets/pipeline.asset", asset);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  auto* loaded = bundle->LoadAsset<engine::RenderPipelineAsset>("pipeline");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->shadowCascadeCount, 2);
  engine::RenderPipeline::Install(loaded);
  engine::Player::Frame();
  // The bundle's renderer has only the framework's passes: replay, no shadow-only draw.
  for (engine::Camera* c : {cameraA, cameraB}) {
    EXPECT_EQ(At(c, 300).size(), 1u);
    EXPECT_TRUE(At(c, 250).empty());
  }

  // A settings-only renderer asset marks itself changed on every setter and builds nothing.
  auto* settings = engine::Object::New<ZRender::ShadowOnlyRendererData>();
  settings->setOpaqueLayerMask(1);
  settings->setAccurateGbufferNormals(true);
  EXPECT_EQ(settings->dirtyCount, 2);
  EXPECT_EQ(settings->Create(), nullptr);
  bundle->Unload(true);
}

}  // namespace
