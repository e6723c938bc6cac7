#pragma once
// The HTTP/1.1 client over TCP that the download module runs one transfer at a time on: one
// remote (scheme, host, port), an explicit connect with a time-out, a test whether that connection
// is still up, and keep-alive GETs whose body goes into a caller's sink under a transfer control
// (speed cap, completed bytes, cancel). Built on libcurl; HTTPS always checks the server's
// certificate and name.
//
// A result counts as a success only when the status is the one the request calls for (200, or
// 206 answering the asked range) and the whole body arrived, as its Content-Length or the end of
// its chunked encoding proves. Anything else is a failure and the sink hears of no body bytes
// beyond those it already took.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/HttpTransferControl.h"

namespace engine {

struct HttpEndpoint {
  std::string scheme;  // "http" or "https"
  std::string host;    // a name or an address (IPv6 without brackets)
  int port = 0;

  // "scheme://host[:port]", with at most a lone "/" after it. Refuses other schemes, user
  // information, paths, queries and malformed hosts or ports.
  static std::optional<HttpEndpoint> Parse(std::string_view text);
  int DefaultPort() const { return scheme == "https" ? 443 : 80; }
  std::string Origin() const;      // scheme://host[:port]
  std::string HostHeader() const;  // host, with ":port" when it is not the scheme's default
};

struct HttpByteRange {
  int64_t first = 0;
  int64_t last = -1;             // inclusive; -1 runs to the end of the resource
  bool acceptWholeBody = false;  // a plain 200 answer (the whole resource) is acceptable too
};

struct HttpGetRequest {
  std::string target;  // the path, "/" added in front when missing; unsafe bytes are escaped
  std::optional<HttpByteRange> range;
  std::string host;    // Host header; empty: the remote's HostHeader()
};

struct HttpResponseHead {
  int status = 0;
  int64_t contentLength = -1;  // -1: none given
  bool chunked = false;
  bool hasContentRange = false;
  int64_t rangeFirst = 0, rangeLast = -1, rangeTotal = -1;  // from Content-Range (total -1: "*")
};

// Where the body goes. Begin is called once, with the head of an acceptable answer, before the
// first body byte (also for an empty body); Write then receives the body in order. Either
// returning false ends the transfer as a failure.
class HttpBodySink {
 public:
  virtual ~HttpBodySink() = default;
  virtual bool Begin(const HttpResponseHead& head) = 0;
  virtual bool Write(const char* data, std::size_t size) = 0;
};

struct HttpResult {
  bool success = false;
  int status = 0;          // 0 when no answer arrived
  bool partial = false;    // the body is the asked range (206)
  int64_t bodyBytes = 0;   // body bytes handed to the sink
  std::string error;       // why it failed, for the log
};

struct HttpClientOptions {
  // A transfer that receives nothing for this long fails (a dead network never ends on its own).
  std::chrono::milliseconds stallTimeout{30000};
  // Certificate authorities for HTTPS; empty: the system's. Checking itself cannot be turned off.
  std::string caFile;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Set-up: the remote host every request goes to. False for a remote that cannot be used.
  bool Setup(const HttpEndpoint& remote, const HttpClientOptions& options = {});
  const HttpEndpoint& Remote() const { return remote_; }

  // Resolves the host and opens a TCP connection within `timeout`; the next GET goes over it.
  // True at once when the connection is already up.
  bool Connect(std::chrono::milliseconds timeout);
  // The connection is open and the server has not closed it. Any thread.
  bool Connected() const;
  // Number of TCP connections this client opened (explicitly or on a GET that needed one).
  int ConnectionCount() const;

  // One GET; blocks until the answer is complete or failed. One call at a time per client. The
  // control is shared so that Close() on another thread can wake a transfer waiting out its cap.
  HttpResult Get(const HttpGetRequest& request, HttpBodySink& sink,
                 const std::shared_ptr<HttpTransferControl>& control);

  // Drops the connection for good; a GET running on another thread fails promptly, and later
  // calls fail at once. Any thread.
  void Close();
  bool Closed() const;

  const std::string& LastError() const { return lastError_; }

  // "/a b" -> "/a%20b": escapes control bytes, spaces, non-ASCII and the characters a request
  // target may not hold, and puts "/" in front when missing. "%", "?" and "&" stay as they are.
  static std::string EscapeTarget(std::string_view target);

 private:
  friend struct HttpClientCallbacks;

  void* curl_ = nullptr;
  HttpEndpoint remote_;
  HttpClientOptions options_;
  bool ready_ = false;
  std::string lastError_;
  void* resolveList_ = nullptr;  // the pinned address of the last Connect (curl_slist)
  std::chrono::milliseconds connectTimeout_{5000};

  // The connection's socket, shared with Close() and Connected() on other threads.
  mutable std::mutex socketMutex_;
  int socket_ = -1;           // the current connection's socket, or -1
  bool handedToCurl_ = false; // socket_ is in curl's hands (false: connected, not yet used)
  bool freshConnect_ = false; // the next GET must take the socket Connect() opened
  int preconnected_ = -1;     // the socket handed to curl as already connected
  int connecting_ = -1;       // the socket Connect() is waiting on
  std::atomic<bool> closed_{false};
  int connections_ = 0;
  std::shared_ptr<HttpTransferControl> activeControl_;
};

}  // namespace engine
