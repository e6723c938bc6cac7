#pragma once
// Reliable UDP over ENet: an IPv4 host, outgoing connects carrying a 32-bit connect value,
// reliable sends, peer address, port, state and connect id, and a zero-timeout service that
// turns the library's events into plain records.
//
// The host knows the peers it started, so a connect event tells an accepted incoming peer from
// an outgoing connect that completed; rejecting an incoming peer is a disconnect-now at its
// connect event. Sends on a peer that is still connecting are kept (up to KeptSends) and sent in
// order once it connects. Not thread-safe: the owner serialises every call.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace engine {

enum class UdpPeerState { Disconnected, Connecting, Connected, Disconnecting };

// One peer as the host saw it when an event was taken: the library reuses peer slots, so the
// connect id tells one connection from a later one in the same slot.
struct UdpPeerId {
  _ENetPeer* peer = nullptr;
  uint32_t connectId = 0;
  uint32_t ip = 0;  // IPv4 address, host byte order (127.0.0.1 = 0x7F000001)
  uint16_t port = 0;
};

struct UdpEvent {
  enum class Type { Connect, Disconnect, Receive };
  Type type = Type::Connect;
  UdpPeerId peer;
  bool incoming = false;  // Connect: a peer that connected to this host (not one it started)
  uint32_t data = 0;      // Connect: the peer's connect value
  std::vector<uint8_t> bytes;  // Receive: the packet
};

class ReliableUdp {
 public:
  static constexpr std::size_t KeptSends = 256;

  ReliableUdp() = default;
  ~ReliableUdp();
  ReliableUdp(const ReliableUdp&) = delete;
  ReliableUdp& operator=(const ReliableUdp&) = delete;

  // Opens the host on an IPv4 address ("0.0.0.0" for any) and port (0: one the system picks).
  bool Open(const std::string& address, uint16_t port, std::size_t maxPeers);
  bool IsOpen() const { return host_ != nullptr; }
  uint16_t LocalPort() const;
  // Sends a disconnect to every peer, flushes and destroys the host.
  void Close();

  // Starts a connection; null when the host has no free peer slot.
  _ENetPeer* Connect(uint32_t ip, uint16_t port, uint32_t data);
  // The connecting or connected peer for the endpoint, or null.
  _ENetPeer* FindPeer(uint32_t ip, uint16_t port) const;
  // The peer's id while it still holds that connection, else null.
  UdpPeerId IdOf(_ENetPeer* peer) const;
  // The state of the connection with that id (Disconnected once the slot moved on).
  UdpPeerState State(const UdpPeerId& id) const;
  int ConnectedCount() const;

  // Reliable send; on a connecting peer the bytes are kept until it connects. False when the
  // connection is gone or the kept sends are full.
  bool Send(const UdpPeerId& id, std::span<const uint8_t> bytes);
  void Disconnect(const UdpPeerId& id);
  void DisconnectNow(const UdpPeerId& id);

  // Takes every pending event without waiting and sends what is queued.
  void Service(std::vector<UdpEvent>& events);
  // Sends what is queued now.
  void Flush();

  // Dotted IPv4 text to a host-order address; nothing for anything else (names, IPv6).
  static std::optional<uint32_t> ParseIPv4(const std::string& text);
  static std::string FormatIPv4(uint32_t ip);

 private:
  struct Known {
    uint32_t connectId = 0;
    uint32_t ip = 0;
    uint16_t port = 0;
    bool outgoing = false;
    bool connected = false;
    std::vector<std::vector<uint8_t>> kept;
  };
  Known* Find(const UdpPeerId& id);
  const Known* Find(const UdpPeerId& id) const;

  _ENetHost* host_ = nullptr;
  std::unordered_map<_ENetPeer*, Known> known_;
};

}  // namespace engine
