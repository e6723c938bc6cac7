#pragma once
// The 12-byte little-endian header of every debug-link message: payload kind, channel, error,
// command and the sender's sequence number, packed without gaps.
#include <cstdint>
#include <cstring>
#include <span>

namespace NetLog {

struct DebugNetMsg {
  static constexpr int32_t Size = 12;

  uint8_t DataType = 0;  // 6 UTF-8 text, 8 one encoded message
  uint8_t CmdType = 0;   // 128 transit, 129 log, 130 debug request or reply, 132 load record
  uint16_t Error = 0;
  uint32_t Cmd = 0;
  int32_t MsgID = 0;

  // bytes holds at least Size bytes.
  static DebugNetMsg Read(const uint8_t* bytes) {
    DebugNetMsg m;
    m.DataType = bytes[0];
    m.CmdType = bytes[1];
    m.Error = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    m.Cmd = Le32(bytes + 4);
    m.MsgID = static_cast<int32_t>(Le32(bytes + 8));
    return m;
  }
  void Write(uint8_t* bytes) const {
    bytes[0] = DataType;
    bytes[1] = CmdType;
    bytes[2] = static_cast<uint8_t>(Error);
    bytes[3] = static_cast<uint8_t>(Error >> 8);
    Put32(bytes + 4, Cmd);
    Put32(bytes + 8, static_cast<uint32_t>(MsgID));
  }

 private:
  static uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  static void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

}  // namespace NetLog
