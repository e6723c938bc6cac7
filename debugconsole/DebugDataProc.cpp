/*
 * Forwards log entries and recorded names to a remote debug server over the links of the running
 * DebugNetServer. Connect stores the server's address, and later sends look up the link from it
 * again. Log runs on whichever thread logs and only copies the entry into a queue; DrainLogs then
 * takes the whole queue, serializes it and sends it. The shared state is a set of atomics plus a
 * queue behind a mutex. Until Connect has stored an address, nothing is queued or sent.
 */
#include "debugconsole/DebugDataProc.h"

#include <mutex>
#include <span>
#include <vector>

#include "assets/bundles/ABManager.h"
#include "debugconsole/DebugModule.h"
#include "debugconsole/ProtobufDataPro.h"
#include "debugconsole/SharedRef.h"
#include "debugconsole/StringDataProc.h"
#include "debugconsole/proto/ProtoSerializer.h"
#include "engine/net/ReliableUdp.h"

namespace NetLog {
namespace {

// Sits just above the 32 bits of ip and 16 bits of port, so an unset address differs from one that
// is all zeros. An ip value of 1 with port 2 is stored as this flag plus 65,538.
constexpr uint64_t Present = uint64_t(1) << 48;

// The relay target is copied in when the entry is queued, so a later SetRelay does not redirect
// entries already waiting.
struct QueuedLog {
  std::string condition;
  std::string stackTrace;
  engine::LogType kind = engine::LogType::Log;
  bool relay = false;
  int32_t rip = 0;
  uint16_t rport = 0;
};

struct State {
  // Ip and port share one atomic word, so a reader cannot pair the ip of one address with the port
  // of another.
  std::atomic<uint64_t> server{0};  // Present | ip << 16 | port
  std::atomic<uint64_t> relay{0};   // uint32 ip << 16 | port
  SharedRef<DebugLogUser> user;
  // Zero means that no listener is registered.
  std::atomic<int> listener{0};
  std::atomic<int32_t> connects{0};
  // Two buffers of reused entries: log threads fill `front` under the lock, the network thread
  // swaps it for `back` and sends from it outside the lock. Entries keep their text storage,
  // so a steady stream of logs allocates nothing and frees nothing across threads.
  std::mutex queueLock;
  std::vector<QueuedLog> front;
  // Entries in use. front.size() may be larger, as the rest are kept for reuse.
  std::size_t frontCount = 0;
  std::vector<QueuedLog> back;  // network thread only
  std::atomic<int64_t> dropped{0};
  std::atomic<bool> dropReported{false};
};

State& S() {
  static State state;
  return state;
}

std::optional<std::pair<uint32_t, uint16_t>> Endpoint() {
  const uint64_t v = S().server.load();
  if (!(v & Present)) return std::nullopt;
  // Narrowing to 32 bits after the shift also drops the Present flag, which has moved to bit 32.
  return std::make_pair(static_cast<uint32_t>(v >> 16), static_cast<uint16_t>(v & 0xFFFF));
}

// Yields null when the link is of another type, so callers test the result.
std::shared_ptr<DebugLogUser> LinkTo(DebugNetServer& server, const std::pair<uint32_t, uint16_t>& endpoint) {
  return std::dynamic_pointer_cast<DebugLogUser>(server.FindOrCreateLink(endpoint.first, endpoint.second));
}

void SendDeviceName(const std::shared_ptr<DebugLogUser>& link) {
  const std::string name = DebugModule::deviceName();
  if (link && !name.empty()) link->SendString(0, name, 130, 0);
}

void Record(uint32_t cmd, const std::string& name) {
  auto server = DebugModule::Running();
  const auto endpoint = Endpoint();
  if (!server || !endpoint) return;
  auto link = LinkTo(*server, *endpoint);
  if (!link) return;
  link->SendString(cmd, name, 132, 0);
  S().user.store(link);
}

void Forward(const engine::LogEntry& e) { DebugDataProc::Log(e.message, e.stackTrace, e.type); }

}  // namespace

void DebugDataProc::Connect(const std::string& ip, int32_t port) {
  auto server = DebugModule::Running();
  if (!server) return;
  const auto address = engine::ReliableUdp::ParseIPv4(ip);
  // Checked before the cast to 16 bits, where 65536 would turn into port 0.
  if (!address || port < 0 || port > 65535) return;
  // Stored before the link is looked up, so if that fails, the next Record or DrainLogs can still
  // try this address.
  S().server.store(Present | uint64_t(*address) << 16 | static_cast<uint16_t>(port));
  S().connects.fetch_add(1);
  auto link = LinkTo(*server, {*address, static_cast<uint16_t>(port)});
  if (!link) return;
  S().user.store(link);
  SendDeviceName(link);
}

void DebugDataProc::OpenLog() {
  ABManager::LoadRecord = &DebugDataProc::RecordAB;
  if (!DebugModule::Running()) return;
  const int id = engine::Log::AddThreadedListener(&Forward);
  // The exchange hands back the previous id exactly once, so a repeated OpenLog replaces the old
  // listener instead of leaving two registered.
  if (int old = S().listener.exchange(id)) engine::Log::RemoveThreadedListener(old);
}

void DebugDataProc::CloseLog() {
  if (int old = S().listener.exchange(0)) engine::Log::RemoveThreadedListener(old);
}

void DebugDataProc::RecordAB(const std::string& name) { Record(0, name); }
void DebugDataProc::RecordLua(const std::string& name) { Record(1, name); }

void DebugDataProc::Log(std::string_view condition, std::string_view stackTrace, engine::LogType kind) {
  auto& s = S();
  // The cheap test comes first, so logging without a server address costs one atomic load and no
  // lock.
  if (!(s.server.load(std::memory_order_relaxed) & Present)) return;
  const uint64_t relay = s.relay.load(std::memory_order_relaxed);
  const int32_t rip = static_cast<int32_t>(relay >> 16);
  const uint16_t rport = static_cast<uint16_t>(relay & 0xFFFF);
  const bool relayed = rip != 0 && rport != 0;
  // Without a relay only errors and exceptions are forwarded; with one, every kind is.
  if (!relayed && kind != engine::LogType::Error && kind != engine::LogType::Exception) return;
  auto server = DebugModule::Running();
  if (!server) return;
  // The network thread takes the whole queue on its next pass (at most a millisecond away);
  // waking it here would cost the logging thread a system call per batch.
  std::lock_guard lock(s.queueLock);
  // When the queue is full the new entry is dropped and counted, and the older ones stay.
  if (s.frontCount >= LogQueueCapacity) {
    s.dropped.fetch_add(1);
    return;
  }
  // Grows only when all entries are taken. If three exist and a drain has reset the count to 0,
  // the next three logs reuse them.
  if (s.frontCount == s.front.size()) s.front.emplace_back();
  QueuedLog& entry = s.front[s.frontCount++];
  entry.condition.assign(condition);
  entry.stackTrace.assign(stackTrace);
  entry.kind = kind;
  entry.relay = relayed;
  entry.rip = rip;
  entry.rport = rport;
}

// Must run on one thread at a time, because it works on s.back outside the lock.
void DebugDataProc::DrainLogs() {
  auto& s = S();
  std::size_t count;
  {
    std::lock_guard lock(s.queueLock);
    // The old back buffer becomes the new front with its stale entries still in it. The count is
    // read and then reset under the same lock, so they serve only as storage.
    std::swap(s.front, s.back);
    count = s.frontCount;
    s.frontCount = 0;
  }
  const auto batch = std::span(s.back).first(count);
  if (!batch.empty()) {
    auto server = DebugModule::Running();
    const auto endpoint = Endpoint();
    if (server && endpoint) {
      if (auto link = LinkTo(*server, *endpoint)) {
        for (const auto& entry : batch) {
          morvane::DataSet::EngineLog log;
          log.set_condition(morvane::DataSet::WireText(entry.condition));
          if (!entry.stackTrace.empty()) log.set_stacktrace(morvane::DataSet::WireText(entry.stackTrace));
          log.set_type(static_cast<int32_t>(entry.kind));
          auto bytes = morvane::DataSet::ProtoSerializer::Serialize(log);
          const bool sent = entry.relay ? link->SendTo(entry.rip, entry.rport, 8, 129, 0, bytes, 0)
                                        : link->Send(8, 0, bytes, 129, 0);
          if (!sent) s.dropped.fetch_add(1);  // e.g. more than a connecting link keeps
        }
        s.user.store(link);
      }
    }
    for (auto& entry : batch) {
      // An outsized text does not keep its storage.
      if (entry.condition.capacity() > 65536) std::string().swap(entry.condition);
      if (entry.stackTrace.capacity() > 65536) std::string().swap(entry.stackTrace);
    }
  }
  const int64_t dropped = s.dropped.load();
  // The exchange lets the warning out once until a reset. It may come back through Forward into
  // Log, which takes queueLock, so it has to be issued with that lock released.
  if (dropped > 0 && !s.dropReported.exchange(true))
    engine::Log::Warning("debug console: log entries not forwarded (" + std::to_string(dropped) + " so far)");
}

void DebugDataProc::Disconnect(const std::shared_ptr<DebugLogUser>& lost) {
  // Only the loss of the current link matters. A late report about a link already replaced is
  // ignored and does not trigger a reconnect.
  if (!lost || S().user.load() != lost) return;
  auto server = DebugModule::Running();
  const auto endpoint = Endpoint();
  if (!server || !endpoint) return;
  auto link = LinkTo(*server, *endpoint);
  if (!link) return;
  S().user.store(link);
  SendDeviceName(link);
}

void DebugDataProc::HandleStringMsg(DebugMsg* msg) {
  if (msg && msg->DataType == 6) StringDataProc::Handle(*msg);
}

void DebugDataProc::HandleBayteArrayMsg(DebugMsg* msg) {
  if (msg && msg->DataType == 8) ProtobufDataPro::Handle(*msg);
}

std::shared_ptr<DebugLogUser> DebugDataProc::user() { return S().user.load(); }
std::optional<std::pair<uint32_t, uint16_t>> DebugDataProc::serverIP() { return Endpoint(); }
int32_t DebugDataProc::RIP() { return static_cast<int32_t>(S().relay.load() >> 16); }
uint16_t DebugDataProc::RPort() { return static_cast<uint16_t>(S().relay.load() & 0xFFFF); }
void DebugDataProc::SetRelay(int32_t ip, uint16_t port) {
  // Going through uint32_t keeps the sign bits of a negative ip out of the upper 16 bits. An ip of
  // -1 with port 5 reads back as -1 and 5.
  S().relay.store(uint64_t(static_cast<uint32_t>(ip)) << 16 | port);
}
int64_t DebugDataProc::DroppedLogs() { return S().dropped.load(); }
std::size_t DebugDataProc::QueuedLogs() {
  std::lock_guard lock(S().queueLock);
  return S().frontCount;
}
int32_t DebugDataProc::ConnectCalls() { return S().connects.load(); }

// The listener is removed first so that it adds no new entries. DrainLogs uses s.back without the
// lock, so no drain may be running during this call.
void DebugDataProc::ResetForTests() {
  auto& s = S();
  CloseLog();
  s.server.store(0);
  s.relay.store(0);
  s.user.store(nullptr);
  s.connects.store(0);
  {
    std::lock_guard lock(s.queueLock);
    s.front.clear();
    s.frontCount = 0;
    s.back.clear();
  }
  s.dropped.store(0);
  s.dropReported.store(false);
}

}  // namespace NetLog
