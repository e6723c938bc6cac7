#pragma once
// A real HTTP/1.1 server on 127.0.0.1, inside the test process, serving the files of a folder
// with byte ranges. Rules make chosen paths misbehave the way phone networks and content servers
// do: fail the first requests, answer a fixed status, wait before answering, cut the body short,
// ignore ranges, use chunked encoding, trickle or stall the body. Connections and requests are
// counted so that tests can check retries and connection reuse.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace morvane::test {

struct ServeRule {
  int failFirst = 0;       // the first N requests of the path answer failStatus
  int failStatus = 500;
  int status = 0;          // non-zero: every request answers this status with a short text body
  std::chrono::milliseconds delay{0};  // wait before answering
  int64_t cutAfter = -1;   // send this many body bytes, then drop the connection (the head promised all)
  bool ignoreRange = false;            // answer 200 with the whole file even when a range is asked
  bool chunked = false;                // chunked encoding instead of Content-Length
  bool closeConnection = false;        // "Connection: close" after the answer
  int64_t bytesPerSecond = 0;          // pace of the body (0: as fast as it goes)
  int64_t rangeShift = 0;              // a range is answered from this many bytes before the asked start
  int64_t holdAfter = -1;  // send this many body bytes, then stall until ReleaseHeld() or Stop()
  // Chances drawn per request from the server's seeded generator (SetSeed): answer failStatus,
  // or drop the connection at a random point of the body (the head promised all of it).
  double failChance = 0.0;
  double cutChance = 0.0;
};

struct ServedRequest {
  std::string path;
  std::string range;  // the Range header, empty when none
  std::string host;   // the Host header
  int status = 0;     // the status answered
};

class LoopbackServer {
 public:
  // Serves `root` (its files by their relative paths) on a free port of 127.0.0.1. With `tls`,
  // over HTTPS with a fresh self-signed certificate for 127.0.0.1 (see CaFile).
  explicit LoopbackServer(std::filesystem::path root, int threads = 16, bool tls = false);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>" ("https://" with tls)
  // With tls: a PEM file holding the server's certificate, the one authority that vouches for it.
  const std::string& CaFile() const;
  const std::filesystem::path& Root() const;

  // Rules by request path ("/a/b.bin"); the path "" applies to every path without its own rule.
  // Setting a rule restarts its failFirst count.
  void SetRule(const std::string& path, const ServeRule& rule);
  void ClearRules();
  // Seeds the generator behind the rules' chances (the same seed gives the same draws in the
  // same order of requests).
  void SetSeed(uint64_t seed);
  // Lets every stalled answer go on (and makes later holds pass at once until the next SetRule).
  void ReleaseHeld();

  int Connections() const;  // TCP connections accepted
  int Requests() const;     // requests answered or being answered
  int RequestsFor(const std::string& path) const;
  int HeldNow() const;      // answers stalled at this moment
  std::vector<ServedRequest> Served() const;

  void Stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace morvane::test
