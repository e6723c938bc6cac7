/*
 * Runs a material pack end to end: a table of names and material records is built into bytes,
 * loaded, prepared by Initial and then asked for materials by index. Requests answer through
 * callbacks recorded as (tag, value) pairs, where the value is the material's index on success and
 * -1 on failure. The tests check when an answer arrives as well as what was built. The shader
 * manager is static state shared with the pack, so the fixture resets it before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Shader.h"
#include "framework/core/MissionTask.h"
#include "resources/materials/MatPack.h"
#include "resources/materials/ShaderManager.h"
#include "resources/packs/TexPack.h"
#include "tests/resources/PackFixture.h"
#include "tools/content/MaterialTableWriter.h"

using ZFramework::Data::MatPack;
using ZFramework::Data::TexPack;
using morvane::Utils::MissionTask;

namespace morvane::test {
namespace {

class MatPackTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    ZRender::ShaderManager::ResetForTests();
    list = engine::Object::New<ShaderList>();
    lit = engine::Object::New<engine::Shader>("Game/Lit");
    list->shaders = {lit};
    ZRender::ShaderManager::shaderList = list;
    // The shader object above is named "Game/Lit", so a material is built only if the lookup
    // ignores case. Records refer to all these tables by position: keyword 1 is "_B", texture 0 is
    // "_MainTex".
    table.shaders = {"game/lit"};
    table.kws = {"_A", "_B"};
    table.floats = {"_F"};
    table.vectors = {"_V"};
    table.textures = {"_MainTex", "_Other"};
  }
  void TearDown() override {
    ZRender::ShaderManager::ResetForTests();
    PackTest::TearDown();
  }
  // A failed ASSERT in a helper leaves only the helper: Initial is then skipped, but the calling
  // test carries on.
  void Ready(MatPack& pack) {
    ASSERT_GE(pack.Load(table.Build()), 0);
    pack.Initial();
  }

  ShaderList* list = nullptr;
  engine::Shader* lit = nullptr;
  // Records must be added before Ready, because the pack is given the bytes Build returns at that
  // moment.
  tools::MaterialTable table;
};

TEST_F(MatPackTest, CullByteGivesCullModeAndDoubleSidedLighting) {
  struct Case {
    uint8_t cull;
    float mode;
    bool doubleSided;
  };
  // The expected results follow the low two bits for the mode and bit 2 for double-sided lighting.
  // 0x06 is binary 110, so mode 2 and double-sided; 0xF9 ends in 001, so mode 1 and single-sided,
  // with its high bits ignored.
  const std::vector<Case> cases{{0x06, 2, true}, {0x01, 1, false}, {0xF9, 1, false}, {0x04, 0, true}};
  for (const Case& c : cases) {
    tools::MaterialRecord r;
    r.cull = c.cull;
    table.materials.push_back(r);
  }
  MatPack pack;
  Ready(pack);
  Answers answers;
  for (int32_t i = 0; i < static_cast<int32_t>(cases.size()); ++i) pack.LoadMatAsync(i, Into(answers), 100 + i);
  EXPECT_TRUE(answers.empty());  // never inside the building call
  PackFrame();
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    engine::Material* m = pack.GetMat(static_cast<int32_t>(i));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetFloat("_Cull"), cases[i].mode);
    EXPECT_EQ(m->doubleSidedGI(), cases[i].doubleSided);
  }
  pack.LoadMatAsync(0, Into(answers), 9);
  EXPECT_EQ(answers.back(), (std::pair<int32_t, int32_t>{9, 0}));  // ready: inside the call
}

TEST_F(MatPackTest, IndexesOutsideTheirTablesSkipTheirEntryAndParallelListsUseTheShorter) {
  // The three keys meet two values: key 0 takes 1.5, key 5 is rejected together with 2.5, and the
  // last key finds no value, so "_F" keeps 1.5.
  tools::MaterialRecord r;
  r.key = {0, 5, 0};    // index 5 lies outside the float table
  r.values = {1.5f, 2.5f};  // shorter than key: the third float is not set
  r.key4 = {3};
  r.vectors = {{1, 2, 3, 4}};
  r.kws = {1, 9};
  // A record holds the texture index, then tiling x and y, then offset x and y. The rejected first
  // record must not stop the second from being applied.
  r.sts = {{7, 2, 2, 0, 0}, {0, 3, 4, 0.5f, 0.25f}};
  table.materials = {r};
  MatPack pack;
  Ready(pack);
  // Cleared after loading so that the error count at the end covers only the build of this one
  // material.
  engine::Log::Clear();
  Answers answers;
  pack.LoadMatAsync(0, Into(answers), 1);
  PackFrame();
  ASSERT_EQ(answers, (Answers{{1, 0}}));
  engine::Material* m = pack.GetMat(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetFloat("_F"), 1.5f);
  EXPECT_TRUE(m->IsKeywordEnabled("_B"));
  EXPECT_FALSE(m->IsKeywordEnabled("_A"));
  const int mainTex = engine::Shader::PropertyToID("_MainTex");
  EXPECT_EQ(m->GetTextureScale(mainTex), engine::Vector2(3, 4));
  EXPECT_EQ(m->GetTextureOffset(mainTex), engine::Vector2(0.5f, 0.25f));
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 4u);  // float 5, vector 3, keyword 9, transform 7
}

TEST_F(MatPackTest, AMissingShaderFailsEveryRequestInsideTheCallAndAnIdOutsideTheTableToo) {
  table.shaders = {"game/lit", "game/gone"};
  tools::MaterialRecord gone;
  gone.shaderName = 1;
  tools::MaterialRecord past;
  past.shaderName = 4;  // no such shader name
  table.materials = {gone, past};
  MatPack pack;
  ASSERT_GE(pack.Load(table.Build()), 0);
  // Clearing between Load and Initial shows that Initial itself reports the shader it could not
  // find.
  engine::Log::Clear();
  pack.Initial();
  EXPECT_TRUE(engine::Log::Contains("未能加载到着色器:game/gone"));
  Answers answers;
  pack.LoadMatAsync(0, Into(answers), 1);
  pack.LoadMatAsync(0, Into(answers), 2);
  pack.LoadMatAsync(1, Into(answers), 3);
  pack.LoadMatAsync(2, Into(answers), 4);
  pack.LoadMatAsync(-1, Into(answers), 5);
  EXPECT_EQ(answers, (Answers{{1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, -1}}));
  // No wait was registered, so the failures above do not depend on a later frame.
  EXPECT_EQ(MissionTask::Max(), 0);
  EXPECT_EQ(pack.GetMat(0), nullptr);
  EXPECT_EQ(pack.GetMat(-1), nullptr);

  // Without a shader list no shader is found.
  ZRender::ShaderManager::shaderList = nullptr;
  MatPack bare;
  Ready(bare);
  bare.LoadMatAsync(0, Into(answers), 6);
  EXPECT_EQ(answers.back(), (std::pair<int32_t, int32_t>{6, -1}));
}

TEST_F(MatPackTest, TexturesAreCountedBeforeTheFirstRequestAndLateAnswersAfterDisposeChangeNothing) {
  const auto cached = Guid(1), later = Guid(2);
  AddTexture(cached, 10);
  AddTexture(later, 20);
  Answers warm;
  TexPack::LoadTexAsyncM(cached, Into(warm), 0);
  // The first texture must be fully loaded before the pack asks for it; otherwise its answers
  // would not arrive inside the build.
  ASSERT_TRUE(PackFramesUntil([&] { return !warm.empty(); }));

  tools::MaterialRecord onlyCached;
  onlyCached.tks = {0, 1, 7};  // 7: outside the texture table, not requested
  onlyCached.texs = {cached, cached, later};
  tools::MaterialRecord waiting;
  waiting.tks = {0};
  waiting.texs = {later};
  table.materials = {onlyCached, waiting};
  MatPack pack;
  Ready(pack);
  Answers answers;
  pack.LoadMatAsync(0, Into(answers), 1);
  // Three keys are listed but key 7 is skipped, leaving 2. The total has to be complete before
  // requesting starts: the first answer comes back at once and would otherwise be taken for the
  // last.
  EXPECT_EQ(pack.materials[0].allTex, 2);
  EXPECT_EQ(pack.materials[0].state, 2);  // both answered inside the build
  pack.LoadMatAsync(1, Into(answers), 2);
  EXPECT_EQ(pack.materials[1].state, 1);
  engine::Handle<engine::Material> built = pack.GetMat(1);
  // Disposing before the next frame leaves both callbacks pending and the second texture still
  // loading.
  pack.Dispose();
  PackFrame();
  // Disposed: the waiting requests complete with their ids; the late texture changes nothing.
  EXPECT_EQ(answers, (Answers{{1, 0}, {2, 1}}));
  // Waits until the late texture has really arrived, so the checks below run after its answer and
  // not before it.
  ASSERT_TRUE(PackFramesUntil([&] { return TexPack::GetTex(TexPack::pairs().at(later)) != nullptr; }));
  EXPECT_FALSE(built);
  EXPECT_EQ(pack.GetMat(1), nullptr);
}

TEST_F(MatPackTest, InitialAgainKeepsBuiltMaterialsOwnedUntilDispose) {
  table.materials = {tools::MaterialRecord{}};
  MatPack pack;
  Ready(pack);
  Answers answers;
  pack.LoadMatAsync(0, Into(answers), 1);
  engine::Handle<engine::Material> first = pack.GetMat(0);
  ASSERT_TRUE(first);
  // Initial runs a second time on the table already loaded. The slot becomes empty, yet the pack
  // must still remember the first material so that Dispose can destroy both.
  pack.Initial();
  EXPECT_EQ(pack.GetMat(0), nullptr);
  pack.LoadMatAsync(0, Into(answers), 2);
  engine::Handle<engine::Material> second = pack.GetMat(0);
  EXPECT_NE(first.get(), second.get());
  pack.Dispose();
  // The handles are checked after a frame, when destruction has taken effect.
  engine::Player::Frame();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
}

TEST_F(MatPackTest, AMalformedTableIsLoggedOnceAndLeavesNoMaterials) {
  table.materials = {tools::MaterialRecord{}};
  auto bytes = table.Build();
  bytes.resize(bytes.size() - 3);
  MatPack pack;
  // A good load comes first, so the empty lists below show that the failed load dropped earlier
  // contents instead of merely adding nothing.
  ASSERT_GE(pack.Load(table.Build()), 0);
  engine::Log::Clear();
  EXPECT_EQ(pack.Load(bytes), -1);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(pack.mats.empty());
  EXPECT_TRUE(pack.shaders.empty());
  pack.Initial();
  EXPECT_TRUE(pack.materials.empty());
}

}  // namespace
}  // namespace morvane::test
