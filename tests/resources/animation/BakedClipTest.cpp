/*
 * Builds baked clips as bytes, loads them through BakedClip and checks the poses that Sampling and
 * Blend write into a list of Shift. A clip is cut into parts of up to 256 frames, and a bone in a
 * part has ten channels, stored as a constant, a value per frame or keys. The counting helper
 * makes position x equal the frame number, so a wrong part or frame shows up directly in the
 * result. The fixture resets the log around a test because several checks count or search log
 * entries.
 */
#include <gtest/gtest.h>

#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "resources/animation/BakedClip.h"
#include "tools/content/AnimationWriters.h"

using namespace morvane::Animation;
using morvane::tools::BakedBoneSpec;
using morvane::tools::BakedChannelSpec;
using morvane::tools::BakedPartSpec;
using morvane::tools::WriteBakedClip;

namespace {

BakedChannelSpec Constant(float v) { return BakedChannelSpec{0, v, 0.0f, {}, {}}; }

// A bone with position x from `x`, the other channels constant, rotation identity.
BakedBoneSpec Bone(BakedChannelSpec x) {
  // Channels 0 to 2 are position, 3 to 5 scale and 6 to 9 the rotation with w last, so scale 1 and
  // w 1 give a neutral bone apart from x.
  BakedBoneSpec b;
  for (auto& c : b) c = Constant(0.0f);
  b[0] = std::move(x);
  b[3] = b[4] = b[5] = Constant(1.0f);
  b[9] = Constant(1.0f);
  return b;
}

// Position x = frame number, as a u16 stream, over parts of the clip.
std::vector<BakedPartSpec> Counting(uint16_t frames, int bones = 1) {
  std::vector<BakedPartSpec> parts;
  // For 257 frames this makes two parts, of 256 and 1 frames.
  for (uint16_t first = 0; first < frames; first = static_cast<uint16_t>(first + 256)) {
    BakedPartSpec p;
    p.frameCount = static_cast<uint16_t>(std::min<int>(256, frames - first));
    BakedChannelSpec s{1, 0.0f, 1.0f, {}, {}};
    // Values count from the start of the clip, not of the part: part 1 begins with 256.
    for (uint32_t f = 0; f < p.frameCount; ++f) s.stream.push_back(first + f);
    for (int b = 0; b < bones; ++b) p.bones.push_back(Bone(s));
    parts.push_back(p);
  }
  return parts;
}

class BakedClipTest : public ::testing::Test {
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
  static float XAt(BakedClip& clip, int frame) {
    std::vector<Shift> s(1);
    clip.Sampling(s, frame);
    return s[0].pos.x;
  }
};

TEST_F(BakedClipTest, FramesFallIntoPartsOf256AndClamp) {
  BakedClip clip;
  clip.Initial(Asset("run", WriteBakedClip(1, 257, Counting(257))));
  ASSERT_TRUE(clip.ok);
  EXPECT_EQ(clip.parts.size(), 2u);
  EXPECT_EQ(clip.parts[1].frameCount, 1);
  EXPECT_FLOAT_EQ(clip.Length, 257.0f / 30.0f);
  EXPECT_EQ(XAt(clip, 255), 255.0f);
  EXPECT_EQ(XAt(clip, 256), 256.0f);  // frame 0 of part 1
  // Frames outside the clip clamp to its ends: -3 reads frame 0, and 257 reads 256, the last of
  // 257 frames.
  EXPECT_EQ(XAt(clip, -3), 0.0f);
  EXPECT_EQ(XAt(clip, 257), 256.0f);
  BakedClip one;
  one.Initial(Asset("one", WriteBakedClip(0, 256, Counting(256))));
  EXPECT_EQ(one.parts.size(), 1u);
}

TEST_F(BakedClipTest, EveryChannelFormGivesItsValue) {
  BakedPartSpec p;
  p.frameCount = 20;
  // The value is start + scale * stream, so frame 7 gives 1 + 2 * 100007 = 200015. The stream
  // numbers need more than 16 bits.
  BakedChannelSpec u24{2, 1.0f, 2.0f, {}, {}};
  for (uint32_t f = 0; f < 20; ++f) u24.stream.push_back(100000 + f);
  // Scale 0 makes the stream's 77 drop out, leaving the start value 5.
  BakedChannelSpec flat16{1, 5.0f, 0.0f, std::vector<uint32_t>(20, 77), {}};
  // Keys (10, 100) and (12, 300) give 200 at frame 11, halfway between them.
  BakedChannelSpec keyed24{3, 0.0f, 1.0f, {}, {{10, 100}, {12, 300}}};
  BakedChannelSpec keyed16{4, 0.0f, 0.5f, {}, {{4, 40}}};
  BakedChannelSpec keyed16b{4, 0.0f, 1.0f, {}, {{2, 10}, {6, 50}, {8, 70}}};
  BakedBoneSpec b = Bone(u24);
  b[1] = flat16;
  b[2] = keyed24;
  b[3] = keyed16;
  b[4] = keyed16b;
  p.bones.push_back(b);
  BakedClip clip;
  clip.Initial(Asset("forms", WriteBakedClip(0, 20, {p})));
  ASSERT_TRUE(clip.ok);
  struct {
    int frame;
    float x, y, z, sx, sy;
  } cases[] = {
      {0, 200001, 5, 100, 20, 10},   // before the first keys: the first values
      {7, 200015, 5, 100, 20, 60},   // between keys: linear
      {11, 200023, 5, 200, 20, 70},  // after the last key: the last value
      {10, 200021, 5, 100, 20, 70},
      {19, 200039, 5, 300, 20, 70},
  };
  for (const auto& c : cases) {
    std::vector<Shift> s(1);
    clip.Sampling(s, c.frame);
    EXPECT_FLOAT_EQ(s[0].pos.x, c.x) << c.frame;
    EXPECT_FLOAT_EQ(s[0].pos.y, c.y) << c.frame;
    EXPECT_FLOAT_EQ(s[0].pos.z, c.z) << c.frame;
    EXPECT_FLOAT_EQ(s[0].scale.x, c.sx) << c.frame;
    EXPECT_FLOAT_EQ(s[0].scale.y, c.sy) << c.frame;
  }
}

TEST_F(BakedClipTest, RotationsAreNormalisedAndBlendsClampTheirWeight) {
  BakedPartSpec p;
  p.frameCount = 1;
  BakedBoneSpec b = Bone(Constant(10.0f));
  b[9] = Constant(2.0f);  // (0, 0, 0, 2)
  p.bones.push_back(b);
  BakedClip clip;
  clip.Initial(Asset("rot", WriteBakedClip(0, 1, {p})));
  ASSERT_TRUE(clip.ok);
  std::vector<Shift> s(1);
  clip.Sampling(s, 0);
  EXPECT_EQ(s[0].rot, engine::Quaternion(0, 0, 0, 1));

  // Weight 1.5 has to act as 1: unclamped, x would be 2 + 8 * 1.5 = 14 instead of 10.
  for (float w : {0.0f, 1.0f, 1.5f}) {
    std::vector<Shift> t(1);
    t[0].pos.x = 2.0f;
    t[0].rot = engine::Quaternion(0, 0, 0, 3);
    clip.Blend(t, 0, w);
    EXPECT_FLOAT_EQ(t[0].pos.x, w == 0.0f ? 2.0f : 10.0f);
    EXPECT_EQ(t[0].rot, engine::Quaternion(0, 0, 0, 1));  // renormalised even at weight 0
  }
}

TEST_F(BakedClipTest, MorePartBonesThanTargetsWriteWhatFitsAndLogOnce) {
  BakedClip clip;
  clip.Initial(Asset("wide", WriteBakedClip(0, 4, Counting(4, 3))));
  ASSERT_TRUE(clip.ok);
  // The clip has three bones and the pose two; the third is dropped, and sampling twice must not
  // log twice.
  std::vector<Shift> s(2);
  clip.Sampling(s, 2);
  clip.Sampling(s, 3);
  EXPECT_EQ(s[0].pos.x, 3.0f);
  EXPECT_EQ(s[1].pos.x, 3.0f);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
}

TEST_F(BakedClipTest, MalformedClipsAreRefused) {
  auto good = WriteBakedClip(0, 4, Counting(4));
  auto zeroFrames = good;
  // Bytes 3 and 4 hold the clip's frame count.
  zeroFrames[3] = zeroFrames[4] = 0;
  auto cut = good;
  cut.resize(cut.size() - 2);  // the part reaches past the end
  auto wrongPart = good;
  // The part starts at byte 9, after the clip header, and its own frame count sits 2 bytes in.
  wrongPart[9 + 2] = 3;  // part header says 3 frames for a 4-frame clip
  BakedPartSpec noKeys;
  noKeys.frameCount = 4;
  noKeys.bones.push_back(Bone(BakedChannelSpec{4, 0, 1, {}, {}}));
  auto streamPastPart = good;
  streamPastPart[9 + 16] = 5;  // position x reads slot 5 of a one-slot stream
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"zero", zeroFrames},
               {"cut", cut},
               {"part", wrongPart},
               {"nokeys", WriteBakedClip(0, 4, {noKeys})},
               {"stream", streamPastPart},
               {"short", {1, 0}}};
  for (auto& c : cases) {
    engine::Log::Reset();
    BakedClip clip;
    clip.Initial(Asset(c.name, c.bytes));
    EXPECT_FALSE(clip.ok) << c.name;
    EXPECT_TRUE(engine::Log::Contains(c.name)) << c.name;
    std::vector<Shift> s(1);
    // A marker value: a refused clip must leave the pose as it was.
    s[0].pos.x = -1.0f;
    clip.Sampling(s, 1);
    EXPECT_EQ(s[0].pos.x, -1.0f);
  }
}

}  // namespace
