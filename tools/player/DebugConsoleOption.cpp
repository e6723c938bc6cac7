/*
 * Reads the debug console's address, port and key from the command line, then copies them into the
 * running runtime's debug setting and starts its console.
 */
#include "tools/player/DebugConsoleOption.h"

#include <charconv>

#include "startup/ZFRuntime.h"

namespace morvane::tools {

bool ParseDebugConsoleArg(const std::vector<std::string>& args, std::size_t& i, DebugConsoleOption& out, bool& bad) {
  const std::string& a = args[i];
  if (a != "--debug-console" && a != "--debug-key") return false;
  // A missing value still returns true: the option was recognised, and bad tells the caller that
  // it is unusable.
  if (i + 1 >= args.size()) {
    bad = true;
    return true;
  }
  const std::string& v = args[++i];
  if (a == "--debug-key") {
    out.key = v;
    return true;
  }
  const auto colon = v.rfind(':');
  int port = -1;
  // An empty address is refused because enabled() would read it as no console.
  if (colon == std::string::npos || colon == 0) {
    bad = true;
    return true;
  }
  auto [end, ec] = std::from_chars(v.data() + colon + 1, v.data() + v.size(), port);
  if (ec != std::errc() || end != v.data() + v.size() || port < 0 || port > 65535) {
    bad = true;
    return true;
  }
  out.address = v.substr(0, colon);
  out.port = port;
  return true;
}

void StartDebugConsole(const DebugConsoleOption& option) {
  ZFRuntime* runtime = ZFRuntime::Instance();
  if (!option.enabled() || !runtime) return;
  // The setting is filled in before StartDebug is called.
  runtime->setting.OpenDebug = true;
  runtime->setting.ServerIP = option.address;
  runtime->setting.ServerPort = option.port;
  runtime->setting.ConnectionKey = option.key;
  runtime->StartDebug();
}

}  // namespace morvane::tools
