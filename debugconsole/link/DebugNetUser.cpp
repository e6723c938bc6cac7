/*
 * Splits received packets into header and payload for HandleMsg, and numbers and sends outgoing
 * ones. Bind has to come first: without a live core, sends return false. Both send methods give
 * their encoding to SendEncoded as a callable, so a message number is used up only once a socket
 * is known to exist.
 */
#include "debugconsole/link/DebugNetUser.h"

#include <cstring>

#include "debugconsole/link/DebugNetServer.h"

namespace NetLog {

void DebugNetUser::Bind(const engine::UdpPeerId& id, std::weak_ptr<LinkCore> core) {
  peer = id;
  // Widened before the shift, which would be undefined on 32 bits: 0x0A000001 with port 7000 gives
  // 0x0A00000100001B58.
  ID = uint64_t(id.ip) << 32 | id.port;
  host_ = std::move(core);
}

void DebugNetUser::Dispatch(std::span<uint8_t> data, int32_t start, int32_t length) {
  if (data.empty() || start < 0 || length < DebugNetMsg::Size) return;
  // Added as size_t so that two large int32 values cannot overflow.
  if (static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > data.size()) return;
  msg = DebugNetMsg::Read(data.data() + start);
  FixLengthStream payload;
  // The stream is a window onto data, not a copy, so a handler must not keep it beyond the call.
  payload.Reset(data, start + DebugNetMsg::Size, length - DebugNetMsg::Size);
  HandleMsg(msg, payload, length - DebugNetMsg::Size);
}

bool DebugNetUser::Connected() const {
  auto core = host_.lock();
  if (!core) return false;
  std::lock_guard lock(core->lock);
  return core->udp && core->udp->State(peer) == engine::UdpPeerState::Connected;
}

std::vector<uint8_t> DebugNetUser::EncodingNull(uint8_t dataType, uint32_t cmd, uint8_t cmdType, uint16_t error) {
  return EncodingData(dataType, cmd, {}, cmdType, error);
}

std::vector<uint8_t> DebugNetUser::EncodingData(uint8_t dataType, uint32_t cmd, std::span<const uint8_t> data,
                                                uint8_t cmdType, uint16_t error) {
  std::vector<uint8_t> bytes(DebugNetMsg::Size + data.size());
  // fetch_add returns the old value, so the first message is number 1.
  DebugNetMsg header{dataType, cmdType, error, cmd, MsgID.fetch_add(1) + 1};
  header.Write(bytes.data());
  if (!data.empty()) std::memcpy(bytes.data() + DebugNetMsg::Size, data.data(), data.size());
  return bytes;
}

bool DebugNetUser::Send(uint8_t dataType, uint32_t cmd, const std::optional<std::vector<uint8_t>>& data,
                        uint8_t cmdType, uint16_t error) {
  return SendEncoded([&] {
    return data ? EncodingData(dataType, cmd, *data, cmdType, error) : EncodingNull(dataType, cmd, cmdType, error);
  });
}

bool DebugNetUser::SendString(uint32_t cmd, const std::optional<std::string>& text, uint8_t cmdType, uint16_t error) {
  return SendEncoded([&] {
    if (!text || text->empty()) return EncodingNull(6, cmd, cmdType, error);
    return EncodingData(6, cmd, std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()), cmdType,
                        error);
  });
}

bool DebugNetUser::SendEncoded(const std::function<std::vector<uint8_t>()>& encode) {
  auto core = host_.lock();
  if (!core) return false;
  // Numbered under the send lock, so the numbers go out in order from every thread.
  std::lock_guard lock(core->lock);
  if (!core->udp) return false;
  // encode runs with the non-recursive lock held, so it must not call Connected or another send.
  return core->udp->Send(peer, encode());
}

}  // namespace NetLog
