/*
 * Checks how a skinned mesh gets its bone data into the shared bone texture and is then drawn.
 * Make builds an npc root holding a pose and a body holding the skin from one SkinSpec, a player
 * frame runs them, and the tests read back the draw record, the texels and the error log. The
 * table tests call SetUp and TearDown themselves around each case, so a case sees only its own log
 * entries.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "resources/animation/BakedAnimator.h"
#include "resources/skinning/BoneTBuffer.h"
#include "resources/skinning/SkinRender.h"
#include "tests/resources/skinning/SkinHarness.h"

using namespace morvane::Animation;
using engine::Vector4;

namespace {

struct SkinSpec {
  bool withAnimator = true;
  bool withRenderer = true;
  bool useBps = false;
  bool useMatrix = false;
  std::vector<int16_t> map{0, 1};
  int poseBones = 2;  // the animator's BoneCount
};

class SkinRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Uninstalling first lets SetUp run twice in a row: gtest has already called it once when a
    // table test calls it for its first case.
    morvane::test::SkinHarness::Uninstall();
    engine::Log::Reset();
    harness.Install();
  }
  void TearDown() override {
    morvane::test::SkinHarness::Uninstall();
    engine::Log::Reset();
  }

  SkinRender* Make(const SkinSpec& spec) {
    auto* root = engine::GameObject::Create("npc");
    // The tree stays inactive until the map, flags and bind poses are filled in, so the skin is
    // not activated with half of its data.
    root->SetActive(false);
    if (spec.withAnimator) {
      auto* a = root->AddComponent<BakedAnimator>();
      a->AniState = 2;
      a->BoneCount = spec.poseBones;
      // An identity pose for each bone, so any offset found in the texture comes from the bind
      // pose alone.
      a->shifts.assign(static_cast<std::size_t>(spec.poseBones), {{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}});
    }
    auto* body = engine::GameObject::Create("body");
    body->transform()->SetParent(root->transform());
    auto* mesh = engine::Object::New<engine::Mesh>("body");
    body->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
    if (spec.withRenderer)
      body->AddComponent<engine::MeshRenderer>()->setSharedMaterial(
          engine::Object::New<engine::Material>(engine::Object::New<engine::Shader>("Test/Skin")));
    auto* skin = body->AddComponent<SkinRender>();
    skin->map = spec.map;
    skin->useBps = spec.useBps;
    skin->useMatrix = spec.useMatrix;
    // One unit up in y, which makes a composed bone differ from the bare pose in exactly one
    // component.
    const Runtime::Render::Shift lift{{0, 1, 0}, {0, 0, 0, 1}, {1, 1, 1}};
    skin->bpsS.assign(spec.map.size(), lift);
    skin->bpsM.assign(spec.map.size(), lift.GetMatrix());
    root->SetActive(true);
    return skin;
  }
  static std::size_t Draws() { return engine::FrameRecord::Last().DrawsOfMesh("body").size(); }
  static Vector4 Texel(int row, int col) {
    auto* b = dynamic_cast<BoneTBuffer*>(BoneBuffer::Instance());
    // The buffer is read as rows of 64 texels, so Texel(0, 1) is element 1 and Texel(2, 3) would
    // be element 131.
    return b->texture()->GetPixelData<Vector4>()[static_cast<std::size_t>(row) * 64 + col];
  }
  morvane::test::SkinHarness harness;
};

TEST_F(SkinRenderTest, EachFormWritesItsRowsAndDraws) {
  struct Case {
    SkinSpec spec;
    Vector4 row0;  // bone 1, row 0 of the block
  } cases[] = {
      {{.useBps = false}, {0, 0, 0, 0}},                   // the pose itself
      {{.useBps = true}, {0, 1, 0, 0}},                    // pose ∘ bind pose, Shift form
      {{.useBps = true, .useMatrix = true}, {1, 0, 0, 0}},  // matrix row 0 of pose × bind pose
      {{.useBps = false, .useMatrix = true}, {0, 0, 0, 0}},  // matrix without bind poses: Shift path
  };
  for (const auto& c : cases) {
    SetUp();
    SkinRender* skin = Make(c.spec);
    engine::Player::Frame();
    EXPECT_EQ(skin->point, 0);
    EXPECT_EQ(Draws(), 1u);
    // Identity times the lift leaves (0, 1, 0) as the Shift position, while the first matrix row
    // stays (1, 0, 0, 0) because the y translation sits in the second row.
    EXPECT_EQ(Texel(0, 1), c.row0);
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
    TearDown();
  }
}

TEST_F(SkinRenderTest, MissingPartsLogOnceAndDrawNothing) {
  struct Case {
    SkinSpec spec;
    const char* log;
  } cases[] = {
      {{.withAnimator = false}, "has no animator"},
      {{.withRenderer = false}, "needs a MeshRenderer"},
      {{.useBps = true, .poseBones = 0}, "no bone pose"},
  };
  for (const auto& c : cases) {
    SetUp();
    Make(c.spec);
    engine::Player::Frame();
    // The second frame would raise the error count to 2 if the message were repeated.
    engine::Player::Frame();
    EXPECT_EQ(Draws(), 0u) << c.log;
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u) << c.log;
    EXPECT_TRUE(engine::Log::Contains(c.log)) << c.log;
    TearDown();
  }
}

TEST_F(SkinRenderTest, IndicesOutsideThePoseLogTheAnimatorAndStillDraw) {
  // The pose has two bones, so index 7 lies outside it; the error text is just the root's name.
  Make({.map = {0, 7}});
  engine::Player::Frame();
  EXPECT_EQ(Draws(), 1u);
  EXPECT_EQ(engine::Log::Messages(engine::LogType::Error), std::vector<std::string>{"npc"});

  SetUp();
  SkinRender* empty = Make({.map = {}});
  engine::Player::Frame();
  EXPECT_EQ(empty->point, 0);  // no rows, the current row, and a draw
  EXPECT_EQ(Draws(), 1u);
}

}  // namespace
