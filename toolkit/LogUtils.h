#pragma once
// Logging for scripts and the switch that starts the remote debug console. The console is
// started by the framework runtime, which lives in a higher layer: the start-up layer sets the
// hook that reaches it when it installs the script bindings.
#include <functional>
#include <string_view>

namespace Game {

class LogUtils {
 public:
  static void Error(std::string_view str);
  static void Warning(std::string_view str);
  // Runs the hook; raises std::runtime_error when none is set (or the hook finds no runtime).
  static void StartDebug();

  static void SetStartDebugHook(std::function<void()> hook);
};

}  // namespace Game
