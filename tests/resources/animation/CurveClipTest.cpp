/*
 * Builds curve clips as bytes, loads them through AniClip and checks the pose that Sampling and
 * Blend write into BoneEntity entries. Time is given in ticks, eight to a frame, and a position is
 * start + scale * key value, interpolated between keys. A bone drives the entity named in the clip
 * unless a binding map is switched on. Clips are checked when loaded, and a refused clip, or one
 * whose asset is gone, leaves the pose alone.
 */
#include <gtest/gtest.h>

#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "resources/animation/AniClip.h"
#include "tools/content/AnimationWriters.h"

using namespace morvane::Animation;
using morvane::tools::CurveBoneSpec;
using morvane::tools::CurveSpec;
using morvane::tools::WriteCurveClip;

namespace {

class CurveClipTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::Reset(); }
  void TearDown() override {
    engine::Player::Reset();
    engine::Log::Reset();
  }
  static engine::TextAsset* Asset(const char* name, std::vector<uint8_t> bytes) {
    auto* a = engine::Object::New<engine::TextAsset>();
    a->setName(name);
    a->setBytes(std::move(bytes));
    return a;
  }
  // One bone driving entity `target` with a position curve x: keys at frames 0 and 10 of 0 and 100,
  // start 1, scale 0.5 (so 1 .. 51).
  static CurveSpec Position(std::vector<uint16_t> frames = {0, 10}, std::vector<std::array<int32_t, 4>> values = {
                                                                           {0, 0, 0, 0}, {100, 20, 40, 0}}) {
    return CurveSpec{0, false, 1.0f, 0.5f, std::move(frames), std::move(values)};
  }
  static std::vector<BoneEntity> Pose(std::size_t n) { return std::vector<BoneEntity>(n); }
};

TEST_F(CurveClipTest, PositionsInterpolateAndExtrapolateBetweenKeys) {
  AniClip clip;
  clip.Initial(Asset("walk", WriteCurveClip(1, 30, {CurveBoneSpec{1, {Position()}}})));
  ASSERT_TRUE(clip.ok);
  EXPECT_EQ(clip.name, "walk");
  EXPECT_TRUE(clip.loop());
  EXPECT_FLOAT_EQ(clip.Length, 1.0f);
  // Tick 40 is frame 5: the key value 50 gives 1 + 0.5 * 50 = 26. Outside the keys the line is
  // carried on and not clamped: tick 160 is frame 20, value 200, hence 101, and tick -40 gives
  // -24.
  struct {
    int tick;
    float x;
  } cases[] = {{40, 26.0f}, {0, 1.0f}, {80, 51.0f}, {160, 101.0f}, {-40, -24.0f}};
  for (const auto& c : cases) {
    auto pose = Pose(2);
    clip.Sampling(pose, c.tick);
    EXPECT_FLOAT_EQ(pose[1].trans.pos.x, c.x) << "tick " << c.tick;
    EXPECT_EQ(pose[0].trans.pos.x, 0.0f);  // a bone the clip does not drive is left alone
  }
}

TEST_F(CurveClipTest, KeysOnOneFrameSingleKeysAndConstantPositions) {
  // Two keys on one frame would make the interpolation divide by 4 - 4; the first key is used
  // instead, 1 + 0.5 * 10 = 6.
  CurveSpec same = Position({4, 4}, {{10, 0, 0, 0}, {90, 0, 0, 0}});
  CurveSpec single = CurveSpec{2, false, 0.0f, 1.0f, {0}, {{3, 4, 5, 0}}};  // scale curve, one key
  CurveSpec constant = CurveSpec{0, false, 7.0f, 0.0f, {}, {}};             // scale 0: the block is never read
  AniClip clip;
  clip.Initial(Asset("c", WriteCurveClip(0, 30, {CurveBoneSpec{0, {same, single}}, CurveBoneSpec{1, {constant}}})));
  ASSERT_TRUE(clip.ok);
  auto pose = Pose(2);
  clip.Sampling(pose, 32);
  EXPECT_FLOAT_EQ(pose[0].trans.pos.x, 6.0f);  // the first key, no division
  EXPECT_EQ(pose[0].trans.scale, engine::Vector3(3, 4, 5));
  EXPECT_EQ(pose[1].trans.pos, engine::Vector3(7, 7, 7));
}

TEST_F(CurveClipTest, RotationsTakeTheShorterArcAndAreNormalised) {
  // keys (0,0,0,1) and (0,0,0,-1)·ish: the second is negated, so the midpoint stays identity
  CurveSpec rot{1, false, 0, 0, {0, 10}, {{0, 0, 0, 32767}, {0, 0, 23170, -23170}}};
  AniClip clip;
  clip.Initial(Asset("r", WriteCurveClip(0, 30, {CurveBoneSpec{0, {rot}}})));
  ASSERT_TRUE(clip.ok);
  auto pose = Pose(1);
  clip.Sampling(pose, 40);
  const auto& q = pose[0].trans.rot;
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
  EXPECT_LT(q.z, 0.0f);  // halfway toward -45° about z along the shorter way
  // Negated, the second key is about (0, 0, -0.707, 0.707). The midpoint (0, 0, -0.354, 0.854)
  // normalises to w 0.924; without the negation w would be about 0.38 and z positive.
  EXPECT_GT(q.w, 0.9f);
}

TEST_F(CurveClipTest, LongClipsUseSixteenBitFramesAndCounts) {
  // 256 frames is the longest clip in the narrow layout and 257 the shortest in the 16-bit one, so
  // both sides of the switch are read, with the same expected value.
  for (uint16_t frames : {256, 257}) {
    AniClip clip;
    clip.Initial(Asset("long", WriteCurveClip(0, frames, {CurveBoneSpec{0, {Position({0, 200}, {{0, 0, 0, 0}, {200, 0, 0, 0}})}}})));
    ASSERT_TRUE(clip.ok);
    EXPECT_EQ(clip.job.big, frames > 256);
    auto pose = Pose(1);
    clip.Sampling(pose, 8 * 10);
    EXPECT_FLOAT_EQ(pose[0].trans.pos.x, 6.0f);
  }
}

TEST_F(CurveClipTest, BindingMapsChooseTheBoneOfEachEntity) {
  // bone 0 -> x 26 at tick 40, bone 1 -> x 51
  CurveSpec b0 = Position();
  // Both keys hold 100, so this bone gives 1 + 0.5 * 100 = 51 at any tick and can't be mistaken
  // for bone 0.
  CurveSpec b1 = Position({0, 1}, {{100, 0, 0, 0}, {100, 0, 0, 0}});
  const auto bytes = WriteCurveClip(0, 30, {CurveBoneSpec{0, {b0}}, CurveBoneSpec{0, {b1}}});
  AniClip clip;
  clip.Initial(Asset("m", bytes));
  ASSERT_TRUE(clip.ok);
  // Both bones name entity 0 in the clip; with bind set, the map decides instead, one entry per
  // entity holding a bone index.
  clip.bind = true;
  clip.map = {1, 255, 0};  // 8-bit: entity 1 unbound; a 4th entity has no entry (unbound)
  auto pose = Pose(4);
  pose[1].trans.pos.x = -5.0f;
  clip.Sampling(pose, 40);
  EXPECT_FLOAT_EQ(pose[0].trans.pos.x, 51.0f);
  EXPECT_FLOAT_EQ(pose[1].trans.pos.x, -5.0f);
  EXPECT_FLOAT_EQ(pose[2].trans.pos.x, 26.0f);
  EXPECT_FLOAT_EQ(pose[3].trans.pos.x, 0.0f);

  // 6 bytes for 2 entities: 16-bit entries, 1024 = none; an entry past the bone table is skipped
  clip.map = {0, 0, 0x00, 0x04, 9, 0};
  // Read low byte first, the entries are 0, 1024 and 9: entity 0 takes bone 0 and entity 1 stays
  // unbound, keeping its -5.
  auto two = Pose(2);
  two[1].trans.pos.x = -5.0f;
  clip.Sampling(two, 40);
  EXPECT_FLOAT_EQ(two[0].trans.pos.x, 26.0f);
  EXPECT_FLOAT_EQ(two[1].trans.pos.x, -5.0f);
}

TEST_F(CurveClipTest, BlendMovesTowardTheClipByTheWeight) {
  AniClip clip;
  clip.Initial(Asset("b", WriteCurveClip(0, 30, {CurveBoneSpec{0, {Position()}}})));
  auto pose = Pose(1);
  pose[0].trans.pos.x = 10.0f;
  clip.Blend(pose, 40, 0.25f);  // toward 26
  EXPECT_FLOAT_EQ(pose[0].trans.pos.x, 14.0f);
}

TEST_F(CurveClipTest, MalformedClipsAreRefusedAndNeverSample) {
  auto good = WriteCurveClip(0, 30, {CurveBoneSpec{0, {Position()}}});
  auto cut = good;
  cut.resize(cut.size() - 3);  // the last key's values cut short
  // A curve with scale 1 needs keys and is refused without them, unlike the scale 0 curve of the
  // earlier test.
  auto noKeys = WriteCurveClip(0, 30, {CurveBoneSpec{0, {CurveSpec{2, false, 0, 1, {}, {}}}}});
  auto wrongType = good;
  // Byte 0 is the clip type; a wrong one is reported with its own text, so this case searches the
  // log for that and not for the asset name.
  wrongType[0] = 1;
  auto badCurve = good;
  badCurve[9] = 5;  // the bone's first curve is past the curve table
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* log;
  } cases[] = {{"cut", cut, "cut"},
               {"nokeys", noKeys, "nokeys"},
               {"type", wrongType, "资源类型不匹配"},
               {"badcurve", badCurve, "badcurve"},
               {"short", {2, 0, 0}, "short"}};
  for (auto& c : cases) {
    engine::Log::Reset();
    AniClip clip;
    clip.Initial(Asset(c.name, c.bytes));
    EXPECT_FALSE(clip.ok) << c.name;
    EXPECT_EQ(clip.name, c.name);
    EXPECT_TRUE(engine::Log::Contains(c.log)) << c.name;
    auto pose = Pose(1);
    pose[0].trans.pos.x = 3.0f;
    clip.Sampling(pose, 40);
    EXPECT_EQ(pose[0].trans.pos.x, 3.0f);
  }
}

TEST_F(CurveClipTest, AnUnloadedAssetLeavesThePose) {
  AniClip clip;
  auto* asset = Asset("gone", WriteCurveClip(0, 30, {CurveBoneSpec{0, {Position()}}}));
  clip.Initial(asset);
  // Sampling must notice that the asset is gone; with it, x would have been 26 at tick 40.
  engine::Object::DestroyImmediate(asset);
  auto pose = Pose(1);
  clip.Sampling(pose, 40);
  EXPECT_EQ(pose[0].trans.pos.x, 0.0f);
}

}  // namespace
