/*
 * Turns a quality level into an engine quality index and a frame rate, then applies them and
 * stores the level.
 */
#include "framework/device/DevicePerformanceUtil.h"

#include "engine/core/Application.h"
#include "framework/device/PlatformTool.h"

void DevicePerformanceUtil::SetQualitySettings(QualityLevel qLevel) {
  int quality = 0;
  int frameRate = 0;
  switch (qLevel) {
    case QualityLevel::High:
      quality = 3, frameRate = 45;
      break;
    case QualityLevel::Mid:
      quality = 2, frameRate = 30;
      break;
    case QualityLevel::Low:
      quality = 1, frameRate = 30;
      break;
    default:
      // noQuality lands here too, before anything has been applied.
      return;
  }
  engine::Application::SetQualityLevel(quality);
  if (PlatformTool::OnDevice()) engine::Application::SetTargetFrameRate(frameRate);
  qualityLevel = qLevel;
}
