/*
 * Runs player frames and inspects the FrameRecord they leave behind, to check which camera draws
 * what and with which values. Draws come from scene renderers, from immediate Graphics calls
 * queued before the frame, and from command buffers executed by a custom pipeline. Player::Frame
 * turns them into records, and FrameRecord::Last is read afterwards. Further tests cover global
 * shader writes, per-renderer material copies and the component search through children. Player,
 * Camera and Log hold global state, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/graphics/Shader.h"

using namespace engine;

namespace {

class RenderingStepTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Player::Reset();
    Camera::ResetForTests();
    Log::Reset();
  }

  // A camera at the origin looking along +z.
  static Camera* MakeCamera(const char* name, float depth, int mask = -1) {
    // The default mask of -1 has every bit set, so such a camera accepts all layers.
    auto* c = GameObject::Create(name)->AddComponent<Camera>();
    c->setDepth(depth);
    c->setCullingMask(mask);
    return c;
  }
  // Two opposite corners are enough here: they span bounds from -0.5 to 0.5 on each axis, which is
  // what culling needs, and no triangles are rasterised.
  static Mesh* Cube() {
    auto* m = Object::New<Mesh>("cube");
    m->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    return m;
  }
  // Builds a drawable object: the MeshFilter supplies the mesh and the MeshRenderer the material.
  // Each call makes a mesh of its own.
  static MeshRenderer* MakeRenderer(const char* name, const Vector3& at, Material* material, int layer = 0) {
    auto* go = GameObject::Create(name);
    go->setLayer(layer);
    go->transform()->setPosition(at);
    go->AddComponent<MeshFilter>()->setSharedMesh(Cube());
    auto* r = go->AddComponent<MeshRenderer>();
    r->setSharedMaterial(material);
    return r;
  }
  // Returns -1 when the property is absent, so tests should not store -1 as a real value. A
  // property of another kind makes std::get throw.
  static float FloatOf(const DrawRecord& d, const char* name) {
    const ShaderValue* v = FindValue(d.properties, name);
    return v ? std::get<float>(*v) : -1.0f;
  }
};

TEST_F(RenderingStepTest, CamerasSeeRenderersInTheirViewAndMaskInDepthOrder) {
  auto* mat = Object::New<Material>(Object::New<Shader>("Test/Unlit"));
  // Created before the early camera on purpose, so that the order in the record can only come from
  // depth (-1 before 5), not from creation.
  Camera* late = MakeCamera("late", 5.0f);
  Camera* early = MakeCamera("early", -1.0f, ~(1 << 3));  // does not draw layer 3
  // At z = 10 this lies in front of the cameras; the next one, at z = -10, lies behind them and
  // must be culled.
  MeshRenderer* front = MakeRenderer("front", {0, 0, 10}, mat);
  MeshRenderer* behind = MakeRenderer("behind", {0, 0, -10}, mat);
  MeshRenderer* layer3 = MakeRenderer("layer3", {0, 0, 10}, mat, 3);
  MeshRenderer* forcedOff = MakeRenderer("forcedOff", {0, 0, 10}, mat);
  forcedOff->setForceRenderingOff(true);
  MeshRenderer* disabled = MakeRenderer("disabled", {0, 0, 10}, mat);
  disabled->setEnabled(false);

  Player::Frame();
  const FrameRecord& rec = FrameRecord::Last();
  // Keeps the recorded order, so the comparisons below check sequence as well as membership.
  auto renderersOf = [&](Camera* c) {
    std::vector<Renderer*> out;
    for (const DrawRecord* d : rec.DrawsFor(c)) out.push_back(d->renderer.get());
    return out;
  };
  // The early camera renders first; forced-off renderers are visible but not drawn.
  ASSERT_EQ(rec.draws.size(), 3u);
  EXPECT_EQ(rec.draws[0].camera.get(), early);
  EXPECT_EQ(renderersOf(early), (std::vector<Renderer*>{front}));
  EXPECT_EQ(renderersOf(late), (std::vector<Renderer*>{front, layer3}));
  EXPECT_TRUE(front->isVisible());
  EXPECT_TRUE(layer3->isVisible());
  EXPECT_TRUE(forcedOff->isVisible());
  EXPECT_FALSE(behind->isVisible());
  EXPECT_FALSE(disabled->isVisible());
  EXPECT_EQ(rec.draws[0].matrix(), front->transform()->localToWorldMatrix());

  // Once no camera sees it, a renderer is no longer visible.
  late->gameObject()->SetActive(false);
  // Only the late camera accepted layer 3, so switching it off hides layer3, while front is still
  // seen by the early one.
  Player::Frame();
  EXPECT_FALSE(layer3->isVisible());
  EXPECT_TRUE(front->isVisible());
}

TEST_F(RenderingStepTest, ImmediateDrawsReachTheirCamerasWithValuesOfTheirTime) {
  auto* mat = Object::New<Material>(Object::New<Shader>("Test/Unlit"));
  mat->SetFloat("_Base", 1.0f);
  mat->SetFloat("_Shared", 1.0f);
  // The masks accept only layer 2 for a and only layer 4 for b, so the layer of each draw below
  // decides where it may go.
  Camera* a = MakeCamera("a", 0.0f, 1 << 2);
  Camera* b = MakeCamera("b", 1.0f, 1 << 4);
  Mesh* mesh = Cube();

  MaterialPropertyBlock block;
  block.SetFloat("_Shared", 7.0f);
  // With no camera named, the mask decides: layer 4 matches b alone.
  Graphics::DrawMesh(mesh, Matrix4x4::Translate({1, 2, 3}), mat, 4, nullptr, 0, &block, false);
  block.SetFloat("_Shared", 8.0f);  // the draw keeps the value it was given
  // Layer 9 is in neither mask, yet the draw reaches a because the camera is named explicitly.
  Graphics::DrawMesh(mesh, Matrix4x4::identity, mat, 9, a, 0, &block);
  mat->SetFloat("_Base", 2.0f);  // the material is read when the camera records
  Player::Frame();

  const FrameRecord& rec = FrameRecord::Last();
  ASSERT_EQ(rec.draws.size(), 2u);
  // Using at(0) makes a missing draw throw instead of reading past the end of the list.
  const DrawRecord& toA = *rec.DrawsFor(a).at(0);
  const DrawRecord& toB = *rec.DrawsFor(b).at(0);
  EXPECT_EQ(FloatOf(toA, "_Shared"), 8.0f);
  EXPECT_EQ(toA.layer, 9);
  // The block's 7 wins over the material's 1, and the later change to 8 does not reach this draw.
  EXPECT_EQ(FloatOf(toB, "_Shared"), 7.0f);
  // Reads 2, not 1: block values are captured at the call, material values only during the frame.
  EXPECT_EQ(FloatOf(toB, "_Base"), 2.0f);
  EXPECT_FALSE(toB.castShadows);
  EXPECT_EQ(toB.matrix(), Matrix4x4::Translate({1, 2, 3}));
  EXPECT_EQ(toB.mesh.get(), mesh);
  EXPECT_EQ(toB.source, DrawSource::Immediate);

  // The queue is this frame's only.
  Player::Frame();
  EXPECT_TRUE(FrameRecord::Last().draws.empty());
}

TEST_F(RenderingStepTest, ProceduralDrawsCarryTheirBoundsCountAndSettings) {
  auto* mat = Object::New<Material>(Object::New<Shader>("Test/Unlit"));
  Camera* a = MakeCamera("a", 0.0f);
  Camera* b = MakeCamera("b", 1.0f, ~(1 << 6));  // does not see layer 6
  Mesh* mesh = Cube();
  MaterialPropertyBlock block;
  block.SetFloatArray("_Index", {4, 5, 6});
  // Built from centre and full size, so a size of 8 gives the extents of 4 checked below.
  const Bounds bounds({1, 2, 3}, {8, 8, 8});
  // Layer 6 with no named camera: a accepts all layers and records it, while b's mask leaves out
  // bit 6.
  Graphics::DrawMeshInstancedProcedural(mesh, 0, mat, bounds, 3, &block, ShadowCastingMode::Off, true, 6, nullptr,
                                        LightProbeUsage::Off);
  Graphics::DrawMeshInstancedProcedural(mesh, 0, mat, bounds, 0, &block);  // no instances: nothing
  Graphics::DrawMeshInstancedProcedural(nullptr, 0, mat, bounds, 2, &block);
  // Only one error may come from the calls above; the count is reliable because SetUp clears the
  // log.
  EXPECT_EQ(Log::Count(LogType::Error), 1u);
  Player::Frame();

  ASSERT_EQ(FrameRecord::Last().draws.size(), 1u);
  EXPECT_TRUE(FrameRecord::Last().DrawsFor(b).empty());
  const DrawRecord& d = *FrameRecord::Last().DrawsFor(a).at(0);
  EXPECT_TRUE(d.procedural);
  EXPECT_EQ(d.instanceCount, 3);
  EXPECT_EQ(d.bounds.center, Vector3(1, 2, 3));
  EXPECT_EQ(d.bounds.extents, Vector3(4, 4, 4));
  EXPECT_FALSE(d.castShadows);
  EXPECT_TRUE(d.receiveShadows);
  EXPECT_EQ(d.layer, 6);
  EXPECT_EQ(d.lightProbeUsage, LightProbeUsage::Off);
  const ShaderValue* index = FindValue(d.properties, "_Index");
  ASSERT_NE(index, nullptr);
  // The array is stored whole, one entry per instance.
  EXPECT_EQ(std::get<std::vector<float>>(*index), (std::vector<float>{4, 5, 6}));
}

TEST_F(RenderingStepTest, APipelineDrivesTheCamerasAndCommandBuffersRecordTheirValues) {
  auto* mat = Object::New<Material>(Object::New<Shader>("Test/Unlit"));
  Camera* cam = MakeCamera("cam", 0.0f);
  Mesh* mesh = Cube();
  CommandBuffer cb("after opaque");
  MaterialPropertyBlock block;
  block.SetFloat("_Step", 1.0f);
  // Three matrices are supplied but the call below asks for two instances, so the third must not
  // be recorded.
  const Matrix4x4 ms[] = {Matrix4x4::Translate({1, 0, 0}), Matrix4x4::Translate({2, 0, 0}),
                          Matrix4x4::Translate({3, 0, 0})};
  cb.DrawMeshInstanced(mesh, 0, mat, 2, ms, 2, &block);
  // Changed after the draw was recorded; the buffer must still hold 1 when it runs later.
  block.SetFloat("_Step", 2.0f);

  std::vector<Camera*> seen;
  // The pipeline receives the frame's cameras and decides what is drawn. It captures seen and cb
  // by reference, so it must not run once this test body has ended.
  RenderingStep::SetPipeline([&](const std::vector<Camera*>& cameras) {
    seen = cameras;
    for (Camera* c : cameras) {
      // Graphics::ExecuteCommandBuffer takes no camera, so its draws are assigned to the current
      // one. It is cleared again after each camera, so later work is not credited to it.
      RenderingStep::SetCurrentCamera(c);
      Graphics::ExecuteCommandBuffer(cb);
      // Runs the same buffer again, this time naming the camera and the origin of the draws.
      // Executing does not empty the buffer, hence two records in total.
      RenderingStep::ExecuteCommandBuffer(cb, c, {DrawSource::PassEvent, 300, "_CameraColor"});
      RenderingStep::SetCurrentCamera(nullptr);
    }
  });
  Player::Frame();
  EXPECT_EQ(seen, std::vector<Camera*>{cam});
  const FrameRecord& rec = FrameRecord::Last();
  ASSERT_EQ(rec.draws.size(), 2u);
  EXPECT_EQ(rec.draws[0].camera.get(), cam);
  EXPECT_EQ(rec.draws[0].instanceCount, 2);
  EXPECT_EQ(rec.draws[0].matrices[1], Matrix4x4::Translate({2, 0, 0}));
  EXPECT_EQ(rec.draws[0].shaderPass, 2);
  EXPECT_EQ(FloatOf(rec.draws[0], "_Step"), 1.0f);
  EXPECT_EQ(rec.draws[1].source, DrawSource::PassEvent);
  EXPECT_EQ(rec.draws[1].passEvent, 300);
  EXPECT_EQ(rec.draws[1].target, "_CameraColor");

  cb.Clear();
  EXPECT_TRUE(cb.commands().empty());
}

TEST_F(RenderingStepTest, GlobalWritesAreRecordedInOrder) {
  Shader::SetGlobalFloat("_GlobalTime", 1.5f);
  Shader::EnableKeyword("_FOG_ON");
  Shader::SetGlobalVector("_GlobalWind", Vector4(1, 0, 0, 2));
  Shader::SetGlobalFloat("_GlobalTime", 2.5f);
  Shader::DisableKeyword("_FOG_ON");
  Player::Frame();
  const auto& g = FrameRecord::Last().globals;
  // Each write is kept as its own entry, so _GlobalTime appears twice, first with 1.5 and later
  // with 2.5, and keyword switches keep their place among the values.
  ASSERT_EQ(g.size(), 5u);
  EXPECT_EQ(g[0].name, "_GlobalTime");
  EXPECT_EQ(std::get<float>(g[0].value), 1.5f);
  EXPECT_EQ(g[1].kind, GlobalWriteKind::KeywordOn);
  EXPECT_EQ(g[2].valueKind(), ShaderValueKind::Vector);
  EXPECT_EQ(g[4].kind, GlobalWriteKind::KeywordOff);
  // The live state shows only the last write, unlike the record.
  EXPECT_EQ(Shader::GetGlobalFloat("_GlobalTime"), 2.5f);
  EXPECT_FALSE(Shader::IsKeywordEnabled("_FOG_ON"));
}

TEST_F(RenderingStepTest, OwnMaterialIsMadeOnceAndLeavesTheSharedOneAlone) {
  auto* shared = Object::New<Material>(Object::New<Shader>("Test/Unlit"));
  shared->setName("skin");
  MeshRenderer* r = MakeRenderer("r", {0, 0, 10}, shared);
  // The first call copies the shared material and puts the copy in the renderer's slot, which is
  // why sharedMaterial returns it too. Further calls return that same copy.
  Material* own = r->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->name(), "skin (Instance)");
  EXPECT_EQ(r->material(), own);
  EXPECT_EQ(r->sharedMaterial(), own);
  own->SetFloat("_Only", 1.0f);
  // The value set on the copy must not appear in the original, which other renderers may use.
  EXPECT_FALSE(shared->properties().Has("_Only"));
  r->setSharedMaterial(shared);  // a new shared material gets a new copy
  EXPECT_NE(r->material(), own);
}

TEST_F(RenderingStepTest, ComponentsInChildrenDepthFirstSkippingInactive) {
  auto* root = GameObject::Create("root");
  auto* a = GameObject::Create("a");
  auto* a1 = GameObject::Create("a1");
  auto* b = GameObject::Create("b");
  a->transform()->SetParent(root->transform());
  a1->transform()->SetParent(a->transform());
  b->transform()->SetParent(root->transform());
  auto* fr = root->AddComponent<MeshFilter>();
  auto* fa1 = a1->AddComponent<MeshFilter>();
  auto* fb = b->AddComponent<MeshFilter>();
  // Added last on purpose: the result must follow the hierarchy (root, a, a1, b), not the order in
  // which components were added.
  auto* fa = a->AddComponent<MeshFilter>();
  EXPECT_EQ(root->GetComponentsInChildren<MeshFilter>(), (std::vector<MeshFilter*>{fr, fa, fa1, fb}));
  a->SetActive(false);
  // Searching from a component starts at its GameObject. Deactivating a also removes a1, which was
  // not switched off itself, since the whole branch is skipped.
  EXPECT_EQ(fr->GetComponentsInChildren<MeshFilter>(), (std::vector<MeshFilter*>{fr, fb}));
  // Passing true includes inactive objects and restores the full depth-first list.
  EXPECT_EQ(root->GetComponentsInChildren<MeshFilter>(true), (std::vector<MeshFilter*>{fr, fa, fa1, fb}));
}

}  // namespace
