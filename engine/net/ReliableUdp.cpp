/*
 * Carries reliable messages over UDP through one ENet host, for connections in both directions.
 * ENet reuses a fixed array of peer slots, so a table keyed by slot pointer records which
 * connection lives in each, and an id given to a caller counts only while its connect id matches
 * both table and slot. Open comes first; after that Service has to run regularly, as it moves the
 * traffic, completes handshakes and turns ENet's events into the caller's. Addresses are in host
 * byte order here and in network order inside ENet. The methods take no lock, so calls on one
 * object must not overlap.
 */
#include "engine/net/ReliableUdp.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <mutex>

namespace engine {
namespace {

// ENet is initialised per process, so the flag is shared by all objects, whichever thread opens
// first.
void InitialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

// A peer set to disconnect once its queue is sent already counts as Disconnecting, so Send refuses
// it. A zombie, whose disconnect event is still to be delivered, falls to Disconnected.
UdpPeerState StateOf(const ENetPeer* peer) {
  switch (peer->state) {
    case ENET_PEER_STATE_CONNECTED: return UdpPeerState::Connected;
    case ENET_PEER_STATE_CONNECTING:
    case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
    case ENET_PEER_STATE_CONNECTION_PENDING:
    case ENET_PEER_STATE_CONNECTION_SUCCEEDED: return UdpPeerState::Connecting;
    case ENET_PEER_STATE_DISCONNECT_LATER:
    case ENET_PEER_STATE_DISCONNECTING:
    case ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT: return UdpPeerState::Disconnecting;
    default: return UdpPeerState::Disconnected;
  }
}

bool SendNow(ENetPeer* peer, std::span<const uint8_t> bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return false;
  // ENet owns the packet once it is queued; only a refused one is still ours to free.
  if (enet_peer_send(peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

}  // namespace

ReliableUdp::~ReliableUdp() { Close(); }

// When already open, returns true and ignores the arguments. Incoming and outgoing connections
// share the `maxPeers` slots, with one channel each and no bandwidth limit.
bool ReliableUdp::Open(const std::string& address, uint16_t port, std::size_t maxPeers) {
  if (host_) return true;
  auto ip = ParseIPv4(address);
  if (!ip) return false;
  InitialiseOnce();
  ENetAddress bind{};
  bind.host = htonl(*ip);
  bind.port = port;
  host_ = enet_host_create(&bind, maxPeers, 1, 0, 0);
  return host_ != nullptr;
}

// Asks the socket itself, so after opening with port 0 this gives the port the system picked.
uint16_t ReliableUdp::LocalPort() const {
  if (!host_) return 0;
  ENetAddress local{};
  if (enet_socket_get_address(host_->socket, &local) != 0) return 0;
  return local.port;
}

void ReliableUdp::Close() {
  if (!host_) return;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* peer = &host_->peers[i];
    if (peer->state != ENET_PEER_STATE_DISCONNECTED && peer->state != ENET_PEER_STATE_ZOMBIE)
      enet_peer_disconnect_now(peer, 0);
  }
  enet_host_flush(host_);
  enet_host_destroy(host_);
  host_ = nullptr;
  // The slots died with the host, so entries pointing at them must go too.
  known_.clear();
}

_ENetPeer* ReliableUdp::Connect(uint32_t ip, uint16_t port, uint32_t data) {
  if (!host_) return nullptr;
  ENetAddress to{};
  to.host = htonl(ip);
  to.port = port;
  ENetPeer* peer = enet_host_connect(host_, &to, 1, data);
  if (!peer) return nullptr;
  // The handshake has only started; the outgoing mark lets Service tell its completion from a
  // stranger's arrival.
  known_[peer] = Known{peer->connectID, ip, port, true, false, {}};
  return peer;
}

_ENetPeer* ReliableUdp::FindPeer(uint32_t ip, uint16_t port) const {
  if (!host_) return nullptr;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* peer = &host_->peers[i];
    const auto state = StateOf(peer);
    // A peer on its way out is passed over, even when its address matches.
    if (state != UdpPeerState::Connecting && state != UdpPeerState::Connected) continue;
    if (ntohl(peer->address.host) == ip && peer->address.port == port) return peer;
  }
  return nullptr;
}

UdpPeerId ReliableUdp::IdOf(_ENetPeer* peer) const {
  if (!peer) return {};
  auto it = known_.find(peer);
  if (it == known_.end() || it->second.connectId != peer->connectID) return {};
  return UdpPeerId{peer, it->second.connectId, it->second.ip, it->second.port};
}

ReliableUdp::Known* ReliableUdp::Find(const UdpPeerId& id) {
  if (!host_ || !id.peer) return nullptr;
  auto it = known_.find(id.peer);
  // The table is consulted before the slot is read, so an id left from a closed host is refused
  // without following its dangling pointer. If the id says 7 and the slot now carries 9, the new
  // connection is not mistaken for the old one.
  if (it == known_.end() || it->second.connectId != id.connectId || id.peer->connectID != id.connectId) return nullptr;
  return &it->second;
}

const ReliableUdp::Known* ReliableUdp::Find(const UdpPeerId& id) const {
  return const_cast<ReliableUdp*>(this)->Find(id);
}

UdpPeerState ReliableUdp::State(const UdpPeerId& id) const {
  if (!Find(id)) return UdpPeerState::Disconnected;
  return StateOf(id.peer);
}

int ReliableUdp::ConnectedCount() const {
  if (!host_) return 0;
  int n = 0;
  for (std::size_t i = 0; i < host_->peerCount; ++i) n += host_->peers[i].state == ENET_PEER_STATE_CONNECTED;
  return n;
}

bool ReliableUdp::Send(const UdpPeerId& id, std::span<const uint8_t> bytes) {
  Known* known = Find(id);
  if (!known) return false;
  switch (StateOf(id.peer)) {
    case UdpPeerState::Connected: return SendNow(id.peer, bytes);
    case UdpPeerState::Connecting:
      // Messages wait here until Service sees the connection come up; a full queue refuses the new
      // message and keeps the older ones.
      if (known->kept.size() >= KeptSends) return false;
      known->kept.emplace_back(bytes.begin(), bytes.end());
      return true;
    default: return false;
  }
}

// The table entry stays, because Service needs it to name the peer when the disconnect event
// arrives.
void ReliableUdp::Disconnect(const UdpPeerId& id) {
  if (Find(id)) enet_peer_disconnect(id.peer, 0);
}

void ReliableUdp::DisconnectNow(const UdpPeerId& id) {
  if (!Find(id)) return;
  enet_peer_disconnect_now(id.peer, 0);  // resets the peer without an event
  known_.erase(id.peer);
}

void ReliableUdp::Service(std::vector<UdpEvent>& events) {
  if (!host_) return;
  ENetEvent ev;
  // A zero time-out never waits: the loop drains what is ready and ends on no event or an error.
  while (enet_host_service(host_, &ev, 0) > 0) {
    UdpEvent out;
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        auto it = known_.find(ev.peer);
        if (it == known_.end() || !it->second.outgoing || it->second.connectId != ev.peer->connectID) {
          // Someone connected to this host; a slot the host started earlier is reused.
          it = known_.insert_or_assign(ev.peer, Known{ev.peer->connectID, ntohl(ev.peer->address.host),
                                                      ev.peer->address.port, false, true, {}})
                   .first;
          out.incoming = true;
        }
        Known& known = it->second;
        known.connected = true;
        // Kept messages go out before the caller learns of the connection, so they precede
        // anything it sends in response.
        for (const auto& bytes : known.kept) SendNow(ev.peer, bytes);
        known.kept.clear();
        out.type = UdpEvent::Type::Connect;
        out.peer = UdpPeerId{ev.peer, known.connectId, known.ip, known.port};
        out.data = ev.data;
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        // The library has reset the peer already; its id comes from what was known of it.
        auto it = known_.find(ev.peer);
        if (it == known_.end()) continue;
        out.type = UdpEvent::Type::Disconnect;
        out.peer = UdpPeerId{ev.peer, it->second.connectId, it->second.ip, it->second.port};
        out.data = ev.data;
        known_.erase(it);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        auto it = known_.find(ev.peer);
        if (it != known_.end()) {
          out.type = UdpEvent::Type::Receive;
          out.peer = UdpPeerId{ev.peer, it->second.connectId, it->second.ip, it->second.port};
          out.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
        }
        // The packet is ours to free even when the peer is unknown, so this comes before the skip
        // below.
        enet_packet_destroy(ev.packet);
        if (it == known_.end()) continue;
        break;
      }
      default: continue;
    }
    events.push_back(std::move(out));
  }
  enet_host_flush(host_);
}

void ReliableUdp::Flush() {
  if (host_) enet_host_flush(host_);
}

std::optional<uint32_t> ReliableUdp::ParseIPv4(const std::string& text) {
  in_addr addr{};
  if (text.empty() || inet_pton(AF_INET, text.c_str(), &addr) != 1) return std::nullopt;
  return ntohl(addr.s_addr);
}

std::string ReliableUdp::FormatIPv4(uint32_t ip) {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
         "." + std::to_string(ip & 0xFF);
}

}  // namespace engine
