// The batching path's drawing step, driven by a test feature at event 600: one canvas batch list
// drawn over the main camera with the stage camera's view, then the camera's matrices back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/ScriptableRendererData.h"
#include "engine/srp/Volume.h"
#include "engine/ui/Loader.h"
#include "engine/ui/Root.h"
#include "engine/ui/UI.h"
#include "pipeline/UIBlitPass.h"
#include "pipeline/uibatch/Canvas.h"
#include "pipeline/uibatch/UIRenderPass.h"
#include "tests/pipeline/PipelineTestState.h"

using engine::CommandKind;
using engine::Matrix4x4;
using engine::Vector4;
using morvane::Core::ZGUI::BatchBuffer;
using morvane::Core::ZGUI::Batchs;
using morvane::Core::ZGUI::Canvas;

namespace {

// A feature whose pass at 600 draws the current canvas through the batching path.
class DrawUIFeature final : public engine::ScriptableRendererFeature {
 public:
  // The renderer sees this wrapper and never ui, so each call that ui needs must be passed on from
  // here.
  class Pass final : public engine::ScriptableRenderPass {
   public:
    Pass() { renderPassEvent = engine::RenderPassEvents::AfterRenderingPostProcessing; }
    // Forwarded because ui is not enqueued itself; without this line its own Configure would not
    // run before DrawUI.
    void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& d) override { ui.Configure(cmd, d); }
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& data) override {
      // The canvas is looked up while the pass runs, so a test may still change its batch list
      // after the feature and pipeline have been set up.
      ui.DrawUI(context, data, Canvas::CurrentCanvas());
    }
    UIRenderPass ui{"UIRenderObject", engine::RenderPassEvents::AfterRenderingPostProcessing, {},
                    engine::RenderQueueType::Transparent, -1, {}};
  };
  void Create() override {}
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) override {
    // The renderer is handed the address of a member, so the feature must stay alive for as long
    // as the renderer may run the pass.
    renderer.EnqueuePass(&pass);
  }
  Pass pass;
};

// Builds a whole scene for each test: a pipeline with the drawing feature, a main camera, a stage
// with its own camera, and a canvas whose list holds two batches with nothing to draw and one
// filled buffer. The tests then render one frame and read the frame record.
class DrawUI : public ::testing::Test {
 public:
  void SetUp() override {
    // Much of the state is static and outlives a fixture, so it is cleared before building as well
    // as in TearDown.
    ResetAll();
    engine::Application::State().isPlaying = true;
    engine::Screen::SetResolution(1920, 1080);
    engine::ui::Stage::SetScreenSize(1920, 1080);
    // The pass finds its shader by this name, so the object has to exist before the first frame.
    engine::Object::New<engine::Shader>(UIRenderPass::ShaderName);
    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    data->rendererFeatures = {engine::Object::New<DrawUIFeature>()};
    auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
    asset->rendererDataList = {data};
    engine::RenderPipeline::Install(asset);
    auto* mainObject = engine::GameObject::Create("main");
    mainObject->setTag(engine::Camera::MainCameraTag);
    mainObject->transform()->setPosition({0, 2, -8});
    main = mainObject->AddComponent<engine::Camera>();
    // Clears the single UI layer bit and leaves the others set, so the main camera does not pick
    // up stage objects by itself and the batch is the one draw expected of it.
    main->setCullingMask(~(1 << engine::ui::StageCamera::UILayer));

    UIBlitPass::InstallStageHook();  // the UI package hands its camera over when it is enabled
    // Fetched after the hook is in place, because the camera is handed over at the moment it is
    // enabled; the first test checks that UICamera was filled this way.
    stage = engine::ui::UIRoot::Instance();
    // The two factors differ, so a projection that swapped the axes or ignored the scale would not
    // match the expected extents.
    stage->SetScale(2, 0.5f);

    textureA = engine::Object::New<engine::Texture2D>(4, 4);
    textureB = engine::Object::New<engine::Texture2D>(8, 8);
    auto& canvas = Canvas::CurrentCanvas();
    canvas.batchs = std::make_shared<Batchs>();
    Batchs& list = *canvas.batchs;
    list.Reset();
    list.GetBatchBase();                 // a plain batch: no mesh
    list.GetNextBatch()->Clear();        // an empty buffer: no vertices
    // The third entry is the one that should reach the screen; the two before it prove that
    // batches without a mesh or vertices are passed over.
    filled = list.GetNextBatch();
    filled->Clear();
    const engine::Color32 white{255, 255, 255, 255};
    const engine::Vector3 corners[] = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
    // The last argument is the vertex index, so the four corners land in slots 0 to 3. The index
    // list below joins them into two triangles that share the edge between 0 and 2.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(filled->SetVertex(corners[i], white, {0, 0}, {0, 0}, i));
    // The count is set by hand here, and the mesh drawn later is expected to have exactly these 4
    // vertices.
    filled->VertPoint = 4;
    filled->tris = {0, 1, 2, 2, 3, 0};
    // The returned slot decides the shader property: slot 0 is later read back as _MainTex and
    // slot 1 as _t1.
    EXPECT_EQ(filled->CombinationTexture(engine::ui::UITexture::Create(textureA, false)), 0);
    EXPECT_EQ(filled->CombinationTexture(engine::ui::UITexture::Create(textureB, false)), 1);
    // Each record sets different fields, so the checks on MatParams can tell position, rotation
    // and scale apart and notice a record written at the wrong offset.
    morvane::Render::Shift first;
    first.Position = {10, 20, 0};
    morvane::Render::Shift second;
    second.Scale = {2, 2, 1};
    second.Rotation = engine::Quaternion::Euler(0, 0, 90);
    ASSERT_TRUE(filled->Add(first, {0, 0, 100, 100}));
    ASSERT_TRUE(filled->Add(second, {-5, -5, 5, 5}));
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    Canvas::Reset();
    morvane::test::ResetPipelineState();
    UIRenderPass::ResetForTests();
    engine::ui::ResetAll();
    engine::Application::Reset();
    engine::Log::Reset();
  }
  // Keeps the commands the main camera issued at event 600, in recorded order, so work done at
  // other events does not disturb the counts. Draws are read separately through DrawsFor.
  std::vector<const engine::CommandRecord*> Commands() const {
    std::vector<const engine::CommandRecord*> out;
    for (const auto* c : engine::FrameRecord::Last().CommandsFor(main))
      if (c->passEvent == 600) out.push_back(c);
    return out;
  }

  engine::Camera* main = nullptr;
  std::shared_ptr<engine::ui::UIRoot> stage;
  engine::Texture2D* textureA = nullptr;
  engine::Texture2D* textureB = nullptr;
  // Borrowed from the canvas's batch list, which is replaced on each SetUp; read it again from the
  // fixture after that.
  BatchBuffer* filled = nullptr;
};

TEST_F(DrawUI, TheFilledBufferIsTheOneDrawBetweenTheStageCamerasMatricesAndTheCamerasOwn) {
  engine::Player::Frame();
  engine::Camera* ui = engine::ui::StageCamera::main()->camera();
  ASSERT_EQ(UIBlitPass::UICamera.get(), ui);

  const auto draws = engine::FrameRecord::Last().DrawsFor(main);
  ASSERT_EQ(draws.size(), 1u);
  const engine::DrawRecord& d = *draws[0];
  ASSERT_EQ(d.mesh.get(), filled->mesh.get());
  EXPECT_EQ(d.mesh->vertexCount(), 4);
  EXPECT_EQ(d.mesh->subMeshCount(), 1);
  EXPECT_EQ(d.material.get(), UIRenderPass::UIMat());
  EXPECT_EQ(d.shaderPass, 0);
  EXPECT_EQ(d.subMesh, 0);
  // The draw itself carries no placement; position, rotation and scale travel in MatParams
  // instead.
  EXPECT_EQ(d.matrix(), Matrix4x4::identity);
  const auto* zTest = engine::FindValue(d.properties, "_ZTest");
  const auto* zWrite = engine::FindValue(d.properties, "_ZWrite");
  ASSERT_TRUE(zTest && zWrite);
  EXPECT_EQ(std::get<float>(*zTest), 6.0f);  // an overlay canvas: the not-equal test
  EXPECT_EQ(std::get<float>(*zWrite), 0.0f);
  const auto* projection = engine::FindValue(d.properties, "_UIProjection");
  ASSERT_TRUE(projection);
  // Over x ±1920·2/2, y ±1080·0.5/2 at the stage's scale, z −10 to 10.
  EXPECT_EQ(std::get<Matrix4x4>(*projection),
            engine::GetGPUProjectionMatrix(Matrix4x4::Ortho(-1920, 1920, -270, 270, -10, 10), true));
  const auto* mainTex = engine::FindValue(d.properties, "_MainTex");
  const auto* t1 = engine::FindValue(d.properties, "_t1");
  ASSERT_TRUE(mainTex && t1);
  EXPECT_EQ(std::get<engine::TextureValue>(*mainTex).texture.get(), textureA);
  EXPECT_EQ(std::get<engine::TextureValue>(*t1).texture.get(), textureB);
  // Two textures were combined, so the property for a third slot must not be set at all.
  EXPECT_EQ(engine::FindValue(d.properties, "_t2"), nullptr);
  const auto* params = engine::FindValue(d.properties, "MatParams");
  ASSERT_TRUE(params);
  const auto& vectors = std::get<std::vector<Vector4>>(*params);
  // The array keeps a fixed length of 512 however few records are in use. A record takes four
  // vectors in the order rotation, position, scale, rectangle, so record i starts at 4*i: the
  // first record's position is at 1, and the second record's scale is at 4+2=6.
  ASSERT_EQ(vectors.size(), 512u);
  EXPECT_EQ(vectors[1], (Vector4{10, 20, 0, 0}));  // the first record's position
  EXPECT_EQ(vectors[3], (Vector4{0, 0, 100, 100}));
  const engine::Quaternion q = engine::Quaternion::Euler(0, 0, 90);
  EXPECT_EQ(vectors[4], (Vector4{q.x, q.y, q.z, q.w}));  // the second record's rotation
  EXPECT_EQ(vectors[6], (Vector4{2, 2, 1, 0}));
  EXPECT_EQ(vectors[7], (Vector4{-5, -5, 5, 5}));

  // The stage camera's viewport and matrices before the draw, the camera's own after it.
  const auto commands = Commands();
  // Three commands and no more: viewport, stage matrices, restored matrices. The draw is not among
  // them, so its place is checked through the order values below.
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0]->command.kind, CommandKind::SetViewport);
  EXPECT_EQ(commands[0]->command.viewport.width, 1920);
  EXPECT_EQ(commands[0]->command.viewport.height, 1080);
  EXPECT_EQ(commands[1]->command.kind, CommandKind::SetViewProjectionMatrices);
  EXPECT_EQ(commands[1]->command.view, ui->worldToCameraMatrix());
  EXPECT_EQ(commands[1]->command.projection, ui->projectionMatrix());
  EXPECT_EQ(commands[2]->command.kind, CommandKind::SetViewProjectionMatrices);
  EXPECT_EQ(commands[2]->command.view, main->worldToCameraMatrix());
  // The restored projection is the GPU form with the render-texture flag false, whereas the stage
  // projection above is compared as the camera gives it.
  EXPECT_EQ(commands[2]->command.projection, engine::GetGPUProjectionMatrix(main->projectionMatrix(), false));
  EXPECT_LT(commands[1]->order, d.order);
  EXPECT_LT(d.order, commands[2]->order);
  // The draw sees the stage camera's light direction and orthographic values.
  const auto* dir = d.Global("_GlobalCharLightDir");
  const auto* ortho = d.Global("_OrthoParams");
  ASSERT_TRUE(dir && ortho);
  EXPECT_NEAR(std::get<Vector4>(*dir).z, -1.57735f, 1e-4f);
  EXPECT_NEAR(std::get<Vector4>(*ortho).x, 9.6f, 1e-4f);
  // The stage camera's own frame draws no batch.
  EXPECT_TRUE(engine::FrameRecord::Last().DrawsFor(ui).empty());
}

// Each row takes away one thing the drawing step depends on. The first two must leave event 600
// without any command, while a missing batch list is noticed late enough that the camera's
// matrices are still restored.
TEST_F(DrawUI, CamerasAndCanvasesThatGetNoBatch) {
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture and receive the fixture as an
    // argument instead.
    void (*arrange)(DrawUI&);
    bool restored;  // the camera's matrices were still put back
  };
  const std::vector<Row> rows = {
      {"no stage camera", [](DrawUI&) { engine::ui::StageCamera::Reset(); }, false},
      {"texture target", [](DrawUI& t) { t.main->targetTexture = engine::Object::New<engine::Texture2D>(4, 4); }, false},
      {"canvas without batch list", [](DrawUI&) { Canvas::CurrentCanvas().batchs.reset(); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // SetUp has already run once before the body, so the scene is torn down first and each row
    // starts from a fresh one. The change must follow SetUp, which replaces the main camera and
    // the canvas list.
    TearDown();
    SetUp();
    row.arrange(*this);
    engine::Player::Frame();
    EXPECT_TRUE(engine::FrameRecord::Last().DrawsFor(main).empty());
    const auto commands = Commands();
    // For a row that is not restored this demands no command at all, not merely a missing restore.
    EXPECT_EQ(!commands.empty(), row.restored);
    if (row.restored) {
      // The restore has to be the last command, or later passes would go on with the stage
      // camera's view.
      EXPECT_EQ(commands.back()->command.kind, CommandKind::SetViewProjectionMatrices);
      EXPECT_EQ(commands.back()->command.view, main->worldToCameraMatrix());
    }
  }
}

}  // namespace
