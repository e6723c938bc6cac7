// Blits and target bindings in a command buffer as the frame record notes them, and the
// camera-colour blit's swap of the two colour buffers.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/RenderingUtils.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/VolumeComponent.h"

namespace {

// The camera state has a reset of its own beside the player's. Both run before and after each
// test, so no camera or recorded draw carries over.
class BlitTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    engine::Player::Reset();
    engine::Camera::ResetForTests();
  }
};

TEST_F(BlitTest, BlitsAndBindingsSendTheBuffersLaterDrawsToTheirTarget) {
  auto* camera = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
  auto* material = engine::Object::New<engine::Material>(engine::Object::New<engine::Shader>("Copy"));
  engine::RenderTextureDescriptor d;
  d.width = 64;
  d.height = 32;
  auto* rt = engine::Object::New<engine::RenderTexture>(d);
  rt->setName("half");
  auto* source = engine::Object::New<engine::RenderTexture>(d);
  source->setName("source");
  engine::Mesh* quad = engine::RenderingUtils::fullscreenMesh();

  engine::CommandBuffer cmd;
  // A blit with no source still draws with the material, and it leaves its destination bound, so
  // the DrawMesh after it lands in the same texture.
  cmd.Blit(engine::RenderTargetIdentifier::None(), rt, material, 0);
  cmd.DrawMesh(quad, engine::Matrix4x4::identity, material, 0, 1);
  // This target is given by name only, with no texture behind it here.
  cmd.SetRenderTarget("other", engine::RenderBufferLoadAction::Load, engine::RenderBufferStoreAction::Store,
                      engine::RenderBufferLoadAction::Load, engine::RenderBufferStoreAction::Store);
  cmd.DrawMesh(quad, engine::Matrix4x4::identity, material, 0, 2);
  cmd.Blit(source, engine::RenderTargetIdentifier("named"));
  // Until now the commands were only stored; executing them is what fills the frame record read
  // below.
  engine::RenderingStep::ExecuteCommandBuffer(cmd, camera);

  const auto& draws = engine::FrameRecord::Current().draws;
  // Two blits and two mesh draws. Binding a target adds no entry, but it shows in the target of
  // the draw that follows.
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_TRUE(draws[0].blit);
  EXPECT_TRUE(draws[0].blitSource.none);
  EXPECT_EQ(draws[0].target, "half");
  EXPECT_EQ(draws[0].targetTexture.get(), rt);
  // A blit with a material is recorded as a draw of the fullscreen mesh.
  EXPECT_EQ(draws[0].mesh.get(), quad);
  EXPECT_EQ(draws[1].target, "half");
  EXPECT_EQ(draws[2].target, "other");
  // A copy without a material is noted too, with its source.
  EXPECT_FALSE(draws[3].material);
  EXPECT_EQ(draws[3].blitSource.texture.get(), source);
  EXPECT_EQ(draws[3].target, "named");

  // Being drawn to in the record did not create the texture; that takes a call to Create.
  EXPECT_FALSE(rt->IsCreated());
  EXPECT_TRUE(rt->Create());
  rt->Release();
  rt->Release();
  // The second Release found nothing left to release and is not counted.
  EXPECT_EQ(rt->releaseCount(), 1);
  engine::RenderTextureDescriptor empty;
  // The width keeps its default, and Create must refuse such a descriptor.
  empty.height = 8;
  EXPECT_FALSE(engine::RenderTexture(empty).Create());
}

// Does no work of its own; the test needs it only for the Blit it inherits.
class Pass final : public engine::ScriptableRenderPass {
 public:
  void Execute(engine::ScriptableRenderContext&, engine::RenderingData&) override {}
};

TEST_F(BlitTest, CameraColourBlitDrawsIntoTheOtherBufferAndSwaps) {
  engine::ScriptableRenderer renderer(nullptr);
  engine::RenderingData rd;
  rd.cameraData.cameraTargetDescriptor.width = 320;
  rd.cameraData.cameraTargetDescriptor.height = 180;
  // The pass's Blit is handed rd and no renderer, so this pointer is its way to the colour buffers
  // it swaps.
  rd.cameraData.renderer = &renderer;
  // Picks buffer A as the camera colour and sizes it from the descriptor, so it has to run after
  // the width and height are set.
  renderer.SetupPasses(rd);
  EXPECT_EQ(renderer.cameraColorTarget().Name(), "_CameraColorAttachmentA");
  EXPECT_EQ(renderer.cameraColorTarget().texture->width(), 320);

  auto* material = engine::Object::New<engine::Material>(engine::Object::New<engine::Shader>("Blur"));
  engine::CommandBuffer cmd;
  Pass pass;
  pass.Blit(cmd, rd, material, 0);
  // The swap happens while the commands are recorded: cmd is never executed here.
  EXPECT_EQ(renderer.cameraColorTarget().Name(), "_CameraColorAttachmentB");
  ASSERT_EQ(cmd.commands().size(), 2u);
  EXPECT_EQ(cmd.commands()[0].source.Name(), "_CameraColorAttachmentA");
  EXPECT_EQ(cmd.commands()[0].destination.Name(), "_CameraColorAttachmentB");
  // Binds the new colour buffer after the blit, so that later draws in this buffer go to B.
  EXPECT_EQ(cmd.commands()[1].kind, engine::CommandKind::SetRenderTarget);
  EXPECT_EQ(cmd.commands()[1].targetName, "_CameraColorAttachmentB");
  // The next camera starts on A again.
  renderer.SetupPasses(rd);
  EXPECT_EQ(renderer.cameraColorTarget().Name(), "_CameraColorAttachmentA");
}

TEST_F(BlitTest, ClampedIntsBlendToTheNearestAndStayInRange) {
  engine::ClampedIntParameter steps{32, 16, 128};
  engine::ClampedIntParameter to{100, 16, 128};
  // Halfway from 32 to 100 is 32 + 68 × 0.5 = 66.
  steps.InterpFrom(to, 0.5f);
  EXPECT_EQ(steps.value, 66);
  // Values set directly are clamped too: 1000 comes down to the upper bound.
  steps.Override(1000);
  EXPECT_EQ(steps.value, 128);
  engine::IntParameter raw{3};
  // The plain parameter has no range, so its 3 is raised to the lower bound of the one that
  // receives it.
  steps.SetValueFrom(raw);
  EXPECT_EQ(steps.value, 16);
}

}  // namespace
