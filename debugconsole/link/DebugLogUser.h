#pragma once
// The console's peer: received text and encoded messages go to the main thread, the device name
// goes out on connect, a lost link is reported to the forwarding side, and replies and relayed
// logs go out wrapped in a transit envelope.
#include <cstdint>
#include <optional>
#include <vector>

#include "debugconsole/link/DebugMsg.h"
#include "debugconsole/link/DebugNetUser.h"

namespace NetLog {

class DebugLogUser : public DebugNetUser {
 public:
  void HandleMsg(const DebugNetMsg& header, FixLengthStream& payload, int32_t length) override;
  void OnConnect() override;
  void Disconnect(const DisconnectInfo& info) override;
  virtual bool SendTo(int32_t ip, uint16_t port, uint8_t dataType, uint8_t cmdType, uint32_t cmd,
                      const std::optional<std::vector<uint8_t>>& data, uint16_t error);

  // Main thread: routes a queued message to its handler; an exception is logged as message,
  // line break and trace.
  static void MainHandle(DebugMsg& msg);

 private:
  static FixLengthStream& fixStream();
};

}  // namespace NetLog
