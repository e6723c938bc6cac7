/*
 * Carries messages between the link and the main thread. HandleMsg filters by data type, copies
 * the payload into a DebugMsg and queues it with MainHandle, which later passes text (6) or bytes
 * (8) to DebugDataProc. In the other direction, SendTo wraps data in an envelope before calling
 * Send.
 */
#include "debugconsole/link/DebugLogUser.h"

#include <exception>

#include "debugconsole/DebugDataProc.h"
#include "debugconsole/DebugModule.h"
#include "debugconsole/link/DebugNetMissionTask.h"
#include "debugconsole/proto/ProtoSerializer.h"
#include "engine/core/Log.h"
#include "framework/strings/Utf8.h"

namespace NetLog {

// One stream serves all users; it holds the current message only, so handlers must not keep
// msg.Data after returning.
FixLengthStream& DebugLogUser::fixStream() {
  static FixLengthStream stream;
  return stream;
}

void DebugLogUser::HandleMsg(const DebugNetMsg& header, FixLengthStream& payload, int32_t length) {
  if (header.Error != 0) return;
  if (header.DataType != 6 && header.DataType != 8) return;
  DebugMsg msg;
  msg.DataType = header.DataType;
  msg.CmdType = header.CmdType;
  msg.Cmd = header.Cmd;
  // Shared ownership keeps the user alive while the message waits in the queue.
  msg.user = shared_from_this();
  const auto window = payload.Window();
  if (header.DataType == 6) {
    if (!window.empty())
      msg.Args = morvane::Framework::Utf8Sanitize(
          std::string_view(reinterpret_cast<const char*>(window.data()), window.size()));
  } else {
    // Copied because the window only views the caller's stream, while the message is handled
    // later.
    msg.raw.assign(window.begin(), window.end());
    msg.pos = 0;
    msg.dl = static_cast<int32_t>(msg.raw.size());
  }
  DebugNetMissionTask::WaitMainCall(&DebugLogUser::MainHandle, std::move(msg));
}

void DebugLogUser::MainHandle(DebugMsg& msg) {
  try {
    if (msg.DataType == 6) {
      DebugDataProc::HandleStringMsg(&msg);
    } else if (msg.DataType == 8) {
      if (msg.dl > 0) {
        fixStream().Reset(msg.raw, msg.pos, msg.dl);
        msg.Data = &fixStream();
      }
      DebugDataProc::HandleBayteArrayMsg(&msg);
    }
  } catch (const std::exception& e) {
    engine::Log::Error(engine::MessageAndTrace(e));
  }
}

void DebugLogUser::OnConnect() {
  const std::string name = DebugModule::deviceName();
  if (!name.empty()) SendString(0, name, 130, 0);
}

void DebugLogUser::Disconnect(const DisconnectInfo&) {
  DebugDataProc::Disconnect(std::static_pointer_cast<DebugLogUser>(shared_from_this()));
}

bool DebugLogUser::SendTo(int32_t ip, uint16_t port, uint8_t dataType, uint8_t cmdType, uint32_t cmd,
                          const std::optional<std::vector<uint8_t>>& data, uint16_t error) {
  morvane::DataSet::IpTransit transit;
  transit.set_ip(ip);
  transit.set_port(port);
  transit.set_cmd(cmd);
  transit.set_cmdtype(cmdType);
  transit.set_error(error);
  // Absent data leaves the field unset, whereas an empty vector sets it to empty bytes.
  if (data) transit.set_data(data->data(), data->size());
  transit.set_datatype(dataType);
  // The envelope itself travels as type 8 on channel 128; the caller's type, command and error are
  // inside it.
  return Send(8, 0, morvane::DataSet::ProtoSerializer::Serialize(transit), 128, 0);
}

}  // namespace NetLog
