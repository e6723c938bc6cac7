/*
 * Answers HTTP requests for the files of one folder, whole or as a single byte range, from a
 * thread of its own. The constructor binds the port and starts the thread; each matched request
 * goes through Impl::Handle, which resolves the path, reads the file whole into memory, cuts out a
 * range and counts the answer. The counters are atomic because handlers add to them while stats()
 * may read from another thread. Stop() must end the thread before Impl is freed, as both the route
 * and the thread use a raw pointer to it.
 */
#include "tools/player/StaticFileServer.h"

#include <httplib.h>

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "framework/io/SafePath.h"

namespace morvane::tools {
namespace {

// Accepts a number only if it fills the whole text: "12x", "-5" and a value too big for 64 bits
// all give false. `out` may have been written even then.
bool ParseNumber(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// One range over `size` bytes. False when the header is not one range this server reads (it
// is then ignored); `unsatisfiable` when it starts past the end.
bool ParseRange(std::string_view header, int64_t size, int64_t& first, int64_t& last, bool& unsatisfiable) {
  unsatisfiable = false;
  if (header.substr(0, 6) != "bytes=") return false;
  std::string_view spec = header.substr(6);
  if (spec.find(',') != std::string_view::npos) return false;
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view a = spec.substr(0, dash), b = spec.substr(dash + 1);
  int64_t x = 0, y = 0;
  // Suffix form, counted from the end: of 1000 bytes, "-200" gives 800 to 999, and "-5000" gives
  // the whole file. An empty file has no last byte to give, so it is unsatisfiable.
  if (a.empty()) {
    if (!ParseNumber(b, y) || y == 0) return false;
    first = y >= size ? 0 : size - y;
    last = size - 1;
    unsatisfiable = size == 0;
    return true;
  }
  if (!ParseNumber(a, x)) return false;
  if (!b.empty() && (!ParseNumber(b, y) || y < x)) return false;
  if (x >= size) {
    unsatisfiable = true;
    return true;
  }
  first = x;
  // Both ends are inclusive, so an open or too large end is cut to the last byte: "900-5000" of
  // 1000 bytes gives 900 to 999.
  last = b.empty() || y >= size ? size - 1 : y;
  return true;
}

}  // namespace

struct StaticFileServer::Impl {
  std::filesystem::path root;
  httplib::Server server;
  std::atomic<int64_t> requests{0}, files{0}, bytes{0}, missing{0};
  // Set once the listening loop has returned, so that Stop() does not wait for a loop that ended
  // early or never ran.
  std::atomic<bool> ended{false};

  void Handle(const httplib::Request& req, httplib::Response& res) {
    // Ranges are answered here; the library must not cut the body a second time.
    const_cast<httplib::Request&>(req).ranges.clear();
    ++requests;
    std::string rel = req.path;
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    std::error_code ec;
    // A request for "/" leaves an empty name and gets the 404 below; no folder listing is made.
    auto path = rel.empty() ? std::nullopt : SafePath::Resolve(root.string(), rel);
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
      ++missing;
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      return;
    }
    std::ifstream in(*path, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed without reaching its end, which is
    // told apart here from an empty file.
    if (!in.good() && !in.eof()) {
      res.status = 500;
      res.set_content("cannot read\n", "text/plain");
      return;
    }
    const auto size = static_cast<int64_t>(body.size());
    int64_t first = 0, last = size - 1;
    bool unsatisfiable = false;
    const std::string range = req.get_header_value("Range");
    if (!range.empty() && ParseRange(range, size, first, last, unsatisfiable)) {
      if (unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("", "text/plain");
        return;
      }
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                           std::to_string(size));
      body = body.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
    } else {
      res.status = 200;
    }
    ++files;
    bytes += static_cast<int64_t>(body.size());
    res.set_content(std::move(body), "application/octet-stream");
  }
};

StaticFileServer::StaticFileServer(std::filesystem::path root) : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  Impl* impl = impl_.get();
  impl_->server.Get(".*", [impl](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res); });
  // Binding before the thread starts makes the port known, and BaseUrl() usable, as soon as the
  // constructor returns.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the content server cannot bind a port on 127.0.0.1");
  thread_ = std::thread([impl] {
    impl->server.listen_after_bind();
    impl->ended = true;
  });
}

StaticFileServer::~StaticFileServer() { Stop(); }

void StaticFileServer::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop().
  if (!thread_.joinable()) return;
  // A stop before the loop runs would be lost, and the loop would never end.
  while (!impl_->server.is_running() && !impl_->ended) std::this_thread::yield();
  impl_->server.stop();
  thread_.join();
}

std::string StaticFileServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

StaticFileServer::Stats StaticFileServer::stats() const {
  return Stats{impl_->requests.load(), impl_->files.load(), impl_->bytes.load(), impl_->missing.load()};
}

}  // namespace morvane::tools
