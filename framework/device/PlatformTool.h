#pragma once
// Device queries and commands that are safe on every platform: on an Android device (outside the
// editor) they go to the app's tool class through JavaTool; elsewhere they answer fixed values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

// A behaviour on the boot object. The queries are static, so they answer before and after the
// component exists; Instance is the component that ran Initial, cleared when it is destroyed.
class PlatformTool : public engine::Behaviour {
 public:
  PlatformTool() = default;
  ~PlatformTool() override;

  static inline PlatformTool* Instance = nullptr;

  // Sets Instance; on the device also opens the bridge and asks for signal updates.
  void Initial();

  // True on an Android device outside the editor: the only place the queries reach the bridge.
  static bool OnDevice();

  static void SendString(const std::string& cmd, const std::optional<std::string>& str);
  static void SendJson(const std::string& cmd, const std::string& json);
  static std::optional<std::vector<uint8_t>> ReadFile(const std::string& path);
  static int32_t GetCellType();
  static int32_t GetSignalStrength();
  static int32_t GetWifiStrength();
  static bool IsEmulator();
  static int32_t UnpakFileAsync(const std::string& file, const std::string& folder);
  static int32_t UnpakFilesAsync(const std::string& srcFolder, const std::string& desFolder);
  // Always "": the unpack step asks the tool class itself.
  static std::string GetUnpackInfo();
  static bool CheckAssets(const std::string& assetsName);
  static int64_t GetFreeDisk();
  // In the editor or on iOS opens the store's write-review page of the app. The id must be
  // digits only; anything else is logged and opens nothing.
  static void OpenAppStore(const std::string& appid);

  static constexpr int64_t kDesktopFreeDisk = 25769803776;  // 24 GiB
  static constexpr int32_t kNoUnpack = -2;

  void OnDestroy() override;

  // Tests: no instance.
  static void Reset() { Instance = nullptr; }
};
