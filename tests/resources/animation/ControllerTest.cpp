#include <gtest/gtest.h>

#include "engine/content/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "resources/animation/AniController.h"
#include "resources/animation/AniRController.h"
#include "resources/animation/BakedAnimator.h"
#include "resources/animation/BakedController.h"
#include "resources/animation/BakedRController.h"
#include "tools/content/AnimationWriters.h"

using namespace morvane::Animation;
using namespace morvane::tools;

namespace {

// Position x = base + frame, a u16 stream; the other channels constant, rotation identity.
std::vector<uint8_t> CountingClip(uint16_t frames, uint32_t base, uint16_t state = 0) {
  BakedPartSpec p;
  p.frameCount = frames;
  BakedBoneSpec b;
  for (auto& c : b) c = BakedChannelSpec{0, 0.0f, 0.0f, {}, {}};
  b[3].start = b[4].start = b[5].start = b[9].start = 1.0f;
  b[0] = BakedChannelSpec{1, 0.0f, 1.0f, {}, {}};
  for (uint32_t f = 0; f < frames; ++f) b[0].stream.push_back(base + f);
  p.bones.push_back(b);
  return WriteBakedClip(state, frames, {p});
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    engine::Time::SetFixedFrameStep(0.125);
  }
  void TearDown() override {
    engine::Time::SetFixedFrameStep(0);
    engine::Player::Reset();
    engine::Log::Reset();
  }
  static engine::TextAsset* Asset(const char* name, std::vector<uint8_t> bytes) {
    auto* a = engine::Object::New<engine::TextAsset>();
    a->setName(name);
    a->setBytes(std::move(bytes));
    return a;
  }
  // An animator made on an inactive object, filled by `fill`, then woken.
  template <class Fill>
  static BakedAnimator* MakeAnimator(Fill fill) {
    auto* go = engine::GameObject::Create("hero");
    go->SetActive(false);
    auto* a = go->AddComponent<BakedAnimator>();
    fill(*a);
    go->SetActive(true);
    return a;
  }
};

TEST_F(ControllerTest, StatesCrossFadeIntoTheirSuccessorAndMoveOn) {
  auto* data = engine::Object::New<BakedControllerData>();
  data->clips = {Asset("idle", CountingClip(60, 0)), Asset("walk", CountingClip(90, 1000))};
  data->dat = WriteStates({{0, 0, 1.0f, 1.0f, 1, 0.25f, 0.1f}, {8, 1, 2.0f, 1.0f, -1, 0.0f, 0.0f}});
  data->entry = 0;
  int events = 0;
  BakedAnimator* a = MakeAnimator([&](BakedAnimator& an) {
    an.AniState = 0;
    an.BoneCount = 1;
    an.data = data;
  });
  a->PlayCompelete.Add([&](BakedAnimator* who) {
    EXPECT_EQ(who, a);
    ++events;
  });
  engine::Player::Frame();
  EXPECT_FALSE(a->playing);  // the baked state machine does not start by itself
  auto* ctl = dynamic_cast<BakedController*>(a->controller.get());
  ASSERT_NE(ctl, nullptr);
  EXPECT_EQ(ctl->currentState, 0);

  ctl->Update(0.875f);  // 0.25 s cross-fade from 0.75 s: weight 0.5, successor at 0.225 s
  EXPECT_FLOAT_EQ(a->shifts[0].pos.x, 26.0f + (1006.0f - 26.0f) * 0.5f);
  EXPECT_EQ(events, 0);
  ctl->Update(0.175f);  // past the end: the successor at offset + duration + the overshoot
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(a->playing);
  EXPECT_EQ(ctl->currentState, 1);
  EXPECT_NEAR(ctl->_time, 0.4f, 1e-5f);
  EXPECT_NEAR(a->shifts[0].pos.x, 1012.0f, 1.0f);  // the successor's clip near 0.4 s (frame 11 or 12)
  ctl->Update(1.62f);  // a looped state wraps with the remainder
  EXPECT_NEAR(ctl->_time, 0.02f, 1e-4f);
  EXPECT_EQ(events, 1);

  EXPECT_FALSE(a->Play("none"));  // stops the animator and leaves no state
  EXPECT_FALSE(a->playing);
  a->playing = true;
  ctl->Update(0.5f);  // a step without a state does nothing
  EXPECT_TRUE(a->Play("walk"));
  EXPECT_EQ(ctl->currentState, 1);
}

TEST_F(ControllerTest, AStateWithoutSuccessorStopsAfterItsEventAndStillSamples) {
  auto* data = engine::Object::New<BakedControllerData>();
  data->clips = {Asset("once", CountingClip(60, 0))};
  data->dat = WriteStates({{0, 0, 1.0f, 1.0f, -1, 0.0f, 0.0f}, {8, 0, 0.0f, 1.0f, -1, 0.0f, 0.0f}});
  data->entry = 0;
  BakedAnimator* a = MakeAnimator([&](BakedAnimator& an) {
    an.BoneCount = 1;
    an.data = data;
  });
  bool playingInEvent = false;
  a->PlayCompelete.Add([&](BakedAnimator* who) { playingInEvent = who->playing; });
  engine::Player::Frame();
  a->playing = true;
  auto* ctl = static_cast<BakedController*>(a->controller.get());
  ctl->Update(1.2f);
  EXPECT_TRUE(playingInEvent);  // the event comes first, then playing is cleared
  EXPECT_FALSE(a->playing);
  EXPECT_FLOAT_EQ(a->shifts[0].pos.x, 36.0f);
  ctl->currentState = 1;  // looped, length 0: the time goes to 0 instead of NaN
  ctl->_time = 0.0f;
  ctl->Update(0.5f);
  EXPECT_EQ(ctl->_time, 0.0f);
}

TEST_F(ControllerTest, CurveStateMachineComposesTheBindPoseAndMovesAttachments) {
  // bone 0 at the origin, bone 1 one unit along x under it, bone 2 one unit along y under bone 1;
  // the clip moves bone 0 along x: 0 at frame 0, 120 at frame 30 (4 per frame).
  auto* data = engine::Object::New<BakedControllerData>();
  BoneSpec root;
  root.cc = 1;
  root.os = 1;
  BoneSpec b1;
  b1.pos = {1, 0, 0};
  b1.cc = 1;
  b1.os = 2;
  BoneSpec b2;
  b2.pos = {0, 1, 0};
  data->entitys = WriteBones({root, b1, b2});
  data->clips = {Asset("walk", WriteCurveClip(1, 30, {CurveBoneSpec{0, {CurveSpec{0, false, 0, 1, {0, 30}, {{0, 0, 0, 0}, {120, 0, 0, 0}}}}}}))};
  data->dat = WriteStates({{8, 0, 1.0f, 1.0f, -1, 0, 0}});
  data->entry = 0;
  auto* hand = engine::GameObject::Create("hand");
  BakedAnimator* a = MakeAnimator([&](BakedAnimator& an) {
    an.AniState = 1;
    an.BoneCount = 3;
    an.data = data;
    an.hitPos = {hand->transform()};
    an.binds = {2};
  });
  engine::Player::Frame();
  EXPECT_TRUE(a->playing);  // the curve state machine enters its entry state
  auto* ctl = dynamic_cast<AniController*>(a->controller.get());
  ASSERT_NE(ctl, nullptr);
  const float t = ctl->_time;
  const float x = static_cast<float>(static_cast<int>(t * 240.0f)) / 8.0f * 4.0f;
  EXPECT_FLOAT_EQ(a->shifts[0].pos.x, x);
  EXPECT_EQ(a->shifts[1].pos, engine::Vector3(x + 1, 0, 0));
  EXPECT_EQ(a->shifts[2].pos, engine::Vector3(x + 1, 1, 0));
  EXPECT_EQ(hand->transform()->localPosition(), a->shifts[2].pos);
}

TEST_F(ControllerTest, RefusedSetUpsLeaveTheAnimatorInert) {
  auto* cyclic = engine::Object::New<BakedControllerData>();
  BoneSpec loop;
  loop.cc = 1;
  loop.os = 0;  // the root is its own child
  cyclic->entitys = WriteBones({loop});
  cyclic->dat = WriteStates({{8, 0, 1.0f, 1.0f, -1, 0, 0}});
  cyclic->entry = 0;
  BakedAnimator* a = MakeAnimator([&](BakedAnimator& an) {
    an.AniState = 1;
    an.BoneCount = 1;
    an.data = cyclic;
  });
  EXPECT_TRUE(engine::Log::Contains("no tree"));
  engine::Player::Frame();
  EXPECT_FALSE(a->playing);

  engine::Log::Reset();
  BakedAnimator* shortPose = MakeAnimator([&](BakedAnimator& an) {
    an.AniState = 2;
    an.BoneCount = 4;
    an.shifts.resize(2);
  });
  engine::Player::Frame();
  EXPECT_FALSE(shortPose->usable());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
}

TEST_F(ControllerTest, ClipsPlayedByNameEndOnTheirLastFrame) {
  BakedAnimator* a = MakeAnimator([&](BakedAnimator& an) {
    an.AniState = 2;
    an.BoneCount = 1;
  });
  a->AddClip(Asset("jump", CountingClip(12, 0)));
  a->AddClip(Asset("jump", CountingClip(12, 500)));
  int events = 0;
  a->PlayCompelete.Add([&](BakedAnimator*) { ++events; });
  engine::Player::Frame();
  ASSERT_TRUE(a->Play("jump"));
  auto* ctl = static_cast<BakedRController*>(a->controller.get());
  EXPECT_EQ(ctl->currentClip, ctl->clips[0]);  // the first of the name
  ctl->Update(0.2f);
  EXPECT_FLOAT_EQ(a->shifts[0].pos.x, 6.0f);
  ctl->Update(0.3f);  // frame 15 of 12: the last frame, once
  EXPECT_FLOAT_EQ(a->shifts[0].pos.x, 11.0f);
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(a->playing);
  a->Clear();
  EXPECT_FALSE(a->ExistClip("jump"));
  EXPECT_TRUE(a->Clips().empty());
  EXPECT_NE(ctl->currentClip, nullptr);  // the current clip stays

  BakedAnimator* curve = MakeAnimator([&](BakedAnimator& an) {
    an.AniState = 3;
    an.BoneCount = 1;
    auto* d = engine::Object::New<BakedControllerData>();
    d->entitys = WriteBones({BoneSpec{}});
    an.data = d;
  });
  curve->AddClip(Asset("wave", WriteCurveClip(0, 10, {CurveBoneSpec{0, {CurveSpec{0, false, 0, 1, {0, 9}, {{0, 0, 0, 0}, {90, 0, 0, 0}}}}}})));
  int curveEvents = 0;
  curve->PlayCompelete.Add([&](BakedAnimator*) { ++curveEvents; });
  engine::Player::Frame();
  ASSERT_TRUE(curve->Play("wave"));
  auto* rc = static_cast<AniRController*>(curve->controller.get());
  rc->Update(10.0f / 30.0f);
  EXPECT_EQ(rc->curFrame, 9 * 8);  // the last frame's tick
  EXPECT_FLOAT_EQ(curve->shifts[0].pos.x, 90.0f);
  EXPECT_EQ(curveEvents, 1);
  EXPECT_FALSE(curve->playing);
}

}  // namespace
