#pragma once
// One peer of the debug link. It keeps its peer's connect id and a weak reference to the link
// host's core: the library reuses peer slots, so a user whose connection has gone is not
// connected and sends nothing, even when another peer now holds its slot.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "debugconsole/link/DebugNetMsg.h"
#include "debugconsole/link/FixLengthStream.h"
#include "engine/net/ReliableUdp.h"

namespace NetLog {

struct LinkCore;

// What the library said about a lost connection.
struct DisconnectInfo {
  uint32_t data = 0;
};

class DebugNetUser : public std::enable_shared_from_this<DebugNetUser> {
 public:
  virtual ~DebugNetUser() = default;

  engine::UdpPeerId peer;
  uint64_t ID = 0;  // the peer's IPv4 address in the upper half, its port in the lower
  DebugNetMsg msg;  // reused for each received packet (network thread)
  std::atomic<int32_t> MsgID{0};

  virtual void HandleMsg(const DebugNetMsg& header, FixLengthStream& payload, int32_t length) {}
  virtual void OnConnect() {}
  virtual void Disconnect(const DisconnectInfo& info) {}

  // Packets shorter than the header are dropped; the header goes into msg and the payload to
  // HandleMsg.
  void Dispatch(std::span<uint8_t> data, int32_t start, int32_t length);
  bool Connected() const;

  std::vector<uint8_t> EncodingNull(uint8_t dataType, uint32_t cmd, uint8_t cmdType, uint16_t error);
  std::vector<uint8_t> EncodingData(uint8_t dataType, uint32_t cmd, std::span<const uint8_t> data, uint8_t cmdType,
                                    uint16_t error);
  // Reliable sends of the header with data, or the header alone for absent data. False when
  // nothing was handed to the library.
  bool Send(uint8_t dataType, uint32_t cmd, const std::optional<std::vector<uint8_t>>& data, uint8_t cmdType = 130,
            uint16_t error = 0);
  bool SendString(uint32_t cmd, const std::optional<std::string>& text, uint8_t cmdType = 130, uint16_t error = 0);

  // Set by the host when it makes the user.
  void Bind(const engine::UdpPeerId& id, std::weak_ptr<LinkCore> core);

 private:
  bool SendEncoded(const std::function<std::vector<uint8_t>()>& encode);
  std::weak_ptr<LinkCore> host_;
};

}  // namespace NetLog
