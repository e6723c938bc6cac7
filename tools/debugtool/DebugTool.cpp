#include "tools/debugtool/DebugTool.h"

#include <algorithm>
#include <chrono>

#include "debugconsole/link/DebugNetServer.h"
#include "debugconsole/proto/ProtoDataSerializer.h"

namespace morvane::tools {
namespace {

const char* KindName(int32_t kind) {
  switch (kind) {
    case 0: return "error";
    case 1: return "assert";
    case 2: return "warning";
    case 3: return "log";
    case 4: return "exception";
  }
  return "unknown";
}

std::optional<std::string> DescribeLog(std::span<const uint8_t> payload) {
  try {
    auto log = DataSet::Decode<DataSet::EngineLog>(payload);
    return std::string("log ") + KindName(log.type()) + " " + DataSet::TextOf(log.condition());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

DebugTool::DebugTool() = default;

DebugTool::~DebugTool() { Stop(); }

bool DebugTool::Listen(const std::string& address, uint16_t port, const std::string& key) {
  if (running_) return false;
  {
    std::lock_guard lock(lock_);
    key_ = NetLog::DebugNetServer::ParseConnectionKey(key);
    if (!udp_.Open(address, port, 64)) return false;
  }
  running_ = true;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

uint16_t DebugTool::Port() const {
  std::lock_guard lock(lock_);
  return udp_.LocalPort();
}

bool DebugTool::ConnectTo(const std::string& address, uint16_t port) {
  auto ip = engine::ReliableUdp::ParseIPv4(address);
  std::lock_guard lock(lock_);
  if (!ip || !udp_.IsOpen()) return false;
  return udp_.Connect(*ip, port, key_.value_or(0)) != nullptr;
}

void DebugTool::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(lock_);
  udp_.Close();
  peers_.clear();
}

void DebugTool::Loop() {
  while (running_) {
    std::vector<engine::UdpEvent> events;
    {
      std::lock_guard lock(lock_);
      udp_.Service(events);
    }
    for (auto& ev : events) {
      std::optional<std::string> line;
      bool connected = false;
      {
        std::lock_guard lock(lock_);
        switch (ev.type) {
          case engine::UdpEvent::Type::Connect:
            if (ev.incoming && (!key_ || ev.data != *key_)) {
              udp_.DisconnectNow(ev.peer);
              ++rejected_;
              break;
            }
            peers_.push_back(ev.peer);
            ++linked_;
            connected = true;
            break;
          case engine::UdpEvent::Type::Disconnect:
            ++lost_;
            std::erase_if(peers_, [&](const engine::UdpPeerId& p) {
              return p.peer == ev.peer.peer && p.connectId == ev.peer.connectId;
            });
            break;
          case engine::UdpEvent::Type::Receive:
            if (ev.bytes.size() >= static_cast<std::size_t>(NetLog::DebugNetMsg::Size)) {
              received_.fetch_add(1);
              if (!keep_) break;
              ToolMessage m;
              m.header = NetLog::DebugNetMsg::Read(ev.bytes.data());
              m.payload.assign(ev.bytes.begin() + NetLog::DebugNetMsg::Size, ev.bytes.end());
              m.peer = uint64_t(ev.peer.ip) << 32 | ev.peer.port;
              line = Describe(m);
              messages_.push_back(std::move(m));
            }
            break;
        }
      }
      if (connected && onConnect) onConnect();
      if (line && onLine) onLine(*line);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::vector<ToolMessage> DebugTool::Messages() const {
  std::lock_guard lock(lock_);
  return messages_;
}

int DebugTool::ConnectedPeers() const {
  std::lock_guard lock(lock_);
  int n = 0;
  for (const auto& p : peers_) n += udp_.State(p) == engine::UdpPeerState::Connected;
  return n;
}

int DebugTool::Rejected() const {
  std::lock_guard lock(lock_);
  return rejected_;
}

int DebugTool::Linked() const {
  std::lock_guard lock(lock_);
  return linked_;
}

int DebugTool::Lost() const {
  std::lock_guard lock(lock_);
  return lost_;
}

bool DebugTool::SendRaw(const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(lock_);
  bool sent = false;
  for (const auto& p : peers_) sent |= udp_.Send(p, bytes);
  udp_.Flush();
  return sent;
}

void DebugTool::DropLinks() {
  std::lock_guard lock(lock_);
  for (const auto& p : peers_) udp_.Disconnect(p);
  udp_.Flush();
}

bool DebugTool::SendText(uint32_t cmd, const std::string& text) {
  std::lock_guard lock(lock_);
  std::vector<uint8_t> bytes(NetLog::DebugNetMsg::Size + text.size());
  NetLog::DebugNetMsg header{6, 130, 0, cmd, ++msgId_};
  header.Write(bytes.data());
  std::copy(text.begin(), text.end(), bytes.begin() + NetLog::DebugNetMsg::Size);
  bool sent = false;
  for (const auto& p : peers_) sent |= udp_.Send(p, bytes);
  udp_.Flush();
  return sent;
}

bool DebugTool::SendLine(const std::string& line) {
  if (line.rfind("cmd ", 0) == 0) return SendText(2, line.substr(4));
  if (line.rfind("lua ", 0) == 0) return SendText(3, line.substr(4));
  return false;
}

std::optional<std::string> DebugTool::Describe(const ToolMessage& m) {
  const auto& h = m.header;
  if (h.DataType == 6 && h.CmdType == 130 && h.Cmd == 0) return "device " + m.Text();
  if (h.DataType == 6 && h.CmdType == 132 && h.Cmd == 0) return "record bundle " + m.Text();
  if (h.DataType == 6 && h.CmdType == 132 && h.Cmd == 1) return "record lua " + m.Text();
  if (h.DataType == 8 && h.CmdType == 129) return DescribeLog(m.payload);
  if (h.DataType == 8 && h.CmdType == 128) {
    try {
      auto transit = DataSet::Decode<DataSet::IpTransit>(m.payload);
      if (transit.datatype() == 8 && transit.cmdtype() == 129) {
        const std::string& data = transit.data();
        return DescribeLog(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
      }
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

}  // namespace morvane::tools
