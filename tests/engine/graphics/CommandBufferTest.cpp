// A command buffer reuses its command slots across clears: what it shows, and what a frame record
// made from it shows, is only what was recorded since the last clear, whatever the slot held.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/graphics/Shader.h"

using namespace engine;

namespace {

// Gives each test a fresh material and two meshes, made after the reset. Two different meshes let
// a test tell a leftover command from a new one.
class CommandBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    material = Object::New<Material>(Object::New<Shader>("Test/Unlit"));
    rock = Object::New<Mesh>("rock");
    tree = Object::New<Mesh>("tree");
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    Player::Reset();
    Camera::ResetForTests();
  }

  // Vectors whose x counts up from the base, so each value shows which draw it came from: Ramp(3,
  // 10) has x = 10, 11, 12.
  static std::vector<Vector4> Ramp(int n, float base) {
    std::vector<Vector4> v;
    for (int i = 0; i < n; ++i) v.emplace_back(base + static_cast<float>(i), 0.0f, 0.0f, 0.0f);
    return v;
  }
  // Translations along x in the same manner: Places(3, 1) moves by 1, 2 and 3.
  static std::vector<Matrix4x4> Places(int n, float base) {
    std::vector<Matrix4x4> v;
    for (int i = 0; i < n; ++i) v.push_back(Matrix4x4::Translate({base + static_cast<float>(i), 0, 0}));
    return v;
  }

  Material* material = nullptr;
  Mesh* rock = nullptr;
  Mesh* tree = nullptr;
};

TEST_F(CommandBufferTest, AfterAClearOnlyTheNewCommandsShowInTheBufferAndTheFrameRecord) {
  CommandBuffer cb("world");
  // Fills three slots with instanced draws of the rock, each with three matrices and two
  // properties. The single draw after the clear has to replace all of that in the slot it takes.
  for (int d = 0; d < 3; ++d) {
    MaterialPropertyBlock block;
    block.SetFloat("_Step", static_cast<float>(d));
    block.SetVectorArray("_Index", Ramp(3, 10.0f * static_cast<float>(d)));
    const auto places = Places(3, static_cast<float>(d));
    cb.DrawMeshInstanced(rock, 1, material, 2, places, 3, &block);
  }
  cb.Clear();
  MaterialPropertyBlock tint;
  tint.SetFloat("_Tint", 0.5f);
  cb.DrawMesh(tree, Matrix4x4::Translate({7, 8, 9}), material, 0, -1, &tint);

  ASSERT_EQ(cb.commands().size(), 1u);
  const RenderCommand& c = cb.commands()[0];
  EXPECT_EQ(c.kind, CommandKind::DrawMesh);
  EXPECT_EQ(c.mesh.get(), tree);
  EXPECT_EQ(c.subMesh, 0);
  EXPECT_EQ(c.shaderPass, -1);
  // A plain draw counts as one instance; a 3 here would be left over from the instanced draw.
  EXPECT_EQ(c.instanceCount, 1);
  EXPECT_EQ(c.matrices, std::vector<Matrix4x4>{Matrix4x4::Translate({7, 8, 9})});
  // One property, not three: the old step and index values must be gone and not merged with the
  // tint.
  ASSERT_EQ(c.properties.values().size(), 1u);
  EXPECT_EQ(c.properties.GetFloat("_Tint"), 0.5f);

  Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
  // The pipeline runs inside Player::Frame and holds the buffer by reference, so the buffer must
  // still exist then. It is executed once for each camera, and with one camera the frame has one
  // draw.
  RenderingStep::SetPipeline([&](const std::vector<Camera*>& cameras) {
    for (Camera* camera : cameras) RenderingStep::ExecuteCommandBuffer(cb, camera, {DrawSource::PassEvent, 300, ""});
  });
  Player::Frame();
  const FrameRecord& rec = FrameRecord::Last();
  ASSERT_EQ(rec.draws.size(), 1u);
  const DrawRecord& d = rec.draws[0];
  EXPECT_EQ(d.camera.get(), cam);
  EXPECT_EQ(d.mesh.get(), tree);
  EXPECT_EQ(d.instanceCount, 1);
  EXPECT_EQ(d.matrices, std::vector<Matrix4x4>{Matrix4x4::Translate({7, 8, 9})});
  ASSERT_NE(FindValue(d.properties, "_Tint"), nullptr);
  EXPECT_EQ(std::get<float>(*FindValue(d.properties, "_Tint")), 0.5f);
  // The frame record takes its properties from the buffer, so names from before the clear must be
  // missing here as well.
  EXPECT_EQ(FindValue(d.properties, "_Step"), nullptr);
  EXPECT_EQ(FindValue(d.properties, "_Index"), nullptr);
}

// Each kind of command, recorded into a slot that held an instanced draw with values: only the
// fields that command sets differ from a fresh command's.
TEST_F(CommandBufferTest, ACommandTakingTheSlotOfAnEarlierOneKeepsNothingOfIt) {
  // One kind of command to test. The first function records it into the reused buffer; the second
  // writes the same fields into a default command, which then serves as the expected result.
  struct Case {
    const char* name;
    std::function<void(CommandBuffer&)> record;
    std::function<void(RenderCommand&)> expect;  // a fresh command with the fields this one sets
  };
  const std::vector<Case> cases = {
      {"SetGlobalVector", [](CommandBuffer& b) { b.SetGlobalVector("_Wind", Vector4(1, 2, 3, 4)); },
       [](RenderCommand& e) {
         e.kind = CommandKind::SetGlobalVector;
         e.globalName = "_Wind";
         e.vector = Vector4(1, 2, 3, 4);
       }},
      {"BeginSample", [](CommandBuffer& b) { b.BeginSample("world"); },
       [](RenderCommand& e) {
         e.kind = CommandKind::BeginSample;
         e.globalName = "world";
       }},
      {"DisableScissorRect", [](CommandBuffer& b) { b.DisableScissorRect(); },
       [](RenderCommand& e) { e.kind = CommandKind::DisableScissorRect; }},
      {"DrawMeshInstancedProcedural",
       [this](CommandBuffer& b) { b.DrawMeshInstancedProcedural(tree, 0, material, 0, 40); },
       [this](RenderCommand& e) {
         e.kind = CommandKind::DrawMeshInstancedProcedural;
         e.mesh = tree;
         e.material = material;
         e.shaderPass = 0;
         // A procedural draw has a count but no matrices, so 40 instances go together with an
         // empty matrix list.
         e.instanceCount = 40;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CommandBuffer cb;
    MaterialPropertyBlock block;
    block.SetVectorArray("_Index", Ramp(4, 1.0f));
    // Leaves submesh 2, pass 1, four matrices and a vector array in the first slot, which the
    // command under test takes after the clear.
    cb.DrawMeshInstanced(rock, 2, material, 1, Places(4, 0.0f), 4, &block);
    cb.SetRenderTarget("_Target", RenderBufferLoadAction::Clear, RenderBufferStoreAction::DontCare,
                       RenderBufferLoadAction::Clear, RenderBufferStoreAction::DontCare);
    cb.Clear();
    k.record(cb);
    ASSERT_EQ(cb.commands().size(), 1u);
    const RenderCommand& c = cb.commands()[0];
    // Starts from the defaults, so a case names just the fields its command sets, and any other
    // difference is a leftover.
    RenderCommand e;
    k.expect(e);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.mesh, e.mesh);
    EXPECT_EQ(c.subMesh, e.subMesh);
    EXPECT_EQ(c.material, e.material);
    EXPECT_EQ(c.shaderPass, e.shaderPass);
    EXPECT_EQ(c.instanceCount, e.instanceCount);
    // Checked directly and not against the expected command, because none of the cases stores
    // matrices or properties. A case added for a command that does would need these two checks
    // changed.
    EXPECT_TRUE(c.matrices.empty());
    EXPECT_TRUE(c.properties.empty());
    EXPECT_EQ(c.globalName, e.globalName);
    EXPECT_EQ(c.vector, e.vector);
    EXPECT_EQ(c.targetName, e.targetName);
  }
}

// A frame recorded again into a cleared buffer lands in the storage of the frame before (that is
// what keeps a warm frame from allocating), with the new frame's values, also when it is smaller.
TEST_F(CommandBufferTest, RecordingAFrameAgainReusesItsStorageWithTheNewValues) {
  CommandBuffer cb;
  const int idIndex = Shader::PropertyToID("_Index");
  // Records one instanced draw with n matrices and n vectors. The block and the matrices are gone
  // when this returns, so the command has to keep its own copies.
  auto frame = [&](int n, float base) {
    MaterialPropertyBlock block;
    block.SetVectorArray(idIndex, Ramp(n, base));
    cb.DrawMeshInstanced(rock, 0, material, 0, Places(n, base), n, &block);
  };
  // Gives null when the property is absent or holds another type, which is why the loop asserts on
  // it before reading through it.
  auto indexArray = [&](const RenderCommand& c) {
    return std::get_if<std::vector<Vector4>>(c.properties.Find(idIndex));
  };
  frame(100, 0.0f);
  // These two addresses are kept for comparison and are not read through after the clear, when the
  // storage might have moved.
  const Matrix4x4* matrices = cb.commands()[0].matrices.data();
  const Vector4* index = indexArray(cb.commands()[0])->data();

  // Neither round is larger than the first frame of 100, so the new values fit the storage already
  // there; a larger one could force it to move. The round of 30 also shows that the 70 old entries
  // past the end are dropped.
  for (const auto& [n, base] : {std::pair{100, 500.0f}, std::pair{30, 900.0f}}) {
    cb.Clear();
    frame(n, base);
    ASSERT_EQ(cb.commands().size(), 1u);
    const RenderCommand& c = cb.commands()[0];
    EXPECT_EQ(c.matrices.data(), matrices);
    ASSERT_NE(indexArray(c), nullptr);
    EXPECT_EQ(indexArray(c)->data(), index);
    EXPECT_EQ(c.instanceCount, n);
    // The same address alone would also hold for stale data, so the contents are compared too:
    // with base 900 the 30 places run from x = 900 to 929.
    EXPECT_EQ(c.matrices, Places(n, base));
    EXPECT_EQ(*indexArray(c), Ramp(n, base));
  }
}

}  // namespace
