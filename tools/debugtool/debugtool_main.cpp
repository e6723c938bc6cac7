// morvane-debugtool: the developer side of the remote debug console.
//
//   morvane-debugtool --listen ADDR:PORT --key KEY [--script FILE] [--exit-after SECONDS] [--hotreload DIR]
//
// Prints "device NAME", "record bundle NAME", "record lua NAME" and "log KIND CONDITION" for what
// the devices send. Lines "cmd LINE" (a text command) and "lua TEXT" (Lua to run) from the script
// file go to each device when it connects, and those read from standard input to every
// connected device. Exit status 0, or 2 for wrong arguments or a listen that failed.
#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debugconsole/link/DebugNetServer.h"
#include "engine/io/FileWatcher.h"
#include "tools/debugtool/DebugTool.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: morvane-debugtool --listen ADDR:PORT --key KEY [--script FILE] [--exit-after SECONDS] [--hotreload DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string address, key, script, hotReload;
  int port = -1;
  double exitAfter = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--listen" && hasValue) {
      const std::string v = args[++i];
      const auto colon = v.rfind(':');
      if (colon == std::string::npos) return Usage();
      address = v.substr(0, colon);
      auto [end, ec] = std::from_chars(v.data() + colon + 1, v.data() + v.size(), port);
      if (ec != std::errc() || end != v.data() + v.size() || port < 0 || port > 65535) return Usage();
    } else if (a == "--key" && hasValue) {
      key = args[++i];
    } else if (a == "--script" && hasValue) {
      script = args[++i];
    } else if (a == "--exit-after" && hasValue) {
      const std::string& v = args[++i];
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), exitAfter);
      if (ec != std::errc() || end != v.data() + v.size() || exitAfter <= 0) return Usage();
    } else if (a == "--hotreload" && hasValue) {
      hotReload = args[++i];
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      return Usage();
    }
  }
  if (address.empty() || port < 0 || key.empty()) return Usage();
  if (!NetLog::DebugNetServer::ParseConnectionKey(key)) {
    std::fprintf(stderr, "morvane-debugtool: the key is \"0x\" and eight lowercase hexadecimal digits\n");
    return 2;
  }

  std::vector<std::string> scriptLines;
  if (!script.empty()) {
    std::ifstream in(script);
    if (!in) {
      std::fprintf(stderr, "morvane-debugtool: cannot read %s\n", script.c_str());
      return 2;
    }
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) scriptLines.push_back(line);
  }

  std::mutex out;
  morvane::tools::DebugTool tool;
  tool.onLine = [&](const std::string& line) {
    std::lock_guard lock(out);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
  };
  tool.onConnect = [&] {
    for (const auto& line : scriptLines) tool.SendLine(line);
  };
  if (!tool.Listen(address, static_cast<uint16_t>(port), key)) {
    std::fprintf(stderr, "morvane-debugtool: cannot listen on %s:%d\n", address.c_str(), port);
    return 2;
  }

  // Saved Lua files under the folder replace their modules on the device.
  engine::FileWatcher watcher;
  if (!hotReload.empty()) {
    const std::filesystem::path root = std::filesystem::absolute(hotReload);
    const bool watching = watcher.Start(root.string(), ".lua", [&tool, root](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      if (!in) return;
      const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string module = morvane::tools::DebugTool::ModuleOfFile(root.string(), path);
      if (!module.empty()) tool.SendText(3, morvane::tools::DebugTool::HotReloadText(module, source));
    });
    if (!watching) {
      std::fprintf(stderr, "morvane-debugtool: cannot watch %s\n", hotReload.c_str());
      return 2;
    }
  }

  // Standard input is polled, so the loop can end on time; the process ends after
  // --exit-after, or at the end of input when no time was given.
  const auto started = std::chrono::steady_clock::now();
  bool inputOpen = true;
  std::string pending;
  while (true) {
    if (exitAfter > 0 && std::chrono::steady_clock::now() - started >= std::chrono::duration<double>(exitAfter)) break;
    if (!inputOpen) {
      if (exitAfter <= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    pollfd fd{0, POLLIN, 0};
    if (poll(&fd, 1, 20) <= 0 || !(fd.revents & (POLLIN | POLLHUP))) continue;
    char buffer[4096];
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n <= 0) {
      inputOpen = false;
      continue;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && !tool.SendLine(line)) {
        std::lock_guard lock(out);
        std::fprintf(stderr, "morvane-debugtool: not sent: %s\n", line.c_str());
      }
    }
  }
  tool.Stop();
  std::fflush(stdout);
  return 0;
}
