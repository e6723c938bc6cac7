// A character template from a bundle loaded through the bundle manager: a curve-clip state
// machine animates a three-bone pose, two instances skin their bodies through the bone texture,
// and the frame record and the uploaded texture show what was drawn and sent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/content/Instantiate.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/MeshRenderer.h"
#include "resources/animation/AniController.h"
#include "resources/animation/BakedAnimator.h"
#include "resources/skinning/BoneTBuffer.h"
#include "resources/skinning/SkinRender.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tests/resources/skinning/SkinHarness.h"
#include "tests/support/StepFrames.h"
#include "tools/content/AnimationWriters.h"

using namespace morvane::Animation;
using namespace morvane::tools;
using engine::Vector3;
using engine::Vector4;

namespace {

constexpr float kPi = 3.14159265358979f;

class AnimationSkinningEndToEnd : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    harness.Install();
  }
  void TearDown() override {
    // The frame step is global state, so it goes back to 0 before later tests run. The harness is
    // removed last, after the bundle fixture has finished its own teardown.
    engine::Time::SetFixedFrameStep(0);
    BundleTest::TearDown();
    morvane::test::SkinHarness::Uninstall();
  }

  // walk: bone 0 moves along x one unit per frame (x = tick / 8);
  // turn: bone 1 turns about y from 0° at frame 0 to 90° at frame 30.
  static BundleWriter Character() {
    BundleWriter w;
    // The last key holds 60 and the curve's scale is 0.5, which gives x = 30 at frame 30, or one
    // unit per frame.
    const auto walk = WriteCurveClip(0, 30, {CurveBoneSpec{0, {CurveSpec{0, false, 0, 0.5f, {0, 30}, {{0, 0, 0, 0}, {60, 0, 0, 0}}}}}});
    // Rotation keys are quaternions in 16-bit integers with 32767 as 1. 23170 / 32767 is about
    // 0.7071, the sine and cosine of 45°, and a half angle of 45° makes a 90° turn about y.
    const auto turn = WriteCurveClip(1, 30, {CurveBoneSpec{1, {CurveSpec{1, false, 0, 0, {0, 30}, {{0, 0, 0, 32767}, {0, 23170, 0, 23170}}}}}});
    const std::size_t walkIdx = w.AddObject("TextAsset", "walk", {{"bytes", w.AddBlob(walk)}});
    w.AddAsset("assets/anim/walk.bytes", walkIdx);
    const std::size_t turnIdx = w.AddObject("TextAsset", "turn", {{"bytes", w.AddBlob(turn)}});
    w.AddAsset("assets/anim/turn.bytes", turnIdx);
    BoneSpec root;
    root.cc = 1;
    root.os = 1;
    BoneSpec arm;
    arm.pos = {0, 1, 0};
    arm.cc = 1;
    arm.os = 2;
    BoneSpec hand;
    hand.pos = {1, 0, 0};
    // State 0 names state 1 as its successor, with a 0.25 s fade that starts 0.1 s into state 1;
    // the -1 leaves state 1 without a successor. The frame loop in the test derives its expected
    // times from these numbers.
    const auto states = WriteStates({{0, 0, 1.0f, 1.0f, 1, 0.25f, 0.1f}, {8, 1, 1.0f, 1.0f, -1, 0, 0}});
    const auto bones = WriteBones({root, arm, hand});
    // References are made from the indices that the Add calls return, so an object has to be added
    // before the one that points at it. The order of clips matters as well: walk is entry 0 and
    // turn is entry 1.
    const std::size_t data = w.AddObject("BakedControllerData", "hero_ctrl",
                                         {{"dat", w.AddBlob(states)},
                                          {"clips", {BundleWriter::Ref(walkIdx), BundleWriter::Ref(turnIdx)}},
                                          {"entry", 0},
                                          {"entitys", w.AddBlob(bones)}});
    w.AddAsset("assets/anim/hero_ctrl.asset", data);
    const std::size_t shader = w.AddShader("assets/shaders/skin.shader", "Game/Skin");
    const std::size_t mat = w.AddMaterial("assets/role/body.mat", BundleWriter::Ref(shader));
    const float xyz[] = {-1, -1, -1, 1, 1, 1};
    const std::size_t mesh = w.AddMesh("assets/role/body.mesh", xyz);
    const std::size_t go = w.AddGameObject("Hero");
    const std::size_t handGo = w.AddGameObject("hand");
    const std::size_t body = w.AddGameObject("body");
    w.AddChild(go, handGo);
    w.AddChild(go, body);
    // hitPos and binds are parallel lists: the hand object is tied to bone 2, and the test later
    // compares its local position and rotation with that bone's shift.
    w.AddComponent(go, "BakedAnimator",
                   {{"AniState", 1},
                    {"BoneCount", 3},
                    {"data", BundleWriter::Ref(data)},
                    {"hitPos", {BundleWriter::Ref(handGo)}},
                    {"binds", {2}}});
    w.AddComponent(body, "MeshFilter", {{"sharedMesh", BundleWriter::Ref(mesh)}});
    w.AddComponent(body, "MeshRenderer", {{"sharedMaterials", {BundleWriter::Ref(mat)}}});
    // Ten numbers per bone: position, rotation quaternion, then scale. With identity values here
    // the skinning step leaves the pose unchanged, so the texture rows can be compared directly
    // with Expected.
    const Json identity = Json::array({0, 0, 0, 0, 0, 0, 1, 1, 1, 1});
    w.AddComponent(body, "SkinRender", {{"map", {0, 1, 2}}, {"useBps", true}, {"bpsS", {identity, identity, identity}}});
    w.AddAsset("assets/role/hero.prefab", go);
    return w;
  }

  // The pose the test expects for bone b: state 0 at tick `walk` blended toward state 1 at tick
  // `turn` by weight w (w = 1 without blending: state 1 alone when walk < 0).
  static Runtime::Render::Shift Expected(int b, int walk, int turn, float w) {
    // Curves run at 240 ticks per second and the clips at 30 frames per second, so 8 ticks make
    // one frame and one unit of x. The weight w does not scale x, because the turn clip has no
    // curve for bone 0 and the walk position stays in full during the fade.
    const float x = walk < 0 ? 0.0f : static_cast<float>(walk) / 8.0f;
    // 240 ticks make the full 90°. State 0 leaves bone 1 unturned, so a blend by w is the same as
    // scaling the angle: tick 120 at w = 0.5 gives 45° * 0.5 = 22.5°.
    const float angle = (turn < 0 ? 0.0f : 0.5f * kPi * static_cast<float>(turn) / 240.0f) * w;
    Runtime::Render::Shift s{{x, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};
    const engine::Quaternion q(0, std::sin(angle / 2), 0, std::cos(angle / 2));
    if (b >= 1) {
      s.pos = {x, 1, 0};
      s.rot = q;
    }
    // The hand rests at (1, 0, 0) from the arm, and turning that about y gives (cos, 0, -sin). At
    // 90° the hand is therefore at (x, 1, -1).
    if (b == 2) s.pos = {x + std::cos(angle), 1, -std::sin(angle)};
    return s;
  }

  // Seconds of state time to curve ticks, truncated.
  static int Tick(float seconds) { return static_cast<int>(static_cast<double>(seconds) * 240.0); }

  // Rows are 64 texels of 16 bytes, so row 3, column 2 starts at byte (3 * 64 + 2) * 16 = 3104.
  // The copy avoids reading floats through a byte pointer.
  static Vector4 Texel(const std::vector<uint8_t>& px, int row, int col) {
    Vector4 v;
    std::memcpy(&v, px.data() + (static_cast<std::size_t>(row) * 64 + col) * sizeof(Vector4), sizeof(v));
    return v;
  }
  // An instance owns three rows from first on, holding position, scale and rotation, with the bone
  // index as the column. Scale is compared exactly because no curve touches it.
  static void ExpectRows(const std::vector<uint8_t>& px, int first, int walk, int turn, float w) {
    for (int b = 0; b < 3; ++b) {
      const auto s = Expected(b, walk, turn, w);
      const Vector4 p = Texel(px, first, b), sc = Texel(px, first + 1, b), r = Texel(px, first + 2, b);
      EXPECT_NEAR(p.x, s.pos.x, 1e-5f) << "bone " << b;
      EXPECT_NEAR(p.y, s.pos.y, 1e-5f) << "bone " << b;
      EXPECT_NEAR(p.z, s.pos.z, 1e-5f) << "bone " << b;
      EXPECT_EQ(sc, Vector4(1, 1, 1, 0));
      EXPECT_NEAR(r.y, s.rot.y, 1e-5f) << "bone " << b;
      EXPECT_NEAR(r.w, s.rot.w, 1e-5f) << "bone " << b;
    }
  }

  morvane::test::SkinHarness harness;
};

TEST_F(AnimationSkinningEndToEnd, CharactersAnimateSkinAndUpload) {
  content.AddBundle("role/hero", Character());
  PutLocal("role/hero");
  Publish();
  std::vector<morvane::test::Answer> answers;
  ABManager::LoadSingleAsync("role/hero", Record(answers), false);
  ASSERT_TRUE(morvane::test::StepFramesUntil([&] { return !answers.empty(); }));
  ASSERT_TRUE(answers[0].hadBundle);
  auto* templ = answers[0].bundle->LoadAsset<engine::GameObject>("hero");
  ASSERT_NE(templ, nullptr);

  // 0.125 has an exact binary form, so frame times add up without rounding and the state
  // boundaries at 0.75 s and 1 s fall exactly on frames 6 and 8. It is set after loading, whose
  // frame count is not fixed.
  engine::Time::SetFixedFrameStep(0.125);
  engine::GameObject* heroes[2] = {engine::Instantiate(templ), engine::Instantiate(templ)};
  // Moves the second hero so that a draw using the wrong instance's matrix would show.
  heroes[1]->transform()->setPosition({2, 0, 5});
  BakedAnimator* animators[2];
  int events[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    animators[i] = heroes[i]->GetComponent<BakedAnimator>();
    ASSERT_NE(animators[i], nullptr);
    animators[i]->PlayCompelete.Add([&events, i](BakedAnimator*) { ++events[i]; });
  }
  auto* body0 = heroes[0]->transform()->Find("body");
  auto* body1 = heroes[1]->transform()->Find("body");
  auto* hand0 = heroes[0]->transform()->Find("hand");
  ASSERT_TRUE(body0 && body1 && hand0);

  for (int frame = 1; frame <= 9; ++frame) {
    engine::Player::Frame();
    // The upload runs on the render thread, so the image bytes may be read only once that thread
    // is idle.
    engine::RenderThread::WaitIdle();
    auto* ctl = dynamic_cast<AniController*>(animators[0]->controller.get());
    ASSERT_NE(ctl, nullptr);
    const float t = 0.125f * static_cast<float>(frame);

    const auto draws = engine::FrameRecord::Last().DrawsOfMesh("body");
    ASSERT_EQ(draws.size(), 2u) << "frame " << frame;
    engine::Transform* bodies[2] = {body0, body1};
    for (int i = 0; i < 2; ++i) {
      engine::Matrix4x4 want = bodies[i]->localToWorldMatrix();
      // The draw matrix is the body's world matrix except for m33, which carries the first texture
      // row of the instance: 0 for the first hero, 3 for the second.
      want.m33 = static_cast<float>(3 * i);
      EXPECT_EQ(draws[static_cast<std::size_t>(i)]->matrix(), want);
      auto* mr = bodies[i]->gameObject()->GetComponent<engine::MeshRenderer>();
      EXPECT_EQ(draws[static_cast<std::size_t>(i)]->material.get(), mr->sharedMaterial());
      EXPECT_NE(mr->sharedMaterial()->name().find("(Instance)"), std::string::npos);
      EXPECT_TRUE(mr->enabled());
      // The renderer stays enabled but is kept from drawing by itself; together with the count of
      // two draws above, this shows that a body is not drawn twice.
      EXPECT_TRUE(mr->forceRenderingOff());
    }

    const auto px = dynamic_cast<BoneTBuffer*>(BoneBuffer::Instance())->texture()->uploadedImage()->bytes();
    ASSERT_EQ(px.size(), 64u * 384u * 16u);
    int walk = Tick(t);
    int turn = -1;
    float w = 1.0f;
    // Frame 6 lies exactly at 0.75 s, where the weight would be 0, so it counts as plain walking.
    // Frame 7 has d = 0.125 and w = 0.5; frame 8 has d = 0.25 and w = 1.
    if (frame >= 7 && frame <= 8) {  // the last 0.25 s cross-fade into state 1 from 0.1 s
      const float d = t - 0.75f;
      w = d / 0.25f;
      turn = Tick(d + 0.1f);
      if (frame == 7) {
        EXPECT_FLOAT_EQ(w, 0.5f);
      }
      // Frame 8 reaches 1 s exactly without passing it, so the completion event has not been
      // raised yet.
      EXPECT_EQ(events[0], 0);
    } else if (frame == 9) {  // past 1 s: state 1 at 0.1 + 0.25 + the overshoot
      EXPECT_EQ(events[0], 1);
      EXPECT_EQ(events[1], 1);
      EXPECT_TRUE(animators[0]->playing);
      EXPECT_EQ(ctl->currentState, 1);
      EXPECT_NEAR(ctl->_time, 0.475f, 1e-5f);
      walk = -1;
      // The tick comes from the controller's own time because 0.475 * 240 = 114 lies on a tick
      // boundary, where a tiny rounding difference would select another tick.
      turn = Tick(ctl->_time);
    }
    ExpectRows(px, 0, walk, turn, w);  // the two instances move in step
    ExpectRows(px, 3, walk, turn, w);
    // The hand transform receives the bone's values unchanged, hence the exact comparison.
    const auto& s2 = animators[0]->shifts[2];
    EXPECT_EQ(hand0->localPosition(), s2.pos);
    EXPECT_EQ(hand0->localRotation(), s2.rot);
  }
}

}  // namespace
