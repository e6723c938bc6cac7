#pragma once
// Applies a quality level to the engine's quality setting and, on an Android device, to the
// target frame rate.

enum class QualityLevel { noQuality = 0, Low = 1, Mid = 2, High = 3 };

class DevicePerformanceUtil {
 public:
  static inline QualityLevel qualityLevel = QualityLevel::High;

  // High: quality 3, 45 fps on the device; Mid: 2, 30 fps; Low: 1, 30 fps; anything else
  // changes nothing, the stored level included.
  static void SetQualitySettings(QualityLevel qLevel);

  static void Reset() { qualityLevel = QualityLevel::High; }
};
