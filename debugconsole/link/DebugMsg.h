#pragma once
// One received message handed from the network thread to the main thread, and the queued call
// that will handle it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugconsole/link/FixLengthStream.h"
#include "framework/data/ValueViews.h"

namespace NetLog {

class DebugNetUser;

struct DebugMsg {
  uint8_t DataType = 0;
  uint8_t CmdType = 0;
  morvane::Data::Extension::UInt32Byte Cmd;
  std::optional<std::string> Args;  // text payload; absent when empty and for encoded messages
  std::vector<uint8_t> raw;         // private copy of an encoded payload
  int32_t pos = 0;
  int32_t dl = 0;
  FixLengthStream* Data = nullptr;  // set on the main thread; absent for an empty payload
  std::shared_ptr<DebugNetUser> user;
};

struct Mission {
  DebugMsg msg;
  std::function<void(DebugMsg&)> call;
};

}  // namespace NetLog
