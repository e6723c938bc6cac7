#include "startup/FrameManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace morvane::Framework {

namespace {

// Frames per second of an average frame time in milliseconds, truncated towards zero. A period
// whose average time is 0 (or so small the rate leaves the int range) reads as 0 rather than a
// division by zero and an undefined conversion.
int32_t RateOfMillis(float millis) {
  if (millis == 0) return 0;
  const float rate = 1000.0f / millis;
  if (!std::isfinite(rate) || rate >= 2147483648.0f || rate < -2147483648.0f) return 0;
  return static_cast<int32_t>(rate);
}

}  // namespace

FrameManager::FrameManager() : deviceType(engine::SystemInfo::graphicsDeviceType()) {}

void FrameManager::Initial() {
  switch (deviceType) {
    case engine::GraphicsDeviceType::XboxOne:
    case engine::GraphicsDeviceType::Metal:
    case engine::GraphicsDeviceType::Direct3D12:
    case engine::GraphicsDeviceType::Vulkan:
      _adr = true;
      timings = std::make_unique<std::array<engine::FrameTiming, MaxFrames>>();
      break;
    default:
      _adr = false;
      m_fpsSamples = std::make_unique<std::array<int16_t, MaxFrames>>();
      break;
  }
}

int16_t FrameManager::RateOf(float seconds) {
  if (!(seconds > 0)) return 0;
  const float rate = 1.0f / seconds;
  if (!std::isfinite(rate)) return 0;
  // rint rounds to nearest with halves to even in the default rounding mode.
  const float rounded = std::rint(rate);
  if (rounded >= 2147483648.0f) return 0;
  // Keeping the low 16 bits is what the stored rate has always been.
  return static_cast<int16_t>(static_cast<int32_t>(rounded));
}

void FrameManager::SetMaxNumFrames(int64_t value) {
  if (value < MinFrames) value = MinFrames;
  if (value > MaxFrames) value = MaxFrames;
  _maxNum = static_cast<uint32_t>(value);
}

void FrameManager::Update(float time) {
  currentFPS_ = RateOf(time);
  numFrames = std::min(numFrames + 1, _maxNum);
  addTime += time;
  if (_adr) {
    if (addTime < StatisticsPerTime) return;
    Capture();
  } else {
    // Initial made the samples; a module driven without it measures nothing.
    if (!m_fpsSamples) return;
    (*m_fpsSamples)[numFrames - 1] = static_cast<int16_t>(currentFPS_);
    if (addTime < StatisticsPerTime) return;
    ComputeFromSamples();
  }
  addTime = 0;
  numFrames = 0;
  if (StateChanged) StateChanged(*this);
}

void FrameManager::Capture() {
  engine::FrameTimingManager::CaptureFrameTimings();
  const uint32_t n = engine::FrameTimingManager::GetLatestTimings(numFrames, std::span(*timings));
  if (n == 0) return;
  double cpu = 0;
  double gpu = 0;
  for (uint32_t i = 0; i < n; ++i) {
    cpu += (*timings)[i].cpuFrameTime;
    gpu += (*timings)[i].gpuFrameTime;
  }
  averageCpuFrameTime_ = static_cast<float>(cpu / n);
  averageGpuFrameTime_ = static_cast<float>(gpu / n);
  averageFPS_ = RateOfMillis(averageCpuFrameTime_);
  averageGpuFPS_ = RateOfMillis(averageGpuFrameTime_);
}

void FrameManager::ComputeFromSamples() {
  int64_t sum = 0;
  for (uint32_t i = 0; i < numFrames; ++i) sum += (*m_fpsSamples)[i];
  const int32_t avg = static_cast<int32_t>(sum / static_cast<int64_t>(numFrames));
  averageFPS_ = averageGpuFPS_ = avg;
  // A period of zero rates has no frame time to speak of.
  averageCpuFrameTime_ = averageGpuFrameTime_ = avg == 0 ? 0.0f : 1.0f / static_cast<float>(avg);
}

}  // namespace morvane::Framework
