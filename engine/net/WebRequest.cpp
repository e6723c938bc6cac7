/*
 * Runs one HTTP transfer per request through libcurl, either on a thread of the request's own or
 * on the caller's. SendWebRequest lists the request and starts Run, which calls Transfer and then
 * posts Complete to the player; Perform calls Transfer directly. During the transfer the header,
 * body and progress callbacks feed the download handler and a set of atomic counters, and an
 * atomic flag is what stops it early. Transfer stores result, error, status and headers together
 * under the mutex at its end, and result() and error() hide theirs until done_ is set.
 */
#include "engine/net/WebRequest.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <curl/curl.h>

#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace engine {
namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds ASCII letters only, whatever the locale. The size test comes first because std::equal
// reads b as far as a goes.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Line ends are cut only at the back, where libcurl leaves them on a header line, so the value of
// "Content-Length: 42\r\n" becomes "42". The result views the caller's characters and must not
// outlive them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Requests whose transfer thread is running, for AbortAll.
struct Running {
  std::mutex mutex;
  std::vector<std::weak_ptr<WebRequest>> list;
};
Running& Live() {
  static Running r;
  return r;
}

// The state one transfer's curl callbacks share.
struct TransferState {
  WebRequest* request;
  DownloadHandler* handler;
  std::atomic<bool>* abort;
  std::atomic<uint64_t>* downloaded;
  std::atomic<int64_t>* expected;
  std::atomic<uint64_t>* uploaded;
  std::atomic<uint64_t>* uploadTotal;
  CURL* curl;
  std::vector<std::pair<std::string, std::string>> headers;
  bool begun = false;
  bool handlerFailed = false;
};

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<TransferState*>(user);
  std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (the first, or one after a redirect or a 100 Continue).
    t->headers.clear();
    // Makes OnBody call Begin again, so the handler starts afresh for the body that belongs to
    // this response.
    t->begun = false;
    return size * n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos)
    t->headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  return size * n;
}

// Returning anything but the byte count makes libcurl stop with a write error. Transfer tells the
// causes apart by the abort flag and handlerFailed, which it tests before the curl code.
size_t OnBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<TransferState*>(user);
  const size_t bytes = size * n;
  if (t->abort->load()) return 0;
  if (t->handler && !t->begun) {
    t->begun = true;
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (!t->handler->Begin(status, static_cast<int64_t>(length))) {
      t->handlerFailed = true;
      return 0;
    }
  }
  if (t->handler && bytes > 0 && !t->handler->Receive(reinterpret_cast<const uint8_t*>(data), bytes)) {
    t->handlerFailed = true;
    return 0;
  }
  t->downloaded->fetch_add(bytes, std::memory_order_relaxed);
  return bytes;
}

// libcurl also calls this about once a second while no data moves, so an abort reaches a stalled
// connection too; a non-zero return ends the transfer. dltotal is 0 while the size is unknown, and
// expected then keeps its earlier value.
int OnProgress(void* user, curl_off_t dltotal, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto* t = static_cast<TransferState*>(user);
  if (dltotal > 0) t->expected->store(static_cast<int64_t>(dltotal), std::memory_order_relaxed);
  t->uploaded->store(static_cast<uint64_t>(ulnow), std::memory_order_relaxed);
  t->uploadTotal->store(static_cast<uint64_t>(ultotal), std::memory_order_relaxed);
  return t->abort->load() ? 1 : 0;
}

}  // namespace

bool DownloadHandlerBuffer::Begin(long, int64_t contentLength) {
  data_.clear();
  // 64 << 20 is 67108864 bytes (64 MiB); from that size on, or with no known length, the vector
  // just grows as data arrives.
  if (contentLength > 0 && contentLength < (64 << 20)) data_.reserve(static_cast<std::size_t>(contentLength));
  return true;
}

bool DownloadHandlerBuffer::Receive(const uint8_t* data, std::size_t size) {
  data_.insert(data_.end(), data, data + size);
  return true;
}

DownloadHandlerFile::~DownloadHandlerFile() = default;

bool DownloadHandlerFile::Begin(long, int64_t) {
  if (out_.is_open()) out_.close();
  out_.open(path_, std::ios::binary | (append_ ? std::ios::app : std::ios::trunc));
  if (!out_) {
    error_ = "Cannot create file " + path_;
    return false;
  }
  return true;
}

bool DownloadHandlerFile::Receive(const uint8_t* data, std::size_t size) {
  out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out_) {
    error_ = "Cannot write file " + path_;
    return false;
  }
  return true;
}

void DownloadHandlerFile::End(bool) {
  if (out_.is_open()) {
    // Forces buffered bytes out so that a late write failure, such as a full disk, shows before
    // the file is closed. Transfer reads error() after End and turns a success into a
    // data-processing error.
    out_.flush();
    if (!out_ && error_.empty()) error_ = "Cannot write file " + path_;
    out_.close();
  } else if (!append_) {
    // An empty body still leaves an (empty) file, as a complete download should.
    std::ofstream touch(path_, std::ios::binary | std::ios::trunc);
  }
}

MultipartFormSection MultipartFormSection::Field(std::string name, std::string_view value) {
  return MultipartFormSection{std::move(name), std::vector<uint8_t>(value.begin(), value.end()), {}, {}};
}

MultipartFormSection MultipartFormSection::File(std::string name, std::vector<uint8_t> data, std::string fileName,
                                                std::string contentType) {
  return MultipartFormSection{std::move(name), std::move(data), std::move(fileName), std::move(contentType)};
}

float WebRequestAsyncOperation::progress() const {
  // Tested first, so a finished operation reports 1 even when its request is gone; an unfinished
  // one without a request reports 0.
  if (isDone()) return 1.0f;
  auto r = request_.lock();
  return r ? r->downloadProgress() : 0.0f;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  auto r = std::make_shared<WebRequest>("GET", std::move(url));
  r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::GetFile(std::string url, std::string path) {
  auto r = std::make_shared<WebRequest>("GET", std::move(url));
  r->downloadHandler = std::make_shared<DownloadHandlerFile>(std::move(path));
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::vector<MultipartFormSection> form) {
  auto r = std::make_shared<WebRequest>("POST", std::move(url));
  r->form_ = std::move(form);
  r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  auto r = std::make_shared<WebRequest>("POST", std::move(url));
  r->body_.assign(body.begin(), body.end());
  r->hasBody_ = true;
  r->bodyType_ = std::move(contentType);
  r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Put(std::string url, std::vector<uint8_t> body, std::string contentType) {
  auto r = std::make_shared<WebRequest>("PUT", std::move(url));
  r->body_ = std::move(body);
  r->hasBody_ = true;
  r->bodyType_ = std::move(contentType);
  r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

WebRequest::WebRequest(std::string method, std::string url) : method_(std::move(method)), url_(std::move(url)) {}

// Raising the flag first keeps the join short instead of waiting for the rest of the transfer. The
// join must come before the members go, since the thread reaches them through a bare pointer.
WebRequest::~WebRequest() {
  abort_ = true;
  Join();
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  for (auto& [k, v] : requestHeaders_) {
    if (EqualsIgnoreCase(k, name)) {
      v = std::move(value);
      return;
    }
  }
  requestHeaders_.emplace_back(std::move(name), std::move(value));
}

std::string WebRequest::GetRequestHeader(std::string_view name) const {
  for (const auto& [k, v] : requestHeaders_)
    if (EqualsIgnoreCase(k, name)) return v;
  return {};
}

std::string WebRequest::text() const {
  auto* b = handlerAs<DownloadHandlerBuffer>();
  return b ? b->text() : std::string();
}

// The request must be owned by a shared_ptr, as the factory functions make it; otherwise
// weak_from_this is empty and the completion never reaches it. The operation and the list entry
// are in place before the thread starts.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  if (op_) return op_;
  GlobalInit();
  op_ = std::make_shared<WebRequestAsyncOperation>();
  op_->request_ = weak_from_this();
  {
    std::lock_guard lock(Live().mutex);
    auto& list = Live().list;
    std::erase_if(list, [](auto& w) { return w.expired(); });
    list.push_back(weak_from_this());
  }
  thread_ = std::thread([this] { Run(); });
  return op_;
}

void WebRequest::Run() {
  Transfer();
  // Hand the end over to the main thread; the request may be gone by then.
  std::weak_ptr<WebRequest> weak = weak_from_this();
  // Only a weak pointer is posted, so a pending completion does not keep a dropped request alive.
  // Locking it holds the request for the whole of Complete, even if the last other owner lets go
  // meanwhile.
  Player::Post([weak] {
    if (auto self = weak.lock()) self->Complete();
  });
}

// A request that was already sent or performed is not run again. done_ must be set before result()
// is asked, because result() answers InProgress until then.
bool WebRequest::Perform() {
  if (op_ || done_) return result_ == WebRequestResult::Success;
  GlobalInit();
  Transfer();
  done_ = true;
  return result() == WebRequestResult::Success;
}

void WebRequest::Transfer() {
  // The values are given by position, so they must follow the field order of TransferState. The
  // handler is held as a bare pointer: downloadHandler must not be replaced until the transfer has
  // ended.
  TransferState t{this,         downloadHandler.get(), &abort_, &downloaded_, &expected_, &uploaded_, &uploadTotal_,
             curl_easy_init(), {},                 false,   false};
  WebRequestResult result = WebRequestResult::Success;
  std::string error;
  long status = 0;
  if (!t.curl) {
    result = WebRequestResult::ConnectionError;
    error = "Cannot create a transfer";
  } else {
    CURL* c = t.curl;
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    // Keeps libcurl from using signals for time-outs, which do not suit transfers on several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 32L);
    // A timeout of 30 becomes 30000 ms and covers the whole transfer, not just connecting.
    if (timeout > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout) * 1000L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_slist* headers = nullptr;
    for (const auto& [k, v] : requestHeaders_) headers = curl_slist_append(headers, (k + ": " + v).c_str());
    curl_mime* mime = nullptr;
    if (method_ == "POST") {
      if (!form_.empty()) {
        mime = curl_mime_init(c);
        for (const auto& s : form_) {
          curl_mimepart* part = curl_mime_addpart(mime);
          curl_mime_name(part, s.name.c_str());
          curl_mime_data(part, reinterpret_cast<const char*>(s.data.data()), s.data.size());
          if (!s.fileName.empty()) curl_mime_filename(part, s.fileName.c_str());
          if (!s.contentType.empty()) curl_mime_type(part, s.contentType.c_str());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
      } else {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The size goes first: COPYPOSTFIELDS copies that many bytes at once, and without a size
        // it would stop at the first zero byte.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(body_.data()));
        if (!bodyType_.empty() && GetRequestHeader("Content-Type").empty())
          headers = curl_slist_append(headers, ("Content-Type: " + bodyType_).c_str());
      }
    } else if (method_ != "GET") {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method_.c_str());
      if (hasBody_) {
        // An empty vector may return a null data(), which libcurl takes as no data given, so a
        // zero-length body needs a non-null pointer.
        static const char kNoBytes[] = "";
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS,
                         body_.empty() ? kNoBytes : reinterpret_cast<const char*>(body_.data()));
        // Without a type of its own the body goes without one (not as a form).
        if (GetRequestHeader("Content-Type").empty())
          headers = curl_slist_append(headers, bodyType_.empty() ? "Content-Type:" : ("Content-Type: " + bodyType_).c_str());
        // A name with nothing after the colon removes the header libcurl would add itself; here
        // that avoids waiting for a 100 Continue before the body goes out.
        headers = curl_slist_append(headers, "Expect:");
      }
    }
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // The order matters: a callback that stops the transfer also makes code an error, so abort and
    // handler failure are tested first to report the real cause. A 404 arrives with CURLE_OK and
    // becomes "HTTP/1.1 404"; its body has already gone to the handler.
    if (abort_.load()) {
      result = WebRequestResult::ConnectionError;
      error = "Request aborted";
    } else if (t.handlerFailed) {
      result = WebRequestResult::DataProcessingError;
      error = t.handler ? t.handler->error() : std::string();
      if (error.empty()) error = "Data processing error";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      result = WebRequestResult::ConnectionError;
      error = "Request timeout";
    } else if (code != CURLE_OK) {
      result = WebRequestResult::ConnectionError;
      error = curl_easy_strerror(code);
    } else if (status >= 400) {
      result = WebRequestResult::ProtocolError;
      error = "HTTP/1.1 " + std::to_string(status);
    }
    if (t.handler && !t.handlerFailed && !t.begun && result == WebRequestResult::Success) {
      // An empty body: the handler still sees a (zero-length) response.
      if (!t.handler->Begin(status, 0)) {
        result = WebRequestResult::DataProcessingError;
        error = t.handler->error();
      }
    }
    if (t.handler) {
      t.handler->End(result == WebRequestResult::Success);
      if (result == WebRequestResult::Success && !t.handler->error().empty()) {
        result = WebRequestResult::DataProcessingError;
        error = t.handler->error();
      }
    }
    if (abort_.load()) {
      // End has closed the file by now, which some systems require before a file can be removed.
      if (auto* f = dynamic_cast<DownloadHandlerFile*>(t.handler); f && f->removeFileOnAbort)
        std::remove(f->path().c_str());
    }
    curl_slist_free_all(headers);
    if (mime) curl_mime_free(mime);
    curl_easy_cleanup(c);
  }
  {
    std::lock_guard lock(mutex_);
    result_ = result;
    error_ = std::move(error);
    responseCode_ = status;
    responseHeaders_ = std::move(t.headers);
    headersFinal_ = true;
  }
}

void WebRequest::Join() {
  // Does nothing when no thread was started or it was joined before, so Complete, Dispose and the
  // destructor can follow one another. A thread cannot join itself, hence the id test.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// Posting this is the thread's last act, so the join is brief. done_ is set before Done() so that
// whoever the operation notifies already reads the final result.
void WebRequest::Complete() {
  if (done_) return;
  Join();
  done_ = true;
  if (op_) op_->Done();
}

void WebRequest::Abort() { abort_ = true; }

// The handler is dropped only after the join, because the transfer thread uses it through a bare
// pointer.
void WebRequest::Dispose() {
  abort_ = true;
  Join();
  downloadHandler.reset();
}

WebRequestResult WebRequest::result() const {
  if (!done_) return WebRequestResult::InProgress;
  std::lock_guard lock(mutex_);
  return result_;
}

std::string WebRequest::error() const {
  if (!done_) return {};
  std::lock_guard lock(mutex_);
  return error_;
}

long WebRequest::responseCode() const {
  std::lock_guard lock(mutex_);
  return responseCode_;
}

// Finds nothing before the transfer has ended, as the headers are stored only then. For a repeated
// name it gives the first value; GetResponseHeaders has them all.
std::string WebRequest::GetResponseHeader(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (const auto& [k, v] : responseHeaders_)
    if (EqualsIgnoreCase(k, name)) return v;
  return {};
}

std::vector<std::pair<std::string, std::string>> WebRequest::GetResponseHeaders() const {
  std::lock_guard lock(mutex_);
  return responseHeaders_;
}

// An unknown size gives 0 until the request is done. 512 of 2048 bytes gives 0.25, and the clamp
// holds the result at 1 should more bytes arrive than expected.
float WebRequest::downloadProgress() const {
  if (done_) return 1.0f;
  const int64_t expected = expected_.load(std::memory_order_relaxed);
  if (expected <= 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(downloaded_.load()) / static_cast<double>(expected)));
}

float WebRequest::uploadProgress() const {
  if (done_) return 1.0f;
  const uint64_t total = uploadTotal_.load(std::memory_order_relaxed);
  if (total == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(uploaded_.load()) / static_cast<double>(total));
}

void WebRequest::AbortAll() {
  std::vector<std::shared_ptr<WebRequest>> live;
  {
    std::lock_guard lock(Live().mutex);
    for (auto& w : Live().list)
      if (auto r = w.lock()) live.push_back(std::move(r));
    Live().list.clear();
  }
  // Joined outside the lock, so the list stays usable while this waits. The strong pointers keep
  // each request alive through its join.
  for (auto& r : live) {
    r->abort_ = true;
    r->Join();
  }
}

std::size_t WebRequest::RunningCount() {
  std::lock_guard lock(Live().mutex);
  std::size_t n = 0;
  for (auto& w : Live().list)
    if (auto r = w.lock(); r && !r->done_) ++n;
  return n;
}

}  // namespace engine
