/*
 * Checks the renderer feature that puts the batching pass into the pipeline. Create builds the
 * pass from the settings, the renderer enqueues it for each camera, and running a frame makes a
 * static material and property block shared by later frames. Some tests call the feature or
 * renderer directly, others install a pipeline and run whole frames. Since the shared parts are
 * static, everything is reset on both sides of a test.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Player.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/ScriptableRendererData.h"
#include "pipeline/uibatch/UIRenderObject.h"

namespace {

class UIRenderObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    engine::RenderPipeline::ResetForTests();
    engine::RenderPipelineManager::ResetForTests();
    engine::CommandBufferPool::ResetForTests();
    engine::Camera::ResetForTests();
    // One test switches this static flag on, and left set it would empty the pass list of later
    // tests.
    engine::ScriptableRenderer::removeAllPasses = false;
    UIRenderPass::ResetForTests();
    engine::Log::Reset();
  }
  static engine::ScriptableRendererData* DataWith(UIRenderObject* feature) {
    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    data->rendererFeatures = {feature};
    return data;
  }
};

// The configured event acts as a request with a floor of 600: 0 and 550 are raised, while 700 is
// kept.
TEST_F(UIRenderObjectTest, EventIsRaisedToAfterPostProcessing) {
  struct Case {
    int configured, expected;
  } cases[] = {{550, 600}, {600, 600}, {700, 700}, {0, 600}};
  for (const auto& c : cases) {
    auto* feature = engine::Object::New<UIRenderObject>();
    feature->settings.Event = c.configured;
    // Deliberately set to opaque, to show that the pass filters the transparent queue whatever the
    // setting says.
    feature->settings.filterSettings.renderQueueType = engine::RenderQueueType::Opaque;
    feature->Create();
    ASSERT_TRUE(feature->renderPass);
    EXPECT_EQ(c.expected, feature->renderPass->renderPassEvent) << c.configured;
    EXPECT_EQ(engine::RenderQueueRange::transparent().lowerBound,
              feature->renderPass->m_FilteringSettings.renderQueueRange.lowerBound);
    EXPECT_EQ(3u, feature->renderPass->m_ShaderTagIdList.size());
  }
}

// The feature's pass must be enqueued with default settings, and the global flag must then leave
// the list empty on the next setup.
TEST_F(UIRenderObjectTest, EnqueuedWithoutForceDraw) {
  auto* feature = engine::Object::New<UIRenderObject>();
  engine::ScriptableRenderer renderer(DataWith(feature));
  engine::RenderingData rendering;
  renderer.SetupPasses(rendering);
  ASSERT_EQ(1u, renderer.activePasses().size());
  EXPECT_EQ(feature->renderPass.get(), renderer.activePasses()[0]);
  engine::ScriptableRenderer::removeAllPasses = true;
  renderer.SetupPasses(rendering);
  EXPECT_TRUE(renderer.activePasses().empty());
}

// The shader exists but no canvas is filled, so both cameras go through the pass without a draw,
// and the material is still made.
TEST_F(UIRenderObjectTest, AFrameDrawsNothingAndMakesTheSharedMaterialOnce) {
  engine::Object::New<engine::Shader>(UIRenderPass::ShaderName);
  auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
  asset->rendererDataList = {DataWith(engine::Object::New<UIRenderObject>())};
  engine::RenderPipeline::Install(asset);
  auto* a = engine::GameObject::Create("A")->AddComponent<engine::Camera>();
  auto* b = engine::GameObject::Create("B")->AddComponent<engine::Camera>();
  b->setDepth(1);
  engine::Player::Frame();
  ASSERT_NE(nullptr, UIRenderPass::UIMat());
  EXPECT_EQ(UIRenderPass::ShaderName, UIRenderPass::UIMat()->shader()->name());
  EXPECT_NE(nullptr, UIRenderPass::propertyBlock());
  // Compared by address after a second frame; a new material per frame or per camera would give
  // another pointer.
  engine::Material* first = UIRenderPass::UIMat();
  engine::Player::Frame();
  EXPECT_EQ(first, UIRenderPass::UIMat());
  EXPECT_TRUE(engine::FrameRecord::Last().DrawsFor(a).empty());
  EXPECT_TRUE(engine::FrameRecord::Last().DrawsFor(b).empty());
}

// No shader is created here, so the material cannot be made. Two frames must still log a single
// error, and the property block is made regardless.
TEST_F(UIRenderObjectTest, MissingShaderLogsOnceAndMakesNoMaterial) {
  auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
  asset->rendererDataList = {DataWith(engine::Object::New<UIRenderObject>())};
  engine::RenderPipeline::Install(asset);
  engine::GameObject::Create("A")->AddComponent<engine::Camera>();
  engine::Player::Frame();
  engine::Player::Frame();
  EXPECT_EQ(nullptr, UIRenderPass::UIMat());
  EXPECT_NE(nullptr, UIRenderPass::propertyBlock());
  EXPECT_EQ(1u, engine::Log::Count(engine::LogType::Error));
}

}  // namespace
