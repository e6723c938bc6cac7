/*
 * Runs the developer's end of a debug link over reliable UDP. One thread services the socket and
 * turns its events into the peer list, counters and stored messages, while other threads send to
 * that same peer list; one mutex guards all of this. Callbacks run on the link thread after the
 * mutex is released, so they may send. They are read without a lock, so set them before Listen
 * starts the thread. Command lines become text or protobuf payloads behind a DebugNetMsg header,
 * inside a second envelope while a relay is set.
 */
#include "tools/debugtool/DebugTool.h"

#include <algorithm>
#include <arpa/inet.h>

#include <charconv>
#include <filesystem>
#include <chrono>
#include <sstream>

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

// A payload that does not decode gives nothing instead of throwing. Describe runs on the link
// thread, where an escaping exception would end the process.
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

// The thread has to be joined before its member is destroyed, since destroying a joinable
// std::thread terminates the process.
DebugTool::~DebugTool() { Stop(); }

// A second call while the tool runs changes nothing and returns false. After Stop it can listen
// again, with the old messages and counters kept.
bool DebugTool::Listen(const std::string& address, uint16_t port, const std::string& key) {
  if (running_) return false;
  {
    std::lock_guard lock(lock_);
    // A key that does not parse leaves key_ empty, and Loop then refuses every incoming
    // connection.
    key_ = NetLog::DebugNetServer::ParseConnectionKey(key);
    if (!udp_.Open(address, port, 64)) return false;
  }
  // Set before the thread starts, because Loop tests it first and would otherwise return at once.
  running_ = true;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

uint16_t DebugTool::Port() const {
  std::lock_guard lock(lock_);
  return udp_.LocalPort();
}

// Needs an open socket, so Listen comes first. True does not yet mean a link: the peer joins
// peers_ when Loop handles its Connect event.
bool DebugTool::ConnectTo(const std::string& address, uint16_t port) {
  auto ip = engine::ReliableUdp::ParseIPv4(address);
  std::lock_guard lock(lock_);
  if (!ip || !udp_.IsOpen()) return false;
  return udp_.Connect(*ip, port, key_.value_or(0)) != nullptr;
}

// The join happens without lock_, because Loop takes that lock and could not finish while it was
// held here. The socket closes after the join, when Loop no longer uses it. Do not call this from
// onLine or onConnect: the link thread would try to join itself.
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
    // The lock is taken anew for each event and released before the callbacks. std::mutex is not
    // recursive, so an onConnect that calls SendLine under the lock would hang.
    for (auto& ev : events) {
      std::optional<std::string> line;
      bool connected = false;
      {
        std::lock_guard lock(lock_);
        switch (ev.type) {
          case engine::UdpEvent::Type::Connect:
            // The key is checked for incoming links; those made through ConnectTo are outgoing and
            // skip the test. A refused peer stays out of peers_ and linked_, and onConnect does
            // not run for it.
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
            // Both fields must match, so an entry with the same peer number but another connectId
            // stays.
            std::erase_if(peers_, [&](const engine::UdpPeerId& p) {
              return p.peer == ev.peer.peer && p.connectId == ev.peer.connectId;
            });
            break;
          case engine::UdpEvent::Type::Receive:
            // Packets shorter than the header are dropped uncounted. One of exactly header size
            // counts and has an empty payload.
            if (ev.bytes.size() >= static_cast<std::size_t>(NetLog::DebugNetMsg::Size)) {
              received_.fetch_add(1);
              // Leaves the switch with line still empty, so turning keeping off also silences
              // onLine.
              if (!keep_) break;
              ToolMessage m;
              m.header = NetLog::DebugNetMsg::Read(ev.bytes.data());
              m.payload.assign(ev.bytes.begin() + NetLog::DebugNetMsg::Size, ev.bytes.end());
              // The address is widened before the shift, which would not fit 32 bits: ip
              // 0x7F000001 and port 0x1F90 give 0x7F00000100001F90.
              m.peer = uint64_t(ev.peer.ip) << 32 | ev.peer.port;
              // Has to come before the move below, which takes the payload out of m.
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
  // Looks at the link state as well as the list, so an entry that is no longer Connected but whose
  // Disconnect event is still to come is not counted.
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
  // The |= does not short-circuit, so later peers still get the bytes after one send has
  // succeeded. The result is true when at least one send was accepted.
  for (const auto& p : peers_) sent |= udp_.Send(p, bytes);
  udp_.Flush();
  return sent;
}

// peers_ is left as it is; Loop removes the entries and counts them in lost_ as the Disconnect
// events arrive.
void DebugTool::DropLinks() {
  std::lock_guard lock(lock_);
  for (const auto& p : peers_) udp_.Disconnect(p);
  udp_.Flush();
}

bool DebugTool::SendText(uint32_t cmd, const std::string& text) {
  std::lock_guard lock(lock_);
  std::vector<uint8_t> bytes(NetLog::DebugNetMsg::Size + text.size());
  // The id goes up once per message, not per peer, and is shared with SendMessage. The first
  // message carries 1. This path ignores the relay.
  NetLog::DebugNetMsg header{6, 130, 0, cmd, ++msgId_};
  header.Write(bytes.data());
  std::copy(text.begin(), text.end(), bytes.begin() + NetLog::DebugNetMsg::Size);
  bool sent = false;
  for (const auto& p : peers_) sent |= udp_.Send(p, bytes);
  udp_.Flush();
  return sent;
}

bool DebugTool::SendMessage(uint8_t dataType, uint8_t cmdType, uint32_t cmd, const std::vector<uint8_t>& payload) {
  std::lock_guard lock(lock_);
  std::vector<uint8_t> body = payload;
  NetLog::DebugNetMsg header{dataType, cmdType, 0, cmd, ++msgId_};
  if (relayIp_ != 0 || relayPort_ != 0) {
    DataSet::IpTransit transit;
    transit.set_ip(static_cast<int32_t>(relayIp_));
    transit.set_port(relayPort_);
    transit.set_cmd(cmd);
    transit.set_cmdtype(cmdType);
    transit.set_datatype(dataType);
    if (!payload.empty()) transit.set_data(payload.data(), payload.size());
    const std::string wire = transit.SerializeAsString();
    body.assign(wire.begin(), wire.end());
    // The outer header reuses the id already taken, so a wrapped message uses up one id. For
    // "tree" it reads 8, 128, command 2, while the transit holds 8, 130 and command 4.
    header = NetLog::DebugNetMsg{8, 128, 0, 2, msgId_};
  }
  std::vector<uint8_t> bytes(NetLog::DebugNetMsg::Size + body.size());
  header.Write(bytes.data());
  std::copy(body.begin(), body.end(), bytes.begin() + NetLog::DebugNetMsg::Size);
  bool sent = false;
  for (const auto& p : peers_) sent |= udp_.Send(p, bytes);
  udp_.Flush();
  return sent;
}

void DebugTool::SetRelay(uint32_t ip, uint16_t port) {
  std::lock_guard lock(lock_);
  relayIp_ = ip;
  relayPort_ = port;
}

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::optional<int32_t> IntWord(const std::string& w) {
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
  return v;
}

std::vector<uint8_t> Bytes(const google::protobuf::Message& m) {
  const std::string wire = m.SerializeAsString();
  return std::vector<uint8_t>(wire.begin(), wire.end());
}

}  // namespace

// False covers both a line that does not parse and one that reached no device.
bool DebugTool::SendLine(const std::string& line) {
  auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
  // These two are matched before the line is split into words, so spaces inside the command or Lua
  // text survive.
  if (line.rfind("cmd ", 0) == 0) return SendMessage(6, 130, 2, text(line.substr(4)));
  if (line.rfind("lua ", 0) == 0) return SendMessage(6, 130, 3, text(line.substr(4)));
  const auto w = Words(line);
  if (w.empty()) return false;
  if (w[0] == "tree" && w.size() == 1) return SendMessage(8, 130, 4, {});
  if (w[0] == "info" && w.size() == 2) {
    auto ins = IntWord(w[1]);
    if (!ins) return false;
    NetLog::ProtoIntArgs args;
    args.set_args(*ins);
    return SendMessage(8, 130, 5, Bytes(args));
  }
  if (w[0] == "active" && w.size() == 3 && (w[2] == "0" || w[2] == "1")) {
    auto ins = IntWord(w[1]);
    if (!ins) return false;
    NetLog::SetObjectState state;
    state.set_ins(*ins);
    state.set_active(w[2] == "1");
    return SendMessage(8, 130, 6, Bytes(state));
  }
  // Both commands fill the same message. "set" has a component type in w[2], which moves key and
  // value to w[3] and w[4]; "shader" leaves the type unset and reads w[2] and w[3]. The exact word
  // counts mean a value cannot contain spaces.
  if ((w[0] == "set" && w.size() == 5) || (w[0] == "shader" && w.size() == 4)) {
    auto ins = IntWord(w[1]);
    if (!ins) return false;
    NetLog::SetObjectInfo info;
    info.set_ins(*ins);
    const bool set = w[0] == "set";
    if (set) info.set_comtype(DataSet::WireText(w[2]));
    info.set_key(DataSet::WireText(w[set ? 3 : 2]));
    info.set_value(DataSet::WireText(w[set ? 4 : 3]));
    return SendMessage(8, 130, set ? 8 : 9, Bytes(info));
  }
  if (w[0] == "relay" && w.size() == 2) {
    const auto colon = w[1].rfind(':');
    if (colon == std::string::npos) return false;
    in_addr addr{};
    auto port = IntWord(w[1].substr(colon + 1));
    // The test for a missing port stands before the range checks, which dereference it.
    if (inet_pton(AF_INET, w[1].substr(0, colon).c_str(), &addr) != 1 || !port || *port < 0 || *port > 65535)
      return false;
    SetRelay(ntohl(addr.s_addr), static_cast<uint16_t>(*port));
    return true;
  }
  return false;
}

std::string DebugTool::HotReloadText(const std::string& module, const std::string& source) {
  // Long brackets with more "=" than any closing bracket in the texts.
  std::string eq;
  while (source.find("]" + eq + "]") != std::string::npos || module.find("]" + eq + "]") != std::string::npos) eq += '=';
  const std::string open = "[" + eq + "[", close = "]" + eq + "]";
  // Lua drops a newline right after an opening long bracket, so the source keeps its line numbers
  // in error messages. package.loaded is assigned last, so a chunk that fails to compile or run
  // leaves the previous module in place.
  return "do local name = " + open + module + close + "\n" +
         "local chunk = assert(load(" + open + "\n" + source + "\n" + close + ", '=' .. name))\n" +
         "local result = chunk(name)\n" +
         "if result == nil then result = true end\n" +
         "package.loaded[name] = result end";
}

// Works on the path text alone, without touching the disk, so root and path must be in the same
// form, both absolute or both relative. A file beside the root comes out as "../x.lua" and gives
// an empty name.
std::string DebugTool::ModuleOfFile(const std::string& root, const std::string& path) {
  const auto rel = std::filesystem::path(path).lexically_relative(root).generic_string();
  if (rel.empty() || rel.starts_with("..") || !rel.ends_with(".lua")) return {};
  std::string module = rel.substr(0, rel.size() - 4);
  std::replace(module.begin(), module.end(), '/', '.');
  return module;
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
      // Of the relayed messages just logs are described, read from the inner kind; other wrapped
      // kinds and undecodable transits give nothing.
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
