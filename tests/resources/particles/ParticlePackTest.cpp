#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "resources/particles/ParticlePack.h"
#include "tools/content/BinaryWriter.h"
#include "tools/content/ParticleBlobWriter.h"

using engine::ParticleSystem;
using engine::ParticleSystemRenderer;
using morvane::tools::BinaryWriter;
using morvane::tools::ModuleRecordWriter;
using morvane::tools::PackedColor;
using morvane::tools::PackedCurve;
using morvane::tools::PackedGradient;
using morvane::tools::ParticleBlobWriter;
using ZFramework::Data::ParticlePack;

namespace {

// Module-mask bits.
constexpr uint32_t kEmission = 1u << 0, kLimitVelocity = 1u << 3, kSizeOverLifetime = 1u << 9,
                   kSizeBySpeed = 1u << 10, kRotation = 1u << 11, kNoise = 1u << 14, kCollision = 1u << 15,
                   kSheet = 1u << 18, kTrail = 1u << 20, kCustom = 1u << 21, kRender = 1u << 22;

// A main record with nothing but its header and a start-colour gradient header.
std::vector<uint8_t> PlainMain(int32_t flags = 0, uint32_t modes = 0) {
  ModuleRecordWriter w;
  w.I32(flags).U24(modes).Gradient({});
  return w.bytes();
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ParticlePackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
  }
  void TearDown() override { engine::Player::Reset(); }

  ParticleSystem* NewSystem() { return engine::GameObject::Create("fx")->AddComponent<ParticleSystem>(); }
  ParticleSystemRenderer* RendererOf(ParticleSystem* ps) { return ps->GetComponent<ParticleSystemRenderer>(); }
};

TEST_F(ParticlePackTest, TheFiftyByteBlobRestoresTheMainRecordAndPlays) {
  BinaryWriter hand;
  hand.Int32(36);
  for (int i = 0; i < 8; ++i) hand.Int32(0);
  hand.Int24(42).Int24(0);
  for (int i = 0; i < 8; ++i) hand.Byte(0);
  ASSERT_EQ(hand.size(), 50u);

  ParticleBlobWriter w;
  w.AddSystem(0, PlainMain());
  const auto blob = w.Build();
  ASSERT_EQ(blob, hand.bytes());

  ParticlePack pack;
  pack.Initial(blob);
  EXPECT_FALSE(pack.curves.present || pack.colorKeys.present || pack.alphaKeys.present || pack.bursts.present ||
               pack.allStreams.present);
  auto* ps = NewSystem();
  ps->edit().main.startColor = engine::MinMaxGradient::Of(engine::Color(1, 1, 1, 1));
  ASSERT_TRUE(pack.Load(0, ps));
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->modules().main.simulationSpace, engine::ParticleSystemSimulationSpace::Local);
  EXPECT_EQ(ps->modules().main.scalingMode, engine::ParticleSystemScalingMode::Hierarchy);
  EXPECT_EQ(ps->modules().main.emitterVelocityMode, engine::ParticleSystemEmitterVelocityMode::Transform);
  EXPECT_EQ(ps->modules().main.stopAction, engine::ParticleSystemStopAction::None);
  EXPECT_EQ(ps->modules().main.cullingMode, engine::ParticleSystemCullingMode::Automatic);
  EXPECT_EQ(ps->modules().main.ringBufferMode, engine::ParticleSystemRingBufferMode::Disabled);
  EXPECT_EQ(ps->modules().main.startColor.mode, engine::ParticleSystemGradientMode::Color);
  EXPECT_EQ(ps->modules().main.startColor.color().a, 0.0f);
  EXPECT_EQ(ps->modules().main.startColor.color().r, 0.0f);
  // Unflagged options keep what a fresh component has.
  EXPECT_FLOAT_EQ(ps->modules().main.duration, 5.0f);
  EXPECT_FALSE(ps->modules().sizeOverLifetime.enabled);
}

TEST_F(ParticlePackTest, MainRecordReadsOnlyTheChosenAxesAndKeepsEnumerationNumbers) {
  ModuleRecordWriter m;
  // F 10 clear with F 18, 19, 20: one start size; F 28 with ring-buffer mode 1: no loop range;
  // stop action 3 and culling mode 3 kept as read; then the gradient (mode 2 with values).
  const int32_t f = 3 << 6 | 1 << 18 | 1 << 19 | 1 << 20 | 1 << 26 | 1 << 28;
  const uint32_t modes = 3 | 1 << 2 | 3 << 10;
  PackedGradient two;
  two.mode = 2;
  two.values = true;
  two.lower = {255, 0, 0, 255};
  two.upper = {0, 0, 255, 128};
  m.I32(f).U24(modes).Curve(PackedCurve::TwoConstants(1.5f, 2.5f)).Gradient(two).F32(0.25f);
  ParticleBlobWriter w;
  w.AddSystem(0, m.bytes());
  ParticlePack pack;
  pack.Initial(w.Build());
  auto* ps = NewSystem();
  ASSERT_TRUE(pack.Load(0, ps));
  EXPECT_EQ(ps->modules().main.startSizeX.mode, engine::ParticleSystemCurveMode::TwoConstants);
  EXPECT_FLOAT_EQ(ps->modules().main.startSizeX.constantMin, 1.5f);
  EXPECT_FLOAT_EQ(ps->modules().main.startSizeX.constantMax, 2.5f);
  EXPECT_EQ(ps->modules().main.startSizeX.curveMultiplier, 0.0f);
  EXPECT_FLOAT_EQ(ps->modules().main.startSizeY.constant(), 1.0f);
  EXPECT_EQ(ps->modules().main.startColor.mode, engine::ParticleSystemGradientMode::TwoColors);
  EXPECT_FLOAT_EQ(ps->modules().main.startColor.colorMin.r, 1.0f);
  EXPECT_FLOAT_EQ(ps->modules().main.startColor.colorMax.a, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(ps->modules().main.simulationSpeed, 0.25f);
  EXPECT_EQ(static_cast<int>(ps->modules().main.stopAction), 3);
  EXPECT_EQ(static_cast<int>(ps->modules().main.cullingMode), 3);
  EXPECT_EQ(ps->modules().main.ringBufferLoopRange.y, 1.0f);  // untouched
}

TEST_F(ParticlePackTest, SharedTableEntriesAreOneObjectAndBurstsKeepTheCursor) {
  ParticleBlobWriter w;
  const uint16_t flat = w.AddCurve({{0, 1}, {1, 1}});
  const uint16_t ramp = w.AddCurve({{0, 0, 0, 0, 0.5f, 0.5f, 3}, {1, 2}});
  const uint16_t ck = w.AddColorKeys({{{255, 0, 0, 255}, 0}, {{0, 255, 0, 255}, 1}});
  const uint16_t ak = w.AddAlphaKeys({{0, 1}, {1, 0}});
  (void)ck;
  (void)ak;
  (void)flat;
  const uint16_t bursts = w.AddBursts({{0.5f, 1, PackedCurve::Curve(ramp), 2, 0.1f, 1.0f},
                                       {1.0f, 7, PackedCurve::TwoConstants(3, 4), 1, 0, 0.5f}});
  // Emission: rate over time as curve `ramp`, bursts by index; then size over lifetime.
  auto emission = [&] {
    ModuleRecordWriter e;
    e.U8(1 | 1 << 4 | 1 << 6 | 1 << 7).U16(ramp).U16(bursts);
    return e.bytes();
  };
  ModuleRecordWriter size;
  size.U8(1 << 0 | 1 << 3).U8(0).F32(0.75f).F32(2.0f);
  w.AddSystem(kEmission | kSizeOverLifetime, Join({PlainMain(), emission(), size.bytes()}));
  w.AddSystem(kEmission, Join({PlainMain(), emission()}));
  ParticlePack pack;
  pack.Initial(w.Build());
  auto* a = NewSystem();
  auto* b = NewSystem();
  ASSERT_TRUE(pack.Load(0, a));
  ASSERT_TRUE(pack.Load(1, b));

  EXPECT_EQ(a->modules().emission.rateOverTime.curve().get(), b->modules().emission.rateOverTime.curve().get());
  EXPECT_EQ(a->modules().emission.rateOverTime.curve().get(), pack.curves.entries[ramp].get());
  ASSERT_TRUE(a->modules().emission.bursts);
  EXPECT_EQ(a->modules().emission.bursts.get(), b->modules().emission.bursts.get());
  const auto& list = *a->modules().emission.bursts;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].count.curve().get(), pack.curves.entries[ramp].get());
  EXPECT_EQ(list[0].cycleCount, 2);
  EXPECT_EQ(list[1].count.mode, engine::ParticleSystemCurveMode::TwoConstants);  // whole-byte mode 7
  EXPECT_FLOAT_EQ(list[1].count.constantMax, 4.0f);
  const auto& key = pack.curves.entries[ramp]->keys()[0];
  EXPECT_EQ(key.weightedMode, engine::WeightedMode::Both);
  EXPECT_FLOAT_EQ(key.inWeight, 0.5f);
  // The record after the bursts is read from where the bursts' index ended.
  EXPECT_TRUE(a->modules().sizeOverLifetime.enabled);
  EXPECT_FALSE(a->modules().sizeOverLifetime.separateAxes);
  EXPECT_FLOAT_EQ(a->modules().sizeOverLifetime.x.constant(), 0.75f);
  EXPECT_FLOAT_EQ(a->modules().sizeOverLifetime.xMultiplier, 2.0f);
  EXPECT_FALSE(pack.curves.entries[flat]);  // never used, never read
}

// Start lifetime (F 16, mode bits 6-7) and start speed (F 17, mode bits 8-9) of the main record.
TEST_F(ParticlePackTest, CurveValuesShareTheirCurvesAndAReloadReplacesEveryPartOfThem) {
  ParticleBlobWriter w;
  const uint16_t c0 = w.AddCurve({{0, 1}});
  const uint16_t c1 = w.AddCurve({{0, 2}, {1, 3}});
  ModuleRecordWriter curves;
  curves.I32(1 << 16 | 1 << 17).U24(2 << 6 | 1 << 8);
  curves.Curve(PackedCurve::TwoCurves(c0, c1)).Curve(PackedCurve::Curve(c1)).Gradient({});
  ModuleRecordWriter constants;
  constants.I32(1 << 16 | 1 << 17).U24(0 << 6 | 3 << 8);
  constants.Curve(PackedCurve::Constant(0.0f)).Curve(PackedCurve::TwoConstants(1, 2)).Gradient({});
  w.AddSystem(0, curves.bytes());
  w.AddSystem(0, constants.bytes());
  ParticlePack pack;
  pack.Initial(w.Build());
  auto* a = NewSystem();
  auto* b = NewSystem();
  ASSERT_TRUE(pack.Load(0, a));
  ASSERT_TRUE(pack.Load(0, b));

  const auto& life = a->modules().main.startLifetime;
  EXPECT_EQ(life.mode, engine::ParticleSystemCurveMode::TwoCurves);
  EXPECT_EQ(life.curveMin().get(), pack.curves.entries[c0].get());
  EXPECT_EQ(life.curveMax().get(), pack.curves.entries[c1].get());
  EXPECT_EQ(life.curves.get(), b->modules().main.startLifetime.curves.get());
  const auto& speed = a->modules().main.startSpeed;
  EXPECT_EQ(speed.mode, engine::ParticleSystemCurveMode::Curve);
  EXPECT_EQ(speed.curve().get(), pack.curves.entries[c1].get());
  EXPECT_FALSE(speed.curveMin());
  EXPECT_EQ(speed.curves.get(), b->modules().main.startSpeed.curves.get());

  // Loaded again with constants: no curve is left behind, and a zero read replaces a negative
  // zero.
  a->edit().main.startLifetime.constantMax = -0.0f;
  ASSERT_TRUE(pack.Load(1, a));
  const auto& life1 = a->modules().main.startLifetime;
  EXPECT_EQ(life1.mode, engine::ParticleSystemCurveMode::Constant);
  EXPECT_FALSE(life1.curves);
  EXPECT_FALSE(life1.curve());
  EXPECT_FALSE(std::signbit(life1.constantMax));
  const auto& speed1 = a->modules().main.startSpeed;
  EXPECT_EQ(speed1.mode, engine::ParticleSystemCurveMode::TwoConstants);
  EXPECT_FALSE(speed1.curves);
  EXPECT_FLOAT_EQ(speed1.constantMin, 1.0f);
  EXPECT_FLOAT_EQ(speed1.constantMax, 2.0f);
  // The other system still holds the shared curves.
  EXPECT_EQ(b->modules().main.startLifetime.curveMax().get(), pack.curves.entries[c1].get());
}

TEST_F(ParticlePackTest, SystemsRestoredFromOneRecordShareOneModuleSetUntilOneChanges) {
  ParticleBlobWriter w;
  ModuleRecordWriter main;
  main.I32(1 << 14).U24(0).F32(2.0f).Gradient({});  // duration 2
  ModuleRecordWriter emission;
  emission.U8(1 << 4).F32(20.0f);  // rate over time 20
  w.AddSystem(kEmission, Join({main.bytes(), emission.bytes()}));
  const auto blob = w.Build();
  ParticlePack pack;
  pack.Initial(blob);
  auto* a = NewSystem();
  auto* b = NewSystem();
  auto* c = NewSystem();
  c->edit().main.maxParticles = 7;  // changed before its restore
  ASSERT_TRUE(pack.Load(0, a));
  ASSERT_TRUE(pack.Load(0, b));
  ASSERT_TRUE(pack.Load(0, c));
  EXPECT_EQ(a->sharedModules(), b->sharedModules());
  EXPECT_FLOAT_EQ(b->modules().main.duration, 2.0f);
  EXPECT_FLOAT_EQ(b->modules().emission.rateOverTime.constant(), 20.0f);
  // The record was applied onto c's own values: what it does not name stays as c had it.
  EXPECT_NE(c->sharedModules(), b->sharedModules());
  EXPECT_EQ(c->modules().main.maxParticles, 7);
  EXPECT_FLOAT_EQ(c->modules().main.duration, 2.0f);
  EXPECT_EQ(b->modules().main.maxParticles, 1000);

  // A change to one leaves the others as restored; restoring it again keeps the change where
  // the record names nothing, and puts back what the record names.
  a->edit().main.simulationSpeed = 3.0f;
  a->edit().main.duration = 9.0f;
  EXPECT_FLOAT_EQ(b->modules().main.simulationSpeed, 1.0f);
  EXPECT_FLOAT_EQ(b->modules().main.duration, 2.0f);
  ASSERT_TRUE(pack.Load(0, a));
  EXPECT_FLOAT_EQ(a->modules().main.simulationSpeed, 3.0f);
  EXPECT_FLOAT_EQ(a->modules().main.duration, 2.0f);

  // Restored again, a system keeps its set; another pack of the same bytes gives the same values.
  const auto* held = b->sharedModules().get();
  b->Pause();
  ASSERT_TRUE(pack.Load(0, b));
  EXPECT_EQ(b->sharedModules().get(), held);
  EXPECT_TRUE(b->isPlaying());
  ParticlePack again;
  again.Initial(blob);
  ASSERT_TRUE(again.Load(0, b));
  EXPECT_FLOAT_EQ(b->modules().main.duration, 2.0f);
  EXPECT_FLOAT_EQ(b->modules().emission.rateOverTime.constant(), 20.0f);
  EXPECT_TRUE(b->modules().emission.enabled);

  // The sets outlive the pack that made them, for the systems that hold them.
  auto* d = NewSystem();
  {
    ParticlePack gone;
    gone.Initial(blob);
    ASSERT_TRUE(gone.Load(0, d));
  }
  EXPECT_FLOAT_EQ(d->modules().main.duration, 2.0f);
  EXPECT_FLOAT_EQ(d->modules().emission.rateOverTime.constant(), 20.0f);
}

TEST_F(ParticlePackTest, GradientsTakeEntryZeroWithoutValuesAndFixedOnesReadNoAlphaIndex) {
  ParticleBlobWriter w;
  w.AddColorKeys({{{0, 0, 255, 255}, 0}});
  const uint16_t ck1 = w.AddColorKeys({{{255, 255, 255, 255}, 0.5f}});
  w.AddAlphaKeys({{0, 0.5f}});
  // Colour over lifetime (bit 7): mode 1, no values. Colour by speed (bit 8): fixed, values.
  ModuleRecordWriter col;
  col.Gradient(PackedGradient::Of(1, false, false, false));
  PackedGradient fixedOne = PackedGradient::Of(1, true, false, true);
  fixedOne.colorKeys1 = ck1;
  ModuleRecordWriter bySpeed;
  bySpeed.Gradient(fixedOne).Vec2(1, 9);
  w.AddSystem(1u << 7 | 1u << 8, Join({PlainMain(), col.bytes(), bySpeed.bytes()}));
  ParticlePack pack;
  pack.Initial(w.Build());
  auto* ps = NewSystem();
  ASSERT_TRUE(pack.Load(0, ps));
  const auto& g = ps->modules().colorOverLifetime.color.gradient();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->mode, engine::GradientMode::Blend);
  EXPECT_EQ(g->colorKeys.get(), pack.colorKeys.entries[0].get());
  EXPECT_EQ(g->alphaKeys.get(), pack.alphaKeys.entries[0].get());
  const auto& f = ps->modules().colorBySpeed.color.gradient();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->mode, engine::GradientMode::Fixed);
  EXPECT_EQ(f->colorKeys.get(), pack.colorKeys.entries[ck1].get());
  EXPECT_EQ(f->alphaKeys->size(), 2u);  // a new gradient's alpha keys
  EXPECT_FLOAT_EQ(ps->modules().colorBySpeed.range.y, 9.0f);
}

// Records whose flags choose between axes: each row is a record and what must follow it.
TEST_F(ParticlePackTest, AxisChoicesReadOnlyTheirFields) {
  ParticleBlobWriter w;
  const uint16_t c0 = w.AddCurve({{0, 3}});
  // Limit velocity: F 4 clear and F 7 set reads nothing for F 7; dampen follows.
  ModuleRecordWriter limit;
  limit.I16(1 << 7 | 1 << 11).U8(0).F32(0.3f);
  // Size by speed: F 0 and F 2 both, each with its own mode byte; the second stays. Mode byte 5
  // is two constants.
  ModuleRecordWriter bySpeed;
  bySpeed.U16(1 << 0 | 1 << 2).ByteModeCurve(PackedCurve::Constant(4)).U8(5).F32(6).F32(7);
  // Rotation over lifetime with F 6 and only F 2: the X axis from mode bits 4-5.
  ModuleRecordWriter rot;
  rot.U8(1 << 6 | 1 << 2).U8(1 << 4).U16(c0);
  // Noise with F 1 set and F 8 clear: F 9 reads nothing; scroll speed follows.
  ModuleRecordWriter noise;
  noise.U24(1 << 1 | 1 << 2 | 1 << 9 | 1 << 15 | 1 << 23).U24(2).F32(0.5f).F32(8.0f);
  w.AddSystem(kLimitVelocity | kSizeBySpeed | kRotation | kNoise,
              Join({PlainMain(), limit.bytes(), bySpeed.bytes(), rot.bytes(), noise.bytes()}));
  ParticlePack pack;
  pack.Initial(w.Build());
  auto* ps = NewSystem();
  ASSERT_TRUE(pack.Load(0, ps));
  EXPECT_FLOAT_EQ(ps->modules().limitVelocityOverLifetime.dampen, 0.3f);
  EXPECT_FALSE(ps->modules().limitVelocityOverLifetime.separateAxes);
  EXPECT_EQ(ps->modules().sizeBySpeed.x.mode, engine::ParticleSystemCurveMode::TwoConstants);
  EXPECT_FLOAT_EQ(ps->modules().sizeBySpeed.x.constantMax, 7.0f);
  EXPECT_TRUE(ps->modules().rotationOverLifetime.separateAxes);
  EXPECT_EQ(ps->modules().rotationOverLifetime.x.curve().get(), pack.curves.entries[c0].get());
  EXPECT_FLOAT_EQ(ps->modules().rotationOverLifetime.z.constant(), 0.7853982f);
  EXPECT_EQ(ps->modules().noise.quality, engine::ParticleSystemNoiseQuality::High);
  EXPECT_FLOAT_EQ(ps->modules().noise.strengthX.constant(), 0.5f);
  EXPECT_FLOAT_EQ(ps->modules().noise.scrollSpeed.constant(), 8.0f);
  EXPECT_FALSE(ps->modules().noise.separateAxes);
  EXPECT_TRUE(ps->modules().noise.damping);
  EXPECT_TRUE(ps->modules().noise.enabled);
}

TEST_F(ParticlePackTest, LaterRecordsReadInOrderUpToTheRenderer) {
  ParticleBlobWriter w;
  const uint16_t c0 = w.AddCurve({{0, 1}});
  w.AddColorKeys({{{1, 2, 3, 4}, 0}});
  w.AddAlphaKeys({{0, 1}});
  const uint16_t streams = w.AddStreams({0, 3, 4, 45});
  ModuleRecordWriter collision;
  collision.U24(2 | 1 << 10 | 1 << 21).U8(0).I16(12);
  ModuleRecordWriter sheet;
  sheet.I16(2 | 1 << 5 | 1 << 12).U8(2).I16(4).I16(3);
  ModuleRecordWriter trail;  // every flag clear: two gradient headers
  trail.U24(0).U8(0).Gradient({}).Gradient({});
  ModuleRecordWriter custom;  // both streams vector: stream 1 then stream 2
  custom.U8(5).U8(1 << 0).U8(1).U16(c0).U8(1 << 3).U8(0).F32(2.5f);
  ModuleRecordWriter render;
  render.I32(1 << 15 | 1 << 22 | 1 << 23 | 1 << 24).I16(0x0400).U16(streams).I16(-3);
  const auto records =
      Join({PlainMain(), collision.bytes(), sheet.bytes(), trail.bytes(), custom.bytes(), render.bytes()});
  w.AddSystem(kCollision | kSheet | kTrail | kCustom | kRender | 1u << 16 | 1u << 17 | 1u << 23, records);
  w.AddSystem(kRender, Join({PlainMain(), render.bytes()}));
  ParticlePack pack;
  pack.Initial(w.Build());
  auto* ps = NewSystem();
  ASSERT_TRUE(pack.Load(0, ps));
  EXPECT_EQ(ps->modules().collision.quality, engine::ParticleSystemCollisionQuality::Low);
  EXPECT_EQ(ps->modules().collision.maxCollisionShapes, 12);
  EXPECT_EQ(ps->modules().collision.type, engine::ParticleSystemCollisionType::World);
  EXPECT_EQ(ps->modules().textureSheetAnimation.timeMode, engine::ParticleSystemAnimationTimeMode::FPS);
  EXPECT_EQ(ps->modules().textureSheetAnimation.rowMode, engine::ParticleSystemAnimationRowMode::MeshIndex);
  EXPECT_EQ(ps->modules().textureSheetAnimation.numTilesX, 4);
  EXPECT_EQ(ps->modules().textureSheetAnimation.numTilesY, 3);
  EXPECT_TRUE(ps->modules().trails.enabled);
  EXPECT_EQ(ps->modules().customData.mode[0], engine::ParticleSystemCustomDataMode::Vector);
  EXPECT_EQ(ps->modules().customData.mode[1], engine::ParticleSystemCustomDataMode::Vector);
  EXPECT_EQ(ps->modules().customData.vector[0][0].curve().get(), pack.curves.entries[c0].get());
  EXPECT_FLOAT_EQ(ps->modules().customData.vector[1][3].constant(), 2.5f);

  auto* r = RendererOf(ps);
  EXPECT_EQ(r->maskInteraction, engine::SpriteMaskInteraction::VisibleOutsideMask);
  EXPECT_EQ(r->alignment, engine::ParticleSystemRenderSpace::View);
  EXPECT_EQ(r->renderMode, engine::ParticleSystemRenderMode::Billboard);
  ASSERT_TRUE(r->activeVertexStreams);
  EXPECT_EQ(r->activeVertexStreams->back(), engine::ParticleSystemVertexStream::MeshIndex);
  auto* other = NewSystem();
  ASSERT_TRUE(pack.Load(1, other));
  EXPECT_EQ(RendererOf(other)->activeVertexStreams.get(), r->activeVertexStreams.get());
}

TEST_F(ParticlePackTest, RendererHeaderWithTheSignBitSetLeavesTheMaskInteraction) {
  ModuleRecordWriter render;
  render.I32(0).I16(static_cast<int16_t>(0x8000 | 0x0400 | 4 << 3 | 1));
  ParticleBlobWriter w;
  w.AddSystem(kRender, Join({PlainMain(), render.bytes()}));
  ParticlePack pack;
  pack.Initial(w.Build());
  auto* ps = NewSystem();
  ASSERT_TRUE(pack.Load(0, ps));
  auto* r = RendererOf(ps);
  EXPECT_EQ(r->maskInteraction, engine::SpriteMaskInteraction::None);
  EXPECT_EQ(r->renderMode, engine::ParticleSystemRenderMode::Mesh);
  EXPECT_EQ(r->alignment, engine::ParticleSystemRenderSpace::World);
}

// Malformed blobs: each case must fail with one error line naming the system, leave it stopped
// and be refused quietly afterwards.
TEST_F(ParticlePackTest, MalformedSystemsFailOnceAndStayStopped) {
  struct Case {
    const char* what;
    uint32_t mask;
    std::vector<uint8_t> records;
    bool withCurve;
  };
  // The last record of the blob: a rate-over-time constant cut after one byte.
  ModuleRecordWriter cutEmission;
  cutEmission.U8(1 << 4).U8(0);
  ModuleRecordWriter curveOutside;
  curveOutside.U8(1 | 1 << 4).U16(9);
  ModuleRecordWriter burstsAbsent;
  burstsAbsent.U8(1 << 6);  // burst-list entry 0 of a blob without burst lists
  const PackedGradient noTable = PackedGradient::Of(1, false, false, false);
  ModuleRecordWriter gradientAbsent;
  gradientAbsent.Gradient(noTable);
  const std::vector<Case> cases = {
      {"cut inside a module record", kEmission, Join({PlainMain(), cutEmission.bytes()}), false},
      {"curve index outside its table", kEmission, Join({PlainMain(), curveOutside.bytes()}), true},
      {"bursts of an absent table", kEmission, Join({PlainMain(), burstsAbsent.bytes()}), false},
      {"gradient of absent key tables", 1u << 7, Join({PlainMain(), gradientAbsent.bytes()}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Log::Clear();
    ParticleBlobWriter w;
    if (c.withCurve) w.AddCurve({{0, 1}});
    w.AddSystem(0, PlainMain());
    w.AddSystem(c.mask, c.records);
    const auto blob = w.Build();
    ParticlePack pack;
    pack.Initial(blob);
    auto* ps = NewSystem();
    ps->Play();
    const int32_t before = pack.mfs.pos;
    const auto modules = ps->sharedModules();
    EXPECT_FALSE(pack.Load(1, ps));
    EXPECT_TRUE(ps->isStopped());
    // Nothing of the part read before the fault reaches the system.
    EXPECT_EQ(ps->sharedModules(), modules);
    EXPECT_EQ(pack.mfs.pos, before);
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(engine::Log::Contains("particle system 1"));
    EXPECT_FALSE(pack.Load(1, ps));
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
    // The other system still restores.
    EXPECT_TRUE(pack.Load(0, NewSystem()));
  }
}

TEST_F(ParticlePackTest, IdsOutsideTheBlobAndBrokenTablesAreRefused) {
  ParticleBlobWriter w;
  w.AddStreams({1, 2, 3});
  ModuleRecordWriter render;
  render.I32(1 << 22).I16(0);
  w.AddSystem(kRender, Join({PlainMain(), render.bytes()}));
  auto blob = w.Build();
  blob.resize(blob.size() - 2);  // the stream entry is cut
  ParticlePack pack;
  pack.Initial(blob);
  ASSERT_TRUE(pack.allStreams.present);
  EXPECT_FALSE(pack.Load(0, NewSystem()));
  EXPECT_FALSE(pack.allStreams.entries[0]);  // a failed entry is not cached
  EXPECT_FALSE(pack.Load(400, NewSystem()));
  EXPECT_FALSE(pack.Load(-1, NewSystem()));

  engine::Log::Clear();
  ParticlePack shortPack;
  shortPack.Initial(std::vector<uint8_t>(20, 0));
  EXPECT_FALSE(shortPack.HasHeader());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_FALSE(shortPack.Load(0, NewSystem()));

  // A table offset past the end leaves that table absent, the rest of the pack usable.
  engine::Log::Clear();
  ParticleBlobWriter v;
  v.AddSystem(0, PlainMain());
  auto good = v.Build();
  good[4] = 0xF0;  // curve table at 240
  ParticlePack partial;
  partial.Initial(good);
  EXPECT_FALSE(partial.curves.present);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(partial.Load(0, NewSystem()));
}

}  // namespace
