#pragma once
// The player's remote debug console options: "--debug-console ADDR:PORT" and "--debug-key KEY".
// Once the runtime has started, they fill its debug setting and start the console.
#include <cstddef>
#include <string>
#include <vector>

namespace morvane::tools {

struct DebugConsoleOption {
  std::string address;
  int port = 0;
  std::string key;
  bool enabled() const { return !address.empty(); }
};

// Consumes the option at args[i] (and its value) when it is one of the two; bad is set for a
// malformed value.
bool ParseDebugConsoleArg(const std::vector<std::string>& args, std::size_t& i, DebugConsoleOption& out, bool& bad);
// Fills the live runtime's setting and calls its StartDebug; nothing when not enabled.
void StartDebugConsole(const DebugConsoleOption& option);

}  // namespace morvane::tools
