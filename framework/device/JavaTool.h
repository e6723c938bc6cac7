#pragma once
// The raw bridge to the app's Android tool class: static methods called by name, results
// converted, failures turned into neutral answers. It makes no platform test of its own; callers
// use it where the tool class answers (on the device, or the stand-in of this build elsewhere).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/device/AndroidBridge.h"

class JavaTool {
 public:
  using Bytes = std::vector<uint8_t>;

  // Creates the class handle when missing. Raises when the tool class is not there.
  static void Initial();

  // "CmdString" with (cmd, null), "CmdString" with (cmd, str), "CmdJson" with (cmd, json).
  // These let the bridge's exceptions through.
  static void SendString(const std::string& cmd);
  static void SendString(const std::string& cmd, const std::optional<std::string>& str);
  static void SendJson(const std::string& cmd, const std::string& json);

  // The rest catch every failure, log its trace through CLog and answer null, 0, false or "".
  static std::optional<Bytes> ReadFile(const std::string& path);  // "ReadFile": a package file
  static int32_t FuncInt(const std::string& cmd);
  static int32_t FuncInt(const std::string& cmd, const engine::AndroidArgs& args);
  static int64_t FuncLong(const std::string& cmd);
  static bool FuncBool(const std::string& cmd);
  static bool FuncBool(const std::string& cmd, const engine::AndroidArgs& args);
  // Null when the method answers null; "" when the call failed.
  static std::optional<std::string> FuncString(const std::string& cmd);

  // Tests: forget the class handle.
  static void Reset();

 private:
  static engine::AndroidJavaClass& Class();
  static inline std::optional<engine::AndroidJavaClass> jc;
};
