#pragma once
// Build and run switches read by the logging, loading and threading paths. Plain public statics:
// scripts read and write them directly.
#include <cstdint>
#include <string>

struct MacroDefinition {
  static inline std::string platform = "win";
  static inline bool IsDebug = false;
  static inline bool AllowCullThread = false;
  static inline bool AllowMultiThread = true;
  static inline bool AllowAccessFile = true;
  static inline bool UseVFS = false;
  static inline bool AllowSystemNet = true;
  static inline bool IsEditor = false;  // the engine's editor flag, taken at start-up
  static inline bool AllowTcp = true;
  static inline int32_t LogType = -1;
  static inline std::string wxplatform = "android";
  static inline bool LowMemory = false;
  static inline bool AllowGpuInstance = true;
  static inline int32_t QualityLevel = 1;
  static inline int32_t UISceneRolePoolNum = 0;
  static inline int32_t PoolNum = 0;
  static inline bool AllowCS = true;
  static inline bool isTest = false;
  static inline std::string ShaderLevel = "35";

  // Takes the engine's editor flag, once: the host sets it after the process starts, so it is
  // read when the runtime and the settings start rather than at static initialisation. Later
  // writes (scripts) stand.
  static void TypeInit();

  // Back to the defaults (IsEditor taken from the engine again).
  static void Reset();

 private:
  static inline bool typeInitDone = false;
};
