/*
 * Runs the debug link in passes: each pass collects the library's events under the core lock, then
 * hands them to the user objects with the lock released, so a handler can send or look up links
 * itself. The pass is driven either by the thread TreadRun starts or by whoever calls MainUpdate.
 * A key and an open socket have to be in place before peers can be accepted or reached. Users are
 * stored by endpoint, and the connect id decides whether a stored user belongs to the current
 * connection.
 */
#include "debugconsole/link/DebugNetServer.h"

#include <chrono>
#include <vector>

namespace NetLog {

DebugNetServer::DebugNetServer() {
  CreateNew = [] { return std::make_shared<DebugNetUser>(); };
}

DebugNetServer::~DebugNetServer() { Dispose(); }

std::optional<uint32_t> DebugNetServer::ParseConnectionKey(const std::string& key) {
  // The fixed length of ten leaves exactly eight digits, so the value cannot overflow 32 bits.
  if (key.size() != 10 || key[0] != '0' || key[1] != 'x') return std::nullopt;
  uint32_t value = 0;
  for (std::size_t i = 2; i < key.size(); ++i) {
    const char c = key[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else
      return std::nullopt;
    // Earlier digits move up four bits: "0x0000001f" reaches 1, then 1 << 4 | 15 = 31.
    value = value << 4 | digit;
  }
  return value;
}

void DebugNetServer::SetKey(const std::string& key) { key_ = ParseConnectionKey(key); }

void DebugNetServer::SetSocket(std::unique_ptr<engine::ReliableUdp> socket) { socket_ = std::move(socket); }

bool DebugNetServer::OpenServer(uint16_t port) {
  std::lock_guard lock(core_->lock);
  if (core_->udp) return true;
  auto udp = socket_ ? std::move(socket_) : std::make_unique<engine::ReliableUdp>();
  // One slot more than the peers it accepts, for its own connect towards the tool.
  const int32_t accepted = UserBufferCount.load();
  // A count of 256 gives 257 slots; zero or less still gives 2.
  const std::size_t slots = static_cast<std::size_t>(accepted > 0 ? accepted : 1) + 1;
  if (!udp->Open("0.0.0.0", port, slots)) return false;
  core_->udp = std::move(udp);
  return true;
}

uint16_t DebugNetServer::LocalPort() const {
  std::lock_guard lock(core_->lock);
  return core_->udp ? core_->udp->LocalPort() : 0;
}

void DebugNetServer::TreadRun() {
  // A second call must return here, because assigning over a joinable std::thread ends the
  // process.
  if (running.exchange(true)) return;
  // Made before the thread starts, since Run waits on it.
  are = std::make_unique<engine::AutoResetEvent>();
  runThread = std::thread([this] { Run(); });
}

void DebugNetServer::Run() {
  while (running.load()) {
    Pass();
    are->WaitFor(std::chrono::milliseconds(1));
  }
}

void DebugNetServer::MainUpdate(float) { Pass(); }

void DebugNetServer::Wake() {
  if (are) are->Set();
}

void DebugNetServer::Pass() {
  std::vector<engine::UdpEvent> events;
  {
    std::lock_guard lock(core_->lock);
    if (!core_->udp) return;
    core_->udp->Service(events);
  }
  for (auto& ev : events) {
    switch (ev.type) {
      case engine::UdpEvent::Type::Connect:
        // An outgoing connect skips the key and room check; an incoming one that fails it gets no
        // user.
        if (!ev.incoming || OnConnectionRequest(ev)) OnPeerConnected(ev.peer);
        break;
      case engine::UdpEvent::Type::Disconnect: OnPeerDisconnected(ev.peer, ev.data); break;
      case engine::UdpEvent::Type::Receive: OnNetworkReceive(ev.peer, ev.bytes); break;
    }
  }
  if (OnPass) OnPass();
  // What the handlers sent goes out in this pass.
  std::lock_guard lock(core_->lock);
  // The lock was released in between, so udp is tested afresh.
  if (core_->udp) core_->udp->Flush();
}

bool DebugNetServer::OnConnectionRequest(const engine::UdpEvent& request) {
  std::lock_guard lock(core_->lock);
  if (!core_->udp) return false;
  // The library counts the new peer as connected already.
  const bool room = core_->udp->ConnectedCount() - 1 < UserBufferCount.load();
  // With a limit of 256, the 256th peer sees 255 others and fits; the 257th sees 256 and is
  // refused.
  if (key_ && request.data == *key_ && room) return true;
  core_->udp->DisconnectNow(request.peer);
  return false;
}

// The caller holds the core lock. CreateNew runs under it too, so it must not call server methods
// that take the lock. An empty factory or a null result falls back to a plain DebugNetUser.
std::shared_ptr<DebugNetUser> DebugNetServer::MakeUser(const engine::UdpPeerId& id) {
  auto user = CreateNew ? CreateNew() : std::make_shared<DebugNetUser>();
  if (!user) user = std::make_shared<DebugNetUser>();
  user->Bind(id, core_);
  UserLink link{id, user};
  // insert keeps an equal element that is already there, so without the erase the old user would
  // stay.
  core_->buffer.erase(link);  // a stale link of an earlier connection to the same endpoint
  core_->buffer.insert(link);
  return user;
}

// Returns the endpoint's user, starting a connect when the library has no such peer; the user may
// therefore not be connected yet.
std::shared_ptr<DebugNetUser> DebugNetServer::FindOrCreateLink(uint32_t ip, uint16_t port) {
  std::lock_guard lock(core_->lock);
  if (!core_->udp) return nullptr;
  _ENetPeer* p = core_->udp->FindPeer(ip, port);
  if (p) {
    const auto id = core_->udp->IdOf(p);
    // A null user is enough for the lookup, as hash and equality use only the peer's address.
    auto it = core_->buffer.find(UserLink{id, nullptr});
    if (it != core_->buffer.end() && it->peer.connectId == id.connectId) return it->user;
  } else {
    if (!key_) return nullptr;
    p = core_->udp->Connect(ip, port, *key_);
    if (!p) return nullptr;
  }
  const auto id = core_->udp->IdOf(p);
  if (!id.peer) return nullptr;
  return MakeUser(id);
}

std::shared_ptr<DebugNetUser> DebugNetServer::GetLink(const engine::UdpPeerId& peer) {
  std::lock_guard lock(core_->lock);
  auto it = core_->buffer.find(UserLink{peer, nullptr});
  if (it != core_->buffer.end() && it->peer.connectId == peer.connectId) return it->user;
  return MakeUser(peer);
}

int32_t DebugNetServer::LinkCount() const {
  std::lock_guard lock(core_->lock);
  return static_cast<int32_t>(core_->buffer.size());
}

void DebugNetServer::OnPeerConnected(const engine::UdpPeerId& peer) {
  auto user = GetLink(peer);
  if (user) user->OnConnect();
}

void DebugNetServer::OnPeerDisconnected(const engine::UdpPeerId& peer, uint32_t data) {
  std::shared_ptr<DebugNetUser> user;
  {
    std::lock_guard lock(core_->lock);
    auto it = core_->buffer.find(UserLink{peer, nullptr});
    // A late disconnect of an earlier connection must not remove the user of a newer one.
    if (it == core_->buffer.end() || it->peer.connectId != peer.connectId) return;
    user = it->user;
    // Out before the handler runs, so a link the handler makes to the same endpoint stays.
    core_->buffer.erase(it);
  }
  user->Disconnect(DisconnectInfo{data});
}

void DebugNetServer::OnNetworkReceive(const engine::UdpPeerId& peer, std::vector<uint8_t>& bytes) {
  std::shared_ptr<DebugNetUser> user;
  {
    std::lock_guard lock(core_->lock);
    auto it = core_->buffer.find(UserLink{peer, nullptr});
    if (it != core_->buffer.end() && it->peer.connectId == peer.connectId) user = it->user;
  }
  if (user) user->Dispatch(bytes, 0, static_cast<int32_t>(bytes.size()));
}

// The flag is cleared before the event is set, so the woken thread sees it. The join comes before
// the lock, because the thread needs that lock to finish its pass. The network thread must not
// call this, as it would join itself.
void DebugNetServer::Dispose() {
  running.store(false);
  if (are) are->Set();
  if (runThread.joinable()) runThread.join();
  std::lock_guard lock(core_->lock);
  if (core_->udp) core_->udp->Close();
  core_->udp.reset();
  core_->buffer.clear();
}

}  // namespace NetLog
