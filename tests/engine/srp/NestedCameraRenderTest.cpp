// A camera rendered from inside another camera's begin-camera event: it runs its own
// begin-camera handlers, passes and cleanup as a camera frame of its own, nested in the outer
// camera's frame, and the outer camera goes on as if nothing had happened, also when the nested
// render fails.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/GL.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"

using engine::Camera;
using engine::FrameRecord;
using engine::RenderPipelineManager;
using engine::ScriptableRenderContext;

namespace {

std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}

std::string NameOf(const Camera* c) { return c ? c->gameObject()->name() : "none"; }

class JournalPass final : public engine::ScriptableRenderPass {
 public:
  JournalPass() {
    renderPassEvent = engine::RenderPassEvents::BeforeRenderingOpaques;
    profilingName = "JournalPass";
  }
  void Execute(ScriptableRenderContext& context, engine::RenderingData&) override {
    Journal().push_back("pass " + NameOf(context.camera()));
  }
  void FrameCleanup(engine::CommandBuffer&) override { Journal().push_back("cleanup"); }
};

// Enqueues the journal pass; throws for the camera named in `failFor`.
class JournalFeature final : public engine::ScriptableRendererFeature {
 public:
  JournalPass pass;
  std::string failFor;
  void Create() override {}
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& data) override {
    if (NameOf(data.cameraData.camera) == failFor) throw std::runtime_error("feature failed for " + failFor);
    renderer.EnqueuePass(&pass);
  }
};

class NestedRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    outer = engine::GameObject::Create("outer")->AddComponent<Camera>();
    inner = engine::GameObject::Create("inner")->AddComponent<Camera>();
    inner->setEnabled(false);  // rendered on demand only
    feature = engine::Object::New<JournalFeature>();
    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    data->rendererFeatures = {feature};
    auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
    asset->rendererDataList = {data};
    engine::RenderPipeline::Install(asset);
    auto* shader = engine::Object::New<engine::Shader>("s");
    material = engine::Object::New<engine::Material>(shader);
    mesh = engine::Object::New<engine::Mesh>("mirror");
    mesh->setVertices({{-1, -1, -1}, {1, 1, 1}});
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    engine::RenderPipeline::ResetForTests();
    RenderPipelineManager::ResetForTests();
    Camera::ResetForTests();
    engine::Log::Reset();
    Journal().clear();
  }
  // Subscribes, ahead of the handlers there are, a handler that renders `inner` inside every
  // render of `outer`, under inverted culling.
  void NestInner() {
    RenderPipelineManager::beginCameraRendering().AddFirst(&owner, [this](ScriptableRenderContext& ctx, Camera* c) {
      if (c != outer) return;
      engine::GL::invertCulling = true;
      struct Off {
        ~Off() { engine::GL::invertCulling = false; }
      } off;
      engine::RenderPipeline::RenderSingleCamera(ctx, inner);
    });
  }

  Camera* outer = nullptr;
  Camera* inner = nullptr;
  JournalFeature* feature = nullptr;
  engine::Material* material = nullptr;
  engine::Mesh* mesh = nullptr;
  const char owner = 0;
  const char later = 0;
};

TEST_F(NestedRender, TheNestedCameraRendersWholeInsideTheOuterCamerasBeginEvent) {
  // A later handler notes which camera the context holds and queues a draw for that camera.
  RenderPipelineManager::beginCameraRendering().Add(&later, [this](ScriptableRenderContext& ctx, Camera* c) {
    Journal().push_back("begin " + NameOf(c) + " ctx " + NameOf(ctx.camera()) + " current " +
                        NameOf(engine::RenderingStep::currentCamera()));
    engine::Graphics::DrawMesh(mesh, engine::Matrix4x4::identity, material, 0, c);
  });
  NestInner();
  engine::Player::Frame();
  engine::Player::Frame();  // the second frame holds the same (draws for a camera are not left over)

  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "begin inner ctx inner current inner", "pass inner", "cleanup",
                           "begin outer ctx outer current outer", "pass outer", "cleanup",
                           "begin inner ctx inner current inner", "pass inner", "cleanup",
                           "begin outer ctx outer current outer", "pass outer", "cleanup"}));
  const FrameRecord& f = FrameRecord::Last();
  ASSERT_EQ(f.cameraFrames.size(), 2u);
  const auto& outerFrame = f.cameraFrames[0];
  const auto& innerFrame = f.cameraFrames[1];
  EXPECT_EQ(outerFrame.camera.get(), outer);
  EXPECT_EQ(outerFrame.enclosing, -1);
  EXPECT_FALSE(outerFrame.invertCulling);
  EXPECT_EQ(innerFrame.camera.get(), inner);
  EXPECT_EQ(innerFrame.cameraName, "inner");
  EXPECT_EQ(innerFrame.enclosing, 0);
  EXPECT_TRUE(innerFrame.invertCulling);
  EXPECT_TRUE(outerFrame.Holds(innerFrame.order));
  EXPECT_TRUE(outerFrame.Holds(innerFrame.endOrder));
  // The inner frame lies before every pass of the outer camera, and each camera drew its own
  // queued draw once.
  for (const auto* p : f.PassesFor(outer)) EXPECT_GT(p->order, innerFrame.endOrder);
  ASSERT_EQ(f.DrawsFor(inner).size(), 1u);
  EXPECT_TRUE(innerFrame.Holds(f.DrawsFor(inner)[0]->order));
  EXPECT_EQ(f.DrawsFor(outer).size(), 1u);
  EXPECT_FALSE(engine::GL::invertCulling);
}

TEST_F(NestedRender, AFailingNestedRenderLeavesTheOuterCameraWhole) {
  RenderPipelineManager::beginCameraRendering().Add(&later, [](ScriptableRenderContext& ctx, Camera* c) {
    Journal().push_back("begin " + NameOf(c) + " ctx " + NameOf(ctx.camera()));
  });
  NestInner();
  feature->failFor = "inner";
  engine::Player::Frame();

  EXPECT_TRUE(engine::Log::Contains("feature failed for inner"));
  EXPECT_EQ(Journal(), (std::vector<std::string>{"begin inner ctx inner", "begin outer ctx outer", "pass outer",
                                                 "cleanup"}));
  const FrameRecord& f = FrameRecord::Last();
  ASSERT_EQ(f.cameraFrames.size(), 2u);
  EXPECT_TRUE(f.cameraFrames[0].Holds(f.cameraFrames[1].endOrder));  // closed inside the outer one
  EXPECT_FALSE(engine::GL::invertCulling);
}

TEST_F(NestedRender, ASubscribeFirstHandlerRunsAheadOfEarlierOnes) {
  engine::PipelineEvent<int> e("e");
  std::vector<int> seen;
  const char a = 0, b = 0, c = 0;
  e.Add(&a, [&](int) { seen.push_back(1); });
  e.Add(&b, [&](int) { seen.push_back(2); });
  e.AddFirst(&c, [&](int) { seen.push_back(3); });
  e.Raise(0);
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
  EXPECT_TRUE(e.Remove(&c));
  seen.clear();
  e.Raise(0);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
