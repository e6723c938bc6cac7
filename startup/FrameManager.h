#pragma once
// The frame-statistics module. The framework runtime adds it to the module host, which calls
// Update every frame with the unscaled frame time. Once per statistics period it computes the
// average frame rates and frame times, from the engine's per-frame CPU and GPU timings where the
// graphics API provides them and from its own per-frame rate samples elsewhere, and then calls
// the scripts' StateChanged function with itself so they can react (lower the quality, say).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/SystemInfo.h"
#include "engine/graphics/FrameTimingManager.h"
#include "framework/core/ZFBase.h"

namespace morvane::Framework {

class FrameManager : public ZFBase {
 public:
  static constexpr uint32_t MinFrames = 30;
  static constexpr uint32_t MaxFrames = 180;

  FrameManager();

  // Set by the scripts; called with the module at the end of every period.
  std::function<void(FrameManager&)> StateChanged;
  // Period length in seconds.
  float StatisticsPerTime = 1.0f;
  // Time accumulated in the current period.
  float addTime = 0;
  // Frames in the current period, at most the cap.
  uint32_t numFrames = 0;

  std::string TypeName() const override { return "FrameManager"; }
  // Chooses the measuring mode: engine frame timings on the APIs that report them.
  void Initial() override;
  void Update(float time) override;

  // The cap on frames per period, clamped to 30..180.
  void SetMaxNumFrames(int64_t value);
  uint32_t MaxNumFrames() const { return _maxNum; }
  bool AllowDynamicResolution() const { return _adr; }

  int32_t CurrentFPS() const { return currentFPS_; }
  int32_t AverageFPS() const { return averageFPS_; }
  int32_t AverageGpuFPS() const { return averageGpuFPS_; }
  // Milliseconds with frame timings, seconds without.
  float AverageCpuFrameTime() const { return averageCpuFrameTime_; }
  float AverageGpuFrameTime() const { return averageGpuFrameTime_; }

  // The per-frame rates of the current period (without frame timings; empty otherwise).
  const int16_t* FpsSamples() const { return m_fpsSamples ? m_fpsSamples->data() : nullptr; }
  engine::GraphicsDeviceType DeviceType() const { return deviceType; }

  // The rate of a frame that took `seconds`, to the nearest integer (halves to even) and
  // truncated to 16 bits; 0 for a time of 0 or below, or one too short for a finite rate.
  static int16_t RateOf(float seconds);

 private:
  void Capture();
  void ComputeFromSamples();

  uint32_t _maxNum = 60;
  bool _adr = false;
  engine::GraphicsDeviceType deviceType;
  // Allocated once at the largest cap, so a period never allocates.
  std::unique_ptr<std::array<int16_t, MaxFrames>> m_fpsSamples;
  std::unique_ptr<std::array<engine::FrameTiming, MaxFrames>> timings;

  int32_t currentFPS_ = 0;
  int32_t averageFPS_ = 0;
  int32_t averageGpuFPS_ = 0;
  float averageCpuFrameTime_ = 0;
  float averageGpuFrameTime_ = 0;
};

}  // namespace morvane::Framework
