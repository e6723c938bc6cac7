#pragma once
// The console's outgoing half: the link to the tool's address, re-linking when it is lost, log
// forwarding, and the names of loaded bundles and read Lua chunks. Everything is silent on
// failure: a bad address, no module, no endpoint leave the state as it was and send nothing.
//
// Log entries are forwarded from whichever thread wrote them: the entry is queued there and the
// network thread encodes and sends it. Entries that a full queue or the link cannot take are
// dropped; the loss is counted and logged once.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "debugconsole/link/DebugLogUser.h"
#include "engine/core/Log.h"

namespace NetLog {

class DebugDataProc {
 public:
  static constexpr std::size_t LogQueueCapacity = 16384;

  // Dotted IPv4 only (a name, an IPv6 literal or a port outside 0-65535 does nothing).
  static void Connect(const std::string& ip, int32_t port);
  static void OpenLog();
  static void CloseLog();
  static void RecordAB(const std::string& name);
  static void RecordLua(const std::string& name);
  static void Log(std::string_view condition, std::string_view stackTrace, engine::LogType kind);
  // Network thread: a link's peer went away.
  static void Disconnect(const std::shared_ptr<DebugLogUser>& lost);
  static void HandleStringMsg(DebugMsg* msg);
  static void HandleBayteArrayMsg(DebugMsg* msg);

  // The current link.
  static std::shared_ptr<DebugLogUser> user();
  // The tool's endpoint (host-order IPv4, port), once a Connect stored one.
  static std::optional<std::pair<uint32_t, uint16_t>> serverIP();
  // The relay source of the last inbound transit; a relay is known when both are non-zero.
  static int32_t RIP();
  static uint16_t RPort();
  static void SetRelay(int32_t ip, uint16_t port);

  // Network thread: encodes and sends the queued log entries.
  static void DrainLogs();
  static int64_t DroppedLogs();
  // Entries waiting for the network thread.
  static std::size_t QueuedLogs();
  // Connect calls that stored an endpoint.
  static int32_t ConnectCalls();

  static void ResetForTests();
};

}  // namespace NetLog
