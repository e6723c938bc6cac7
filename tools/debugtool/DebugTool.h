#pragma once
// The developer side of the debug console: listens for devices (or connects to one) with the
// connection key, records every message they send, describes the ones a developer reads
// (device name, load records, logs) and sends text commands and Lua text. Its own thread ticks
// the link; every call is safe from any thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "debugconsole/link/DebugNetMsg.h"
#include "engine/net/ReliableUdp.h"

namespace morvane::tools {

struct ToolMessage {
  NetLog::DebugNetMsg header;
  std::vector<uint8_t> payload;
  uint64_t peer = 0;  // the sender's IPv4 address << 32 | port
  std::string Text() const { return std::string(payload.begin(), payload.end()); }
};

class DebugTool {
 public:
  DebugTool();
  ~DebugTool();
  DebugTool(const DebugTool&) = delete;
  DebugTool& operator=(const DebugTool&) = delete;

  // Opens on address:port (0: ephemeral) with the key and starts the tool's thread. False for a
  // bad address or a port in use.
  bool Listen(const std::string& address, uint16_t port, const std::string& key);
  uint16_t Port() const;
  // Connects to a device's link host.
  bool ConnectTo(const std::string& address, uint16_t port);
  void Stop();

  std::vector<ToolMessage> Messages() const;
  // Messages received so far; with keeping off (benchmarks) they are only counted.
  int64_t ReceivedCount() const { return received_.load(); }
  void SetKeepMessages(bool keep) { keep_ = keep; }
  int ConnectedPeers() const;
  // Connects the tool refused (wrong key), links it made and links it lost.
  int Rejected() const;
  int Linked() const;
  int Lost() const;
  // Raw bytes to every connected device (tests: malformed packets).
  bool SendRaw(const std::vector<uint8_t>& bytes);
  // Drops every link (the devices see their peer disconnect).
  void DropLinks();
  // Text (DataType 6) on channel 130 to every connected device; false when none is.
  bool SendText(uint32_t cmd, const std::string& text);
  // A message of any kind to every connected device, wrapped in a transit (Cmd 2) naming the
  // relay source once one is set; false when no device is connected.
  bool SendMessage(uint8_t dataType, uint8_t cmdType, uint32_t cmd, const std::vector<uint8_t>& payload);
  // The relay source later messages name (0, 0: none, messages go unwrapped).
  void SetRelay(uint32_t ip, uint16_t port);
  // "cmd LINE" (command 2), "lua TEXT" (command 3), "tree" (4), "info INS" (5), "active INS 0|1"
  // (6), "set INS COMTYPE KEY VALUE" (8), "shader INS KEY VALUE" (9), "relay IP:PORT"; false
  // for anything else.
  bool SendLine(const std::string& line);

  // Called on the tool's thread for every described message and every device that connects.
  std::function<void(const std::string&)> onLine;
  std::function<void()> onConnect;

  // Lua text that runs `source` as module `module` and puts its result in package.loaded.
  static std::string HotReloadText(const std::string& module, const std::string& source);
  // "ui.login" for ROOT/ui/login.lua; empty for a file outside root.
  static std::string ModuleOfFile(const std::string& root, const std::string& path);

  // "device NAME", "record bundle NAME", "record lua NAME", "log KIND CONDITION"; nothing for
  // other messages.
  static std::optional<std::string> Describe(const ToolMessage& message);

 private:
  void Loop();

  mutable std::mutex lock_;
  engine::ReliableUdp udp_;
  std::optional<uint32_t> key_;
  std::vector<engine::UdpPeerId> peers_;
  std::vector<ToolMessage> messages_;
  int rejected_ = 0;
  int linked_ = 0;
  int lost_ = 0;
  int32_t msgId_ = 0;
  uint32_t relayIp_ = 0;
  uint16_t relayPort_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<int64_t> received_{0};
  std::atomic<bool> keep_{true};
  std::thread thread_;
};

}  // namespace morvane::tools
