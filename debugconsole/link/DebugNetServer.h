#pragma once
// The debug link's host: one user object per known peer, a network thread that ticks the
// reliable-UDP library every millisecond, and the connection key every connect carries.
//
// The library is not thread-safe: its calls and the link set share one lock (LinkCore::lock),
// which is never held while a handler runs or while anything logs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

#include "debugconsole/link/DebugNetUser.h"
#include "engine/core/AutoResetEvent.h"
#include "engine/net/ReliableUdp.h"

namespace NetLog {

struct UserLink {
  engine::UdpPeerId peer;
  std::shared_ptr<DebugNetUser> user;

  // Two links are equal when their peers have the same address and port.
  bool operator==(const UserLink& o) const { return peer.ip == o.peer.ip && peer.port == o.peer.port; }
  struct Hash {
    std::size_t operator()(const UserLink& l) const { return l.peer.ip; }
  };
};

struct LinkCore {
  std::mutex lock;
  std::unique_ptr<engine::ReliableUdp> udp;
  std::unordered_set<UserLink, UserLink::Hash> buffer;
};

class DebugNetServer {
 public:
  DebugNetServer();
  ~DebugNetServer();
  DebugNetServer(const DebugNetServer&) = delete;
  DebugNetServer& operator=(const DebugNetServer&) = delete;

  // "0x" and eight lowercase hexadecimal digits, as one 32-bit number; nothing otherwise.
  static std::optional<uint32_t> ParseConnectionKey(const std::string& key);

  std::function<std::shared_ptr<DebugNetUser>()> CreateNew;
  std::atomic<int32_t> UserBufferCount{256};
  // Runs on the network thread after each pass's events (outside the lock).
  std::function<void()> OnPass;

  // The connection key; a server without a valid one connects nowhere and accepts no one.
  void SetKey(const std::string& key);
  void SetSocket(std::unique_ptr<engine::ReliableUdp> socket);
  // Opens the socket on port (0: ephemeral) on any IPv4 address; nothing when already open.
  bool OpenServer(uint16_t port);
  uint16_t LocalPort() const;
  void TreadRun();
  bool IsRunning() const { return running.load(); }
  // One tick and one event pass on the calling thread.
  void MainUpdate(float elapsed);
  // Wakes the network thread for work handed to it.
  void Wake();

  std::shared_ptr<DebugNetUser> FindOrCreateLink(uint32_t ip, uint16_t port);
  std::shared_ptr<DebugNetUser> GetLink(const engine::UdpPeerId& peer);
  int32_t LinkCount() const;

  // Ends and joins the network thread, then disconnects every peer and closes the host.
  void Dispose();

 private:
  void Run();
  void Pass();
  bool OnConnectionRequest(const engine::UdpEvent& request);
  void OnPeerConnected(const engine::UdpPeerId& peer);
  void OnPeerDisconnected(const engine::UdpPeerId& peer, uint32_t data);
  void OnNetworkReceive(const engine::UdpPeerId& peer, std::vector<uint8_t>& bytes);
  std::shared_ptr<DebugNetUser> MakeUser(const engine::UdpPeerId& id);

  std::shared_ptr<LinkCore> core_ = std::make_shared<LinkCore>();
  std::unique_ptr<engine::ReliableUdp> socket_;
  std::optional<uint32_t> key_;
  std::atomic<bool> running{false};
  std::unique_ptr<engine::AutoResetEvent> are;
  std::thread runThread;
};

}  // namespace NetLog
