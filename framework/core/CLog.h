#pragma once
// The framework's switchable error log: written to the engine's error log when the debug switch
// is on or bit 0 of the log-type mask is set.
#include <string_view>

struct CLog {
  static void LogError(std::string_view message);
  static bool Enabled();
};
