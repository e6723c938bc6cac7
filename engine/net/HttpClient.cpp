/*
 * Performs blocking HTTP GETs through one libcurl handle that keeps a single connection. Setup
 * must succeed before Connect or Get; Connect opens the TCP socket itself, and OpenSocket hands it
 * to curl during the next Get. In a Get, Header collects and judges the response head, Body passes
 * accepted bytes to the sink, and Progress watches for cancelling and stalls, all sharing one
 * HttpClientTransfer. The socket fields are guarded by socketMutex_, because Close may come from
 * another thread and must end a running connect or transfer.
 */
#include "engine/net/HttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

namespace engine {
namespace {

constexpr std::size_t kMaxDiscardedBody = 1 << 20;  // an error page longer than this drops the connection
constexpr long kReceiveBuffer = 64 * 1024;

void GlobalInit() {
  static std::once_flag once;
  // curl's global set-up has to precede the first handle and must not run twice at once, so the
  // first client does it for the whole process.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Handles ASCII only, so header matching does not depend on the process locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  // Line ends are stripped too, so the blank line that closes a response head becomes empty, which
  // Header relies on.
  return s;
}

// A whole decimal number, nothing before or after it.
bool ParseInt64(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars accepts a minus sign, so the sign is tested here. Trailing text, a plus sign and
  // numbers beyond int64 also fail, and out may have changed by then.
  return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

// "bytes first-last/total" (total may be "*").
bool ParseContentRange(std::string_view v, HttpResponseHead& head) {
  if (v.size() < 6 || !EqualsNoCase(v.substr(0, 6), "bytes ")) return false;
  v = Trim(v.substr(6));
  auto dash = v.find('-');
  auto slash = v.find('/');
  // The dash has to come before the slash, which also keeps the substr length below from wrapping
  // around.
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return false;
  int64_t first = 0, last = 0, total = -1;
  if (!ParseInt64(v.substr(0, dash), first) || !ParseInt64(v.substr(dash + 1, slash - dash - 1), last)) return false;
  auto totalText = v.substr(slash + 1);
  if (totalText != "*" && !ParseInt64(totalText, total)) return false;
  // Both ends are inclusive: 0-1233/1234 passes, while 0-1234/1234 names a byte past the end.
  if (last < first || (total >= 0 && last >= total)) return false;
  // Stored only after every check has passed, so a rejected value leaves the range fields alone.
  // An unknown total is kept as -1.
  head.hasContentRange = true;
  head.rangeFirst = first;
  head.rangeLast = last;
  head.rangeTotal = total;
  return true;
}

bool ValidHost(std::string_view host, bool bracketed) {
  // 253 characters is the longest DNS name in text form. The character set below keeps spaces,
  // slashes and line ends out of the URLs and headers built from the host.
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_' || (bracketed && (c == ':' || c == '%'));
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Endpoint

std::optional<HttpEndpoint> HttpEndpoint::Parse(std::string_view text) {
  auto sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  HttpEndpoint e;
  for (char c : text.substr(0, sep)) e.scheme.push_back(Lower(c));
  if (e.scheme != "http" && e.scheme != "https") return std::nullopt;
  auto rest = text.substr(sep + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  // Path, query, fragment and user name are refused, since an endpoint names only a server; the
  // path comes from each request.
  if (rest.find_first_of("/?#@\\") != std::string_view::npos) return std::nullopt;
  std::string_view host, port;
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The host is stored without brackets, as getaddrinfo needs it; UrlHost puts them back for
    // URLs and headers.
    host = rest.substr(1, close - 1);
    auto after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      if (port.empty()) return std::nullopt;
    }
    if (!ValidHost(host, true)) return std::nullopt;
  } else {
    // Splits at the first colon, so an IPv6 literal without brackets fails, through either an
    // empty host or a port that is not a number.
    auto colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
    if (!ValidHost(host, false)) return std::nullopt;
  }
  e.host = std::string(host);
  e.port = e.DefaultPort();
  if (!port.empty()) {
    int64_t p = 0;
    if (!ParseInt64(port, p) || p < 1 || p > 65535) return std::nullopt;
    e.port = static_cast<int>(p);
  }
  return e;
}

namespace {
// IPv6 addresses go in brackets in URLs and Host headers. Built by appending: GCC 12 warns
// falsely about prepending to a temporary string.
std::string UrlHost(const std::string& host) {
  if (host.find(':') == std::string::npos) return host;
  std::string h;
  h.reserve(host.size() + 2);
  h.push_back('[');
  h.append(host);
  h.push_back(']');
  return h;
}
}  // namespace

std::string HttpEndpoint::HostHeader() const {
  std::string h = UrlHost(host);
  if (port != DefaultPort()) {
    h.push_back(':');
    h.append(std::to_string(port));
  }
  return h;
}

std::string HttpEndpoint::Origin() const {
  // The port is written even when it is the default, so the URL names the same host and port as
  // the entry that Connect pins.
  std::string o = scheme;
  o.append("://").append(UrlHost(host)).append(":").append(std::to_string(port));
  return o;
}

// ---------------------------------------------------------------------------------------------
// The state of one GET, seen by curl's callbacks.

struct HttpClientTransfer {
  const HttpGetRequest* request = nullptr;
  HttpBodySink* sink = nullptr;
  HttpTransferControl* control = nullptr;
  const std::atomic<bool>* closed = nullptr;
  HttpResponseHead head;
  // Set at the blank line ending the final head. Body refuses data before that, and Header ignores
  // trailers after it.
  bool headDone = false;
  bool accepted = false;
  bool begun = false;
  bool badHead = false;
  // Why the answer was turned down or the transfer stopped; when filled, Get reports it in place
  // of curl's own text.
  std::string refusal;
  int64_t bodyBytes = 0;
  std::size_t discarded = 0;
  // The last moment anything arrived (or the request went out); the stall time-out counts from it.
  std::chrono::steady_clock::time_point lastActivity;
  std::chrono::milliseconds stallTimeout{0};
};

namespace {

// Only records the verdict: a refused answer still runs on, so that Body can read a short error
// page to its end.
void Evaluate(HttpClientTransfer& t) {
  const auto& head = t.head;
  const auto& range = t.request->range;
  if (t.badHead) {
    t.refusal = "malformed response head";
    return;
  }
  if (head.status == 200) {
    t.accepted = !range || range->acceptWholeBody;
    if (!t.accepted) t.refusal = "HTTP 200 where a range was required";
  } else if (head.status == 206) {
    // For a request of 100-199, the answer 100-199/1000 with Content-Length 100 passes, since 199
    // - 100 + 1 = 100. Another first byte would put the data at the wrong offset, while an earlier
    // last byte is accepted.
    bool ok = range && head.hasContentRange && head.rangeFirst == range->first;
    if (ok && range->last >= 0) ok = head.rangeLast <= range->last;
    // A negative last asks for everything from first on, so with a total of 1000 the answer has to
    // end at byte 999.
    if (ok && range->last < 0 && head.rangeTotal >= 0) ok = head.rangeLast == head.rangeTotal - 1;
    if (ok && head.contentLength >= 0) ok = head.contentLength == head.rangeLast - head.rangeFirst + 1;
    t.accepted = ok;
    if (!ok) t.refusal = "HTTP 206 that does not answer the asked range";
  } else {
    t.refusal = "HTTP " + std::to_string(head.status);
  }
}

}  // namespace

struct HttpClientCallbacks {
  static std::size_t Header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<HttpClientTransfer*>(user);
    // curl delivers one header line per call; returning anything other than n makes it fail the
    // transfer.
    const std::size_t n = size * count;
    t.lastActivity = std::chrono::steady_clock::now();
    if (t.headDone) return n;  // chunked trailers
    std::string_view line(data, n);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
      // Each status line starts afresh, so that headers of an interim answer do not carry over
      // into the final one.
      t.head = HttpResponseHead{};
      t.badHead = false;
      auto sp = line.find(' ');
      int64_t status = 0;
      // In "HTTP/1.1 206 Partial Content" the space is at 8 and the digits at 9 to 11 give 206;
      // the size test ensures that they exist.
      if (sp == std::string_view::npos || line.size() < sp + 4 || !ParseInt64(line.substr(sp + 1, 3), status)) {
        t.badHead = true;
      } else {
        t.head.status = static_cast<int>(status);
      }
      return n;
    }
    auto body = Trim(line);
    if (body.empty()) {
      if (t.head.status >= 100 && t.head.status < 200) return n;  // an interim answer; the real one follows
      t.headDone = true;
      // Judged before any body arrives, so the sink's Begin runs at most once per transfer and
      // only for an accepted answer.
      Evaluate(t);
      if (t.accepted) {
        t.begun = t.sink->Begin(t.head);
        if (!t.begun) {
          t.refusal = "the body was refused by its destination";
          return 0;
        }
      }
      return n;
    }
    auto colon = body.find(':');
    if (colon == std::string_view::npos) return n;
    auto name = Trim(body.substr(0, colon));
    auto value = Trim(body.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Length")) {
      int64_t v = 0;
      // A repeated length is tolerated only if it agrees with the first, as two different values
      // leave the end of the body unclear.
      if (!ParseInt64(value, v) || (t.head.contentLength >= 0 && t.head.contentLength != v)) t.badHead = true;
      t.head.contentLength = v;
    } else if (EqualsNoCase(name, "Transfer-Encoding")) {
      if (EqualsNoCase(value, "chunked")) {
        t.head.chunked = true;
      } else {
        t.badHead = true;  // a coding we would write to disk undecoded
      }
    } else if (EqualsNoCase(name, "Content-Encoding")) {
      // curl is not asked to decode, so a compressed body would reach the sink still compressed.
      if (!EqualsNoCase(value, "identity")) t.badHead = true;
    } else if (EqualsNoCase(name, "Content-Range")) {
      if (!ParseContentRange(value, t.head)) t.badHead = true;
    }
    return n;
  }

  static std::size_t Body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<HttpClientTransfer*>(user);
    const std::size_t n = size * count;
    if (!t.headDone) return 0;
    if (!t.accepted) {
      // Read a short error page to the end so the connection stays usable.
      t.discarded += n;
      // Returning 0 makes curl abort and drop the connection, once more than 1048576 bytes have
      // been thrown away.
      return t.discarded > kMaxDiscardedBody ? 0 : n;
    }
    if (!t.sink->Write(data, n)) {
      t.refusal = "the body could not be stored";
      return 0;
    }
    t.bodyBytes += static_cast<int64_t>(n);
    // Counted after the sink has stored the block, so a cancelled transfer may already have
    // delivered these bytes.
    if (!t.control->Account(static_cast<int64_t>(n))) {
      t.refusal = "cancelled";
      return 0;
    }
    t.lastActivity = std::chrono::steady_clock::now();  // after any wait the cap asked for
    return n;
  }

  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<HttpClientTransfer*>(user);
    if (t.control->Cancelled() || t.closed->load(std::memory_order_acquire)) {
      // A reason recorded earlier is kept, as it is closer to the cause.
      if (t.refusal.empty()) t.refusal = "cancelled";
      return 1;
    }
    // curl calls this at least about once a second, also while nothing arrives.
    if (std::chrono::steady_clock::now() - t.lastActivity > t.stallTimeout) {
      t.refusal = "nothing arrived for " + std::to_string(t.stallTimeout.count()) + " ms";
      return 1;
    }
    return 0;
  }

  static curl_socket_t OpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto& c = *static_cast<HttpClient*>(user);
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    std::lock_guard lock(c.socketMutex_);
    // Tested under the same lock that Close() takes, so no socket can be opened once the client is
    // closed.
    if (c.closed_.load()) return CURL_SOCKET_BAD;
    // Connect's socket is given out once. From here on curl owns it and closes it through
    // CloseSocket.
    if (c.socket_ >= 0 && !c.handedToCurl_) {
      c.handedToCurl_ = true;
      c.preconnected_ = c.socket_;
      return c.socket_;
    }
    // Reached when curl needs a connection that Connect did not prepare, for example after the
    // server dropped an idle one. curl connects this socket itself, hence preconnected_ is -1.
    int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    c.socket_ = fd;
    c.handedToCurl_ = true;
    c.preconnected_ = -1;
    ++c.connections_;
    return fd;
  }

  static int SocketOption(void* user, curl_socket_t fd, curlsocktype) {
    auto& c = *static_cast<HttpClient*>(user);
    std::lock_guard lock(c.socketMutex_);
    // Makes curl skip its own connect for the socket that Connect has already connected, and for
    // no other.
    return fd == c.preconnected_ ? CURL_SOCKOPT_ALREADY_CONNECTED : CURL_SOCKOPT_OK;
  }

  static int CloseSocket(void* user, curl_socket_t fd) {
    auto& c = *static_cast<HttpClient*>(user);
    std::lock_guard lock(c.socketMutex_);
    // A socket that Connect has replaced no longer matches, so closing it leaves the state of the
    // new one untouched.
    if (fd == c.socket_) {
      c.socket_ = -1;
      c.handedToCurl_ = false;
    }
    if (fd == c.preconnected_) c.preconnected_ = -1;
    return ::close(fd);
  }
};

// ---------------------------------------------------------------------------------------------
// Client

HttpClient::HttpClient() { GlobalInit(); }

HttpClient::~HttpClient() {
  // Cleaning up closes curl's connection through CloseSocket, which takes socketMutex_, so it must
  // happen before the lock below. The resolve list is freed after the handle that refers to it.
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
  if (resolveList_) curl_slist_free_all(static_cast<curl_slist*>(resolveList_));
  std::lock_guard lock(socketMutex_);
  if (socket_ >= 0 && !handedToCurl_) ::close(socket_);
}

bool HttpClient::Setup(const HttpEndpoint& remote, const HttpClientOptions& options) {
  // Cleared first, so that after a failed Setup both Connect and Get refuse to run.
  ready_ = false;
  if (remote.scheme != "http" && remote.scheme != "https") {
    lastError_ = "unsupported scheme \"" + remote.scheme + "\"";
    return false;
  }
  if (!ValidHost(remote.host, remote.host.find(':') != std::string::npos) || remote.port < 1 || remote.port > 65535) {
    lastError_ = "invalid remote host";
    return false;
  }
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = curl_easy_init();
  if (!curl_) {
    lastError_ = "the HTTP library could not start";
    return false;
  }
  remote_ = remote;
  options_ = options;
  auto* h = static_cast<CURL*>(curl_);
  // Keeps curl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // A redirect is not followed; it ends as a failed result such as "HTTP 302".
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options_.caFile.c_str());
  // One cached connection matches the single socket_ tracked here; a new connection pushes the old
  // one out.
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "morvane");
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpClientCallbacks::Header);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpClientCallbacks::Body);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpClientCallbacks::Progress);
  // curl calls Progress only with this switched off, and a stall could not be noticed without it.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &HttpClientCallbacks::OpenSocket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &HttpClientCallbacks::SocketOption);
  curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &HttpClientCallbacks::CloseSocket);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);
  ready_ = true;
  return true;
}

bool HttpClient::Closed() const { return closed_.load(std::memory_order_acquire); }

int HttpClient::ConnectionCount() const {
  std::lock_guard lock(socketMutex_);
  return connections_;
}

bool HttpClient::Connected() const {
  std::lock_guard lock(socketMutex_);
  if (closed_.load() || socket_ < 0) return false;
  pollfd p{socket_, static_cast<short>(POLLIN | POLLRDHUP), 0};
  if (::poll(&p, 1, 0) < 0) return false;
  if (p.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) return false;
  if (p.revents & POLLIN) {
    // Readable can mean data or the end of the stream. Peeking tells them apart, as 0 means the
    // peer has closed, and leaves the byte in place for curl.
    char c;
    ssize_t got = ::recv(socket_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
  }
  return true;
}

bool HttpClient::Connect(std::chrono::milliseconds timeout) {
  if (!ready_) {
    lastError_ = "the client is not set up";
    return false;
  }
  if (Closed()) {
    lastError_ = "the client is closed";
    return false;
  }
  if (Connected()) return true;
  connectTimeout_ = timeout;
  // Taken before the name lookup and shared by all addresses: of 3000 ms, a lookup of 500 ms and a
  // first address refused after 1000 ms leave 1500 ms for the next.
  const auto deadline = std::chrono::steady_clock::now() + timeout;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(remote_.port);
  int rc = ::getaddrinfo(remote_.host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0 || !found) {
    lastError_ = "cannot resolve host " + remote_.host + ": " + ::gai_strerror(rc);
    return false;
  }
  int fd = -1;
  std::string address;
  std::string failure = "no address";
  for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
    // Non-blocking, so connect returns at once and poll can limit the wait to the time left.
    int s = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (s < 0) continue;
    {
      // Close() on another thread shuts this socket down, which ends the wait below at once.
      std::lock_guard lock(socketMutex_);
      if (closed_.load()) {
        ::close(s);
        failure = "the client is closed";
        break;
      }
      connecting_ = s;
    }
    int r = ::connect(s, ai->ai_addr, ai->ai_addrlen);
    if (r < 0 && errno == EINPROGRESS) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{s, POLLOUT, 0};
      int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
      int err = 0;
      socklen_t len = sizeof err;
      // A socket also becomes writable when its connect has failed, so SO_ERROR decides which it
      // was.
      if (ready == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
        r = 0;
      } else {
        errno = ready == 0 ? ETIMEDOUT : (err ? err : errno);
        r = -1;
      }
    }
    {
      std::lock_guard lock(socketMutex_);
      // Withdrawn before s can be closed; otherwise Close() could shut down a descriptor number
      // already reused elsewhere.
      connecting_ = -1;
      if (closed_.load()) {
        r = -1;
        errno = ECANCELED;
      }
    }
    if (r == 0) {
      fd = s;
      char text[INET6_ADDRSTRLEN] = {};
      const void* where = ai->ai_family == AF_INET6
                              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(ai->ai_addr)->sin6_addr)
                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr);
      ::inet_ntop(ai->ai_family, where, text, sizeof text);
      address = UrlHost(text);
    } else {
      failure = std::strerror(errno);
      ::close(s);
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    lastError_ = "cannot connect to " + remote_.HostHeader() + ": " + failure;
    return false;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);

  // Pin curl to the address just connected, so that it neither resolves the name again nor
  // races a second address family against the socket it is handed.
  if (resolveList_) curl_slist_free_all(static_cast<curl_slist*>(resolveList_));
  // This is curl's host:port:address form for a fixed DNS entry. The URL keeps the name, so the
  // certificate is still checked against it.
  const std::string pin = remote_.host + ":" + port + ":" + address;
  resolveList_ = curl_slist_append(nullptr, pin.c_str());
  auto* h = static_cast<CURL*>(curl_);
  curl_easy_setopt(h, CURLOPT_RESOLVE, static_cast<curl_slist*>(resolveList_));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));

  std::lock_guard lock(socketMutex_);
  // Close() may have run after the loop, when neither connecting_ nor socket_ named this
  // descriptor, so it is closed here.
  if (closed_.load()) {
    ::close(fd);
    lastError_ = "the client is closed";
    return false;
  }
  if (socket_ >= 0 && !handedToCurl_) ::close(socket_);
  // A dead socket still in curl's hands is closed by curl when the new connection replaces it.
  socket_ = fd;
  handedToCurl_ = false;
  // Makes the next Get ask for a new connection instead of a cached one, which leads curl to
  // OpenSocket and so to this socket.
  freshConnect_ = true;
  ++connections_;
  return true;
}

void HttpClient::Close() {
  std::shared_ptr<HttpTransferControl> control;
  {
    std::lock_guard lock(socketMutex_);
    // Set under the lock, so that Connect and OpenSocket cannot register another socket
    // afterwards.
    closed_.store(true, std::memory_order_release);
    if (socket_ >= 0) {
      // While curl uses the socket it is only shut down; closing it here would free its number for
      // reuse under curl's hands.
      if (handedToCurl_) {
        ::shutdown(socket_, SHUT_RDWR);  // curl wakes, fails the transfer and closes the socket
      } else {
        ::close(socket_);
        socket_ = -1;
      }
    }
    if (connecting_ >= 0) ::shutdown(connecting_, SHUT_RDWR);
    control = activeControl_;
  }
  // Called after the lock is released, so Cancel does not run with socketMutex_ held. The copied
  // pointer keeps the control alive even if Get returns meanwhile.
  if (control) control->Cancel();
}

std::string HttpClient::EscapeTarget(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size() + 8);
  // A missing leading slash is added, so "a b" becomes "/a%20b" and an empty target becomes "/".
  if (target.empty() || target.front() != '/') out.push_back('/');
  for (unsigned char c : target) {
    // The percent sign is kept, so a target already escaped is not escaped twice, while "#"
    // becomes %23. strchr also matches the terminating zero, hence the separate test of c below.
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::strchr("-._~!$&'()*+,;=:@/%?", c) != nullptr;
    if (keep && c != 0) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

HttpResult HttpClient::Get(const HttpGetRequest& request, HttpBodySink& sink,
                           const std::shared_ptr<HttpTransferControl>& control) {
  // Runs on the calling thread until the answer is complete or has failed. The sink may have
  // received bytes even on failure, so success must be checked before they are used. The curl
  // handle serves one Get at a time.
  HttpResult result;
  if (!ready_) {
    result.error = lastError_ = "the client is not set up";
    return result;
  }
  if (!control) {
    result.error = lastError_ = "no transfer control";
    return result;
  }
  if (Closed() || control->Cancelled()) {
    result.error = lastError_ = Closed() ? "the client is closed" : "cancelled";
    return result;
  }
  auto* h = static_cast<CURL*>(curl_);
  HttpClientTransfer t;
  t.request = &request;
  t.sink = &sink;
  t.control = control.get();
  t.closed = &closed_;
  t.stallTimeout = options_.stallTimeout;

  const std::string url = remote_.Origin() + EscapeTarget(request.target);
  curl_slist* headers = nullptr;
  if (!request.host.empty()) {
    // A line break would end the header early and turn the rest into header lines of its own.
    if (request.host.find_first_of("\r\n") != std::string::npos) {
      result.error = lastError_ = "invalid Host header";
      return result;
    }
    headers = curl_slist_append(headers, ("Host: " + request.host).c_str());
  }
  headers = curl_slist_append(headers, "Connection: keep-alive");
  if (request.range) {
    std::string r = "Range: bytes=" + std::to_string(request.range->first) + "-";
    // Both bounds are inclusive, so 100 and 199 ask for 100 bytes; without a last the header reads
    // "bytes=100-" and runs to the end.
    if (request.range->last >= 0) r += std::to_string(request.range->last);
    headers = curl_slist_append(headers, r.c_str());
  }
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  {
    std::lock_guard lock(socketMutex_);
    // Applies to one Get only; later ones may reuse the connection.
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, freshConnect_ ? 1L : 0L);
    freshConnect_ = false;
    // Lets Close() on another thread find and cancel this transfer.
    activeControl_ = control;
  }
  t.lastActivity = std::chrono::steady_clock::now();
  const CURLcode rc = curl_easy_perform(h);
  {
    std::lock_guard lock(socketMutex_);
    activeControl_.reset();
  }
  // curl keeps these pointers, so they are taken back before the list is freed and errorText goes
  // out of scope.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_slist_free_all(headers);

  result.status = t.head.status;
  result.bodyBytes = t.bodyBytes;
  result.partial = t.head.status == 206;
  if (rc != CURLE_OK) {
    // When a callback stops the transfer, curl knows only that it was aborted, so the recorded
    // refusal is preferred.
    result.error = t.refusal.empty() ? std::string(curl_easy_strerror(rc)) : t.refusal;
    if (errorText[0] && t.refusal.empty()) result.error += std::string(": ") + errorText;
  } else if (!t.headDone || !t.accepted) {
    result.error = t.refusal.empty() ? "no answer" : t.refusal;
  } else if (!t.begun) {
    result.error = "the body was refused by its destination";
  } else if (t.head.contentLength >= 0 && t.bodyBytes != t.head.contentLength) {
    result.error = "body of " + std::to_string(t.bodyBytes) + " bytes where " + std::to_string(t.head.contentLength) +
                   " were announced";
  } else if (t.head.contentLength < 0 && !t.head.chunked) {
    // Such a body ends when the server closes the connection; its bytes are already with the sink,
    // but the result stays a failure.
    result.error = "an answer without a length, whose end cannot be told from a cut";
  } else if (result.partial && t.bodyBytes != t.head.rangeLast - t.head.rangeFirst + 1) {
    // Catches chunked 206 answers, which have no Content-Length for Evaluate to hold against the
    // range.
    result.error = "range body of the wrong size";
  } else {
    result.success = true;
  }
  if (!result.success) lastError_ = result.error;
  return result;
}

}  // namespace engine
