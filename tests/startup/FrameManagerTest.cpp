/*
 * Checks how the frame statistics module turns frame times into rates and averages, one period at
 * a time. Some tests start the runtime with a fixed frame step and run player frames, while a
 * StateChanged callback records the frame on which a period ended; others call Update or RateOf
 * directly. The graphics device chosen before the start decides the source of the averages: with
 * Vulkan they come from recorded engine timings in milliseconds, with the other devices used here
 * from the module's own rate samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Time.h"
#include "engine/graphics/FrameTimingManager.h"
#include "engine/lua/LuaState.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/ZFBase.h"
#include "startup/FrameManager.h"
#include "startup/Startup_lua.h"
#include "startup/ZFRuntime.h"

using engine::GraphicsDeviceType;
using morvane::Framework::FrameManager;
using morvane::Framework::ZFBase;

namespace {

// The state reset here is reached through static calls and outlives a test. It is cleared before
// each test so that earlier ones cannot influence it, and afterwards so that nothing is left for
// the next.
class FrameStatistics : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    ZFBase::ResetForTests();
    ZFRuntime::ResetForTests();
    MacroDefinition::Reset();
    engine::SystemInfo::Reset();
    engine::FrameTimingManager::Reset();
    engine::Log::Reset();
    engine::Time::SetFixedFrameStep(0);
  }

  // The runtime adds the module at its start, during the first frame.
  std::shared_ptr<FrameManager> StartRuntime(double frameStep) {
    // The step is set before the first frame because that frame already counts towards the first
    // period.
    engine::Time::SetFixedFrameStep(frameStep);
    engine::GameObject::Create("runtime")->AddComponent<ZFRuntime>();
    engine::Player::Frame();
    auto module = std::dynamic_pointer_cast<FrameManager>(ZFBase::GetModuleByName("FrameManager"));
    // ASSERT cannot be used in a function that returns a value, so a missing module is only
    // recorded here and the callers assert on the returned pointer.
    EXPECT_NE(module, nullptr);
    if (module) {
      // Installed after the first frame, so a period ending on that very frame would go
      // unrecorded. The frame count must already be 0 when the callback runs.
      module->StateChanged = [this](FrameManager& m) {
        EXPECT_EQ(m.numFrames, 0u);
        periodEnds.push_back(engine::Time::frameCount());
      };
    }
    return module;
  }

  std::vector<int> periodEnds;  // frame numbers on which a period ended
};

// framesPerPeriod can be one more than the step suggests: at 1/120 s the time accumulated over 120
// frames does not yet end the period, so frame 121 does.
struct SampleCase {
  GraphicsDeviceType device;
  double step;
  int framesPerPeriod;
  int fps;
};

class OwnSamples : public FrameStatistics, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(OwnSamples, PeriodsEndOnceTheirTimeIsFullAndAverageTheRates) {
  const SampleCase c = GetParam();
  engine::SystemInfo::State().graphicsDeviceType = c.device;
  auto module = StartRuntime(c.step);
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(module->AllowDynamicResolution());
  ASSERT_NE(module->FpsSamples(), nullptr);

  // The first frame already counted; run three whole periods.
  engine::Player::RunFrames(3 * c.framesPerPeriod - 1);
  // With 30 frames a period, 1 + 89 frames have run and the ends fall on frames 30, 60 and 90.
  EXPECT_EQ(periodEnds, (std::vector<int>{c.framesPerPeriod, 2 * c.framesPerPeriod, 3 * c.framesPerPeriod}));
  EXPECT_EQ(module->CurrentFPS(), c.fps);
  EXPECT_EQ(module->AverageFPS(), c.fps);
  EXPECT_EQ(module->AverageGpuFPS(), module->AverageFPS());
  // Without engine timings the frame times are seconds per frame.
  EXPECT_FLOAT_EQ(module->AverageCpuFrameTime(), 1.0f / static_cast<float>(c.fps));
  EXPECT_FLOAT_EQ(module->AverageGpuFrameTime(), module->AverageCpuFrameTime());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, OwnSamples,
    ::testing::Values(SampleCase{GraphicsDeviceType::OpenGLES3, 1.0 / 30, 30, 30},
                      // 60 samples at most: the period runs on with the last slot overwritten.
                      SampleCase{GraphicsDeviceType::OpenGLES3, 1.0 / 120, 121, 120},
                      SampleCase{GraphicsDeviceType::Null, 0.02, 51, 50}),
    [](const ::testing::TestParamInfo<SampleCase>& param) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique within the suite.
      return "Fps" + std::to_string(param.param.fps) + "Device" + std::to_string(static_cast<int>(param.param.device));
    });

TEST_F(FrameStatistics, TheCapKeepsTheNewestRateInTheLastSlot) {
  auto module = ZFBase::AddModule<FrameManager>();
  module->StatisticsPerTime = 0.7f;
  int ends = 0;
  module->StateChanged = [&](FrameManager&) { ++ends; };
  for (int i = 0; i < 59; ++i) module->Update(0.01f);
  // The 59 updates before fill slots 0 to 58. The first of these fills slot 59 and the other two
  // overwrite it, leaving about 0.605 s accumulated, short of the 0.7 s period.
  for (int i = 0; i < 3; ++i) module->Update(0.005f);
  EXPECT_EQ(module->numFrames, 60u);
  EXPECT_EQ(module->FpsSamples()[58], 100);
  EXPECT_EQ(module->FpsSamples()[59], 200);
  EXPECT_EQ(ends, 0);

  module->Update(0.1f);  // crosses 0.7 s
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(module->FpsSamples()[59], 10);
  // 5910 / 60 is 98.5, so 98 is expected; the overwritten samples of 200 take no part.
  EXPECT_EQ(module->AverageFPS(), (59 * 100 + 10) / 60);  // integer average, truncated
  EXPECT_EQ(module->numFrames, 0u);
  EXPECT_EQ(module->addTime, 0.0f);
}

TEST_F(FrameStatistics, MaxNumFramesIsClampedTo30To180) {
  auto module = ZFBase::AddModule<FrameManager>();
  EXPECT_EQ(module->MaxNumFrames(), 60u);
  // The value -5 must be clamped while still signed: converted to uint32_t first, it would be huge
  // and end up at 180.
  const std::pair<int64_t, uint32_t> cases[] = {{10, 30}, {-5, 30}, {30, 30}, {45, 45}, {180, 180}, {500, 180}};
  for (auto [value, cap] : cases) {
    module->SetMaxNumFrames(value);
    EXPECT_EQ(module->MaxNumFrames(), cap) << value;
  }
}

// The rate is the reciprocal of the frame time, rounded to the nearest integer with ties to even.
// A negative time gives 0 even though its reciprocal, -100 for -0.01 s, would fit the result type.
TEST_F(FrameStatistics, RateOfAFrameTime) {
  const std::pair<float, int16_t> cases[] = {
      {0.02f, 50},
      {0.008f, 125},
      {0.4f, 2},        // 2.5 rounds to the even neighbour
      {0.6666667f, 2},  // 1.5 as well
      {2.0f, 0},        // 0.5
      {1.0f / 40000, static_cast<int16_t>(40000 - 65536)},  // the rate keeps its low 16 bits
      // No rate at all, rather than an undefined conversion.
      {0.0f, 0},
      {-0.01f, 0},
      {1e-38f, 0},
      {std::numeric_limits<float>::denorm_min(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (auto [seconds, rate] : cases) EXPECT_EQ(FrameManager::RateOf(seconds), rate) << seconds;
}

TEST_F(FrameStatistics, ZeroFrameTimesGiveZeroRates) {
  auto module = StartRuntime(1e-39);  // a frame step the float frame time holds as a denormal
  ASSERT_NE(module, nullptr);
  module->StatisticsPerTime = 0;  // end a period every frame
  engine::Player::Frame();
  EXPECT_EQ(periodEnds.size(), 1u);
  EXPECT_EQ(module->CurrentFPS(), 0);
  EXPECT_EQ(module->AverageFPS(), 0);
  // The average time is the reciprocal of the average rate in this mode, so a rate of 0 needs its
  // own result instead of an infinite time.
  EXPECT_EQ(module->AverageCpuFrameTime(), 0.0f);
}

class EngineTimings : public FrameStatistics {
 protected:
  void SetUp() override {
    // The base SetUp resets SystemInfo, so the device has to be chosen after it.
    FrameStatistics::SetUp();
    engine::SystemInfo::State().graphicsDeviceType = GraphicsDeviceType::Vulkan;
  }
  // One frame, with the timing the host measured for it recorded first.
  static void FrameWith(double cpuMs, double gpuMs) {
    engine::FrameTimingManager::Record({cpuMs, gpuMs});
    engine::Player::Frame();
  }
};

// The period's ten timings are the {10, 25} recorded before the start and the nine from the loop.
// Their cpu times sum to 10 + 5 * 30 + 4 * 10 = 200, which averages 20 ms, or 50 frames per
// second. Including the older {5, 5} entries would lower both averages.
TEST_F(EngineTimings, AveragesTheNewestTimingsOfThePeriodInMilliseconds) {
  for (int i = 0; i < 20; ++i) engine::FrameTimingManager::Record({5, 5});  // before the period
  engine::FrameTimingManager::Record({10, 25});
  auto module = StartRuntime(0.1);  // ten frames a period
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->AllowDynamicResolution());
  // Null rather than an array of zeros, so code reading the samples has to check the pointer in
  // this mode.
  EXPECT_EQ(module->FpsSamples(), nullptr);
  for (int i = 1; i < 10; ++i) FrameWith(i % 2 ? 30 : 10, 25);  // cpu averages 20 with the first
  ASSERT_EQ(periodEnds, std::vector<int>{10});
  EXPECT_FLOAT_EQ(module->AverageCpuFrameTime(), 20.0f);
  EXPECT_FLOAT_EQ(module->AverageGpuFrameTime(), 25.0f);
  EXPECT_EQ(module->AverageFPS(), 50);
  EXPECT_EQ(module->AverageGpuFPS(), 40);
  // The current rate still follows the 0.1 s frame step, not the recorded timings.
  EXPECT_EQ(module->CurrentFPS(), 10);
}

TEST_F(EngineTimings, APeriodWithoutTimingsStillEndsAndKeepsTheAverages) {
  auto module = StartRuntime(0.1);
  ASSERT_NE(module, nullptr);
  engine::Player::RunFrames(9);
  EXPECT_EQ(periodEnds.size(), 1u);
  EXPECT_EQ(module->AverageFPS(), 0);

  for (int i = 0; i < 10; ++i) FrameWith(16, 8);
  EXPECT_EQ(module->AverageFPS(), 62);  // 1000 / 16, truncated
  EXPECT_EQ(module->AverageGpuFPS(), 125);
  // With the recorded timings gone, the third period has nothing to average and must leave the
  // results of the second in place.
  engine::FrameTimingManager::Reset();
  engine::Player::RunFrames(10);
  EXPECT_EQ(periodEnds.size(), 3u);
  EXPECT_EQ(module->AverageFPS(), 62);
  EXPECT_FLOAT_EQ(module->AverageCpuFrameTime(), 16.0f);
}

// A mean of 0 ms must give a rate of 0, not the result of dividing 1000 by zero.
TEST_F(EngineTimings, ZeroFrameTimesGiveZeroRates) {
  auto module = StartRuntime(0.1);
  ASSERT_NE(module, nullptr);
  for (int i = 1; i < 10; ++i) FrameWith(0, 0);
  ASSERT_EQ(periodEnds.size(), 1u);
  EXPECT_EQ(module->AverageFPS(), 0);
  EXPECT_EQ(module->AverageGpuFPS(), 0);
}

}  // namespace

namespace {

TEST_F(FrameStatistics, ScriptsReadThePeriodInTheirStateChangedFunction) {
  engine::lua::LuaState state;
  morvane::Framework::OpenFrameManager(state);
  auto module = StartRuntime(0.05);  // 20 frames a period
  ASSERT_NE(module, nullptr);
  state.SetGlobal("frames", module);
  state.Run(R"(
    seen = {}
    frames.maxNumFrames = 10  -- raised to 30
    frames.StateChanged = function(m) seen[#seen + 1] = m.AverageFPS .. "/" .. m.CurrentFPS end
  )");
  EXPECT_EQ(module->MaxNumFrames(), 30u);
  // With the first frame this makes 40 frames, two periods of 20, so the script function runs
  // twice.
  engine::Player::RunFrames(39);
  state.Run("count = #seen; first = seen[1]; mode = frames.AllowDynamicResolution");
  EXPECT_EQ(state.Globals().Get<int>("count"), 2);
  EXPECT_EQ(state.Globals().Get<std::string>("first"), "20/20");
  EXPECT_FALSE(state.Globals().Get<bool>("mode"));

  // A failing script function is logged by the module host; the statistics go on.
  state.Run("frames.StateChanged = function() error('quality switch broke') end");
  engine::Player::RunFrames(20);
  EXPECT_TRUE(engine::Log::Contains("quality switch broke"));
  // Frame 60 ends the third period; the count is back at 0 although the callback raised an error.
  EXPECT_EQ(module->numFrames, 0u);
}

}  // namespace
