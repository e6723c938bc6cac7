/*
 * Runs two ReliableUdp hosts in one process over loopback and checks connecting, ordered delivery,
 * rejection and address parsing. The connection tests open both hosts, start a connection from
 * one, then call Pump, which services the two in turn and gathers their events until a condition
 * on them holds. Pump does not clear the event vectors, so its conditions count from the start of
 * the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/net/ReliableUdp.h"

namespace {

using engine::ReliableUdp;
using engine::UdpEvent;

// The first octet sits in the highest byte: 0x7F is 127 and the last byte is 1.
constexpr uint32_t Loopback = 0x7F000001;

// Services both hosts until pred holds for the collected events (or 10 s pass).
template <class Pred>
bool Pump(ReliableUdp& a, std::vector<UdpEvent>& ea, ReliableUdp& b, std::vector<UdpEvent>& eb, Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the clock and before any servicing, so one that already holds
  // returns true at once.
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    a.Service(ea);
    b.Service(eb);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int Count(const std::vector<UdpEvent>& events, UdpEvent::Type type) {
  int n = 0;
  for (const auto& e : events) n += e.type == type;
  return n;
}

TEST(ReliableUdp, SendsOnAConnectingPeerAreKeptInOrderUpToTheLimit) {
  ReliableUdp device, tool;
  // Port 0 lets the system pick a free port, which LocalPort then reports for Connect.
  ASSERT_TRUE(device.Open("127.0.0.1", 0, 4));
  ASSERT_TRUE(tool.Open("127.0.0.1", 0, 4));
  auto* peer = device.Connect(Loopback, tool.LocalPort(), 0xC0FFEE);
  ASSERT_NE(peer, nullptr);
  const auto id = device.IdOf(peer);
  EXPECT_EQ(device.State(id), engine::UdpPeerState::Connecting);
  EXPECT_EQ(device.FindPeer(Loopback, tool.LocalPort()), peer);
  int kept = 0;
  // Neither host is serviced in this loop, so the peer cannot leave Connecting and the sends past
  // the limit are refused. The index is stored low byte first: 258 becomes 2, 1.
  for (int i = 0; i < 300; ++i) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    kept += device.Send(id, bytes);
  }
  EXPECT_EQ(kept, static_cast<int>(ReliableUdp::KeptSends));

  std::vector<UdpEvent> de, te;
  // Equality is deliberate in effect: a 257th message arriving in the same round would leave the
  // condition false until the deadline.
  ASSERT_TRUE(Pump(device, de, tool, te, [&] { return Count(te, UdpEvent::Type::Receive) == 256; }));
  ASSERT_EQ(Count(de, UdpEvent::Type::Connect), 1);
  EXPECT_FALSE(de[0].incoming);  // the device started it
  ASSERT_GE(te.size(), 1u);
  EXPECT_TRUE(te[0].incoming);
  EXPECT_EQ(te[0].data, 0xC0FFEEu);  // the connect value
  EXPECT_EQ(te[0].peer.ip, Loopback);
  int expected = 0;
  for (const auto& e : te) {
    if (e.type != UdpEvent::Type::Receive) continue;
    ASSERT_EQ(e.bytes.size(), 2u);
    EXPECT_EQ(e.bytes[0] | e.bytes[1] << 8, expected++);
  }
  EXPECT_EQ(device.State(id), engine::UdpPeerState::Connected);
}

TEST(ReliableUdp, ARejectedPeerIsGoneAndItsIdGoesStale) {
  ReliableUdp device, tool;
  ASSERT_TRUE(device.Open("127.0.0.1", 0, 4));
  ASSERT_TRUE(tool.Open("127.0.0.1", 0, 4));
  const auto id = device.IdOf(device.Connect(Loopback, tool.LocalPort(), 1));
  std::vector<UdpEvent> de, te;
  ASSERT_TRUE(Pump(device, de, tool, te, [&] { return Count(te, UdpEvent::Type::Connect) == 1; }));
  // This takes effect on the tool's side without servicing, as the next two checks show; the
  // device learns of it only through the Pump that follows.
  tool.DisconnectNow(te[0].peer);  // reject at the connect event
  EXPECT_EQ(tool.ConnectedCount(), 0);
  EXPECT_EQ(tool.State(te[0].peer), engine::UdpPeerState::Disconnected);
  ASSERT_TRUE(Pump(device, de, tool, te, [&] { return Count(de, UdpEvent::Type::Disconnect) == 1; }));
  EXPECT_EQ(device.State(id), engine::UdpPeerState::Disconnected);
  EXPECT_EQ(device.FindPeer(Loopback, tool.LocalPort()), nullptr);
  const uint8_t b = 1;
  EXPECT_FALSE(device.Send(id, std::span(&b, 1)));
  // A new connection may take the same slot; the old id still names nothing.
  const auto again = device.IdOf(device.Connect(Loopback, tool.LocalPort(), 1));
  ASSERT_NE(again.peer, nullptr);
  // An id pairs the peer with a connectId, so a reused slot is told apart by the second part.
  if (again.peer == id.peer) {
    EXPECT_NE(again.connectId, id.connectId);
  }
  EXPECT_EQ(device.State(id), engine::UdpPeerState::Disconnected);
  EXPECT_FALSE(device.Send(id, std::span(&b, 1)));
}

TEST(ReliableUdp, OnlyDottedIPv4Parses) {
  EXPECT_EQ(ReliableUdp::ParseIPv4("127.0.0.1"), Loopback);
  EXPECT_EQ(ReliableUdp::FormatIPv4(Loopback), "127.0.0.1");
  for (const char* bad : {"", "localhost", "::1", "1.2.3", "1.2.3.4.5", "256.1.1.1"})
    EXPECT_FALSE(ReliableUdp::ParseIPv4(bad)) << bad;
}

}  // namespace
