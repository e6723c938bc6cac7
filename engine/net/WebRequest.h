#pragma once
// The engine's web request on libcurl: GET into memory or into a file, POST of multipart form
// data, request and response headers (ranges are a "Range" request header), a time-out, download
// progress and bytes, result kinds and cancelling.
//
// A sent request runs on a thread of its own; its completion (done flag, result, the operation's
// handlers) arrives on the main thread on a later frame of the player loop. Progress and
// downloaded bytes may be read at any time. Destroying or disposing a request that is still
// running aborts it and joins its thread.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/content/AsyncOperation.h"

namespace engine {

enum class WebRequestResult { InProgress = 0, Success = 1, ConnectionError = 2, ProtocolError = 3, DataProcessingError = 4 };

// Receives the body on the request's thread.
class DownloadHandler {
 public:
  virtual ~DownloadHandler() = default;
  // Called before the first byte of each response body (again after a redirect); false fails
  // the request with a data-processing error.
  virtual bool Begin(long status, int64_t contentLength) { return true; }
  virtual bool Receive(const uint8_t* data, std::size_t size) = 0;
  // Called once the transfer has ended, with whether it succeeded.
  virtual void End(bool succeeded) {}
  virtual std::string error() const { return {}; }
};

class DownloadHandlerBuffer final : public DownloadHandler {
 public:
  bool Begin(long, int64_t contentLength) override;
  bool Receive(const uint8_t* data, std::size_t size) override;
  const std::vector<uint8_t>& data() const { return data_; }
  std::string text() const { return std::string(data_.begin(), data_.end()); }

 private:
  std::vector<uint8_t> data_;
};

// Writes the body into a file (created or truncated when the body begins, or appended to when
// `append` is set, for range downloads). The file is closed when the transfer ends.
class DownloadHandlerFile final : public DownloadHandler {
 public:
  explicit DownloadHandlerFile(std::string path, bool append = false) : path_(std::move(path)), append_(append) {}
  ~DownloadHandlerFile() override;
  bool Begin(long status, int64_t contentLength) override;
  bool Receive(const uint8_t* data, std::size_t size) override;
  void End(bool succeeded) override;
  std::string error() const override { return error_; }
  const std::string& path() const { return path_; }
  // Remove the file when the request is aborted.
  bool removeFileOnAbort = false;

 private:
  friend class WebRequest;
  std::string path_;
  bool append_;
  std::ofstream out_;
  std::string error_;
};

// One part of a multipart form: a plain field, or a file (with a file name).
struct MultipartFormSection {
  std::string name;
  std::vector<uint8_t> data;
  std::string fileName;     // non-empty for file parts
  std::string contentType;  // empty: the default for its kind

  static MultipartFormSection Field(std::string name, std::string_view value);
  static MultipartFormSection File(std::string name, std::vector<uint8_t> data, std::string fileName,
                                   std::string contentType = "application/octet-stream");
};

class WebRequest;

class WebRequestAsyncOperation final : public AsyncOperation {
 public:
  // The request this operation sends; null once the request is gone.
  std::shared_ptr<WebRequest> webRequest() const { return request_.lock(); }
  float progress() const override;

 private:
  friend class WebRequest;
  std::weak_ptr<WebRequest> request_;
  void Done() { Finish(); }
};

class WebRequest final : public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);
  // A GET whose body is written into `path`.
  static std::shared_ptr<WebRequest> GetFile(std::string url, std::string path);
  static std::shared_ptr<WebRequest> Post(std::string url, std::vector<MultipartFormSection> form);
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);
  // A PUT of raw bytes; an empty content type sends none.
  static std::shared_ptr<WebRequest> Put(std::string url, std::vector<uint8_t> body, std::string contentType = {});

  WebRequest(std::string method, std::string url);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }

  // Before sending only; a header set twice keeps the last value.
  void SetRequestHeader(std::string name, std::string value);
  std::string GetRequestHeader(std::string_view name) const;
  // Total time allowed, in seconds; 0 waits as long as it takes.
  int timeout = 0;

  std::shared_ptr<DownloadHandler> downloadHandler;
  void setDownloadHandler(std::shared_ptr<DownloadHandler> handler) { downloadHandler = std::move(handler); }
  template <class T>
  T* handlerAs() const {
    return dynamic_cast<T*>(downloadHandler.get());
  }
  // The buffer handler's text (empty for other handlers).
  std::string text() const;

  // Starts the transfer; a second call returns the first operation.
  std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
  // Runs the transfer on the calling thread and returns once it has ended (for worker tasks
  // that want a plain blocking call); true on success. No operation, no frame involved.
  bool Perform();
  // Stops a running transfer; it completes (on a later frame) as a connection error.
  void Abort();
  // Aborts, joins the transfer thread and drops the handlers.
  void Dispose();

  bool isDone() const { return done_; }
  bool IsDone() const { return done_; }
  WebRequestResult result() const;
  std::string error() const;
  long responseCode() const;
  // Response headers of the final response (after redirects); names compare ignoring case.
  std::string GetResponseHeader(std::string_view name) const;
  std::vector<std::pair<std::string, std::string>> GetResponseHeaders() const;

  float downloadProgress() const;
  uint64_t downloadedBytes() const { return downloaded_.load(std::memory_order_relaxed); }
  float uploadProgress() const;

  // Shutdown: aborts every running request and joins its thread.
  static void AbortAll();
  static std::size_t RunningCount();

 private:
  void Run();
  void Transfer();
  void Join();
  void Complete();

  std::string method_;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> requestHeaders_;
  std::vector<uint8_t> body_;
  bool hasBody_ = false;  // raw body (POST without a form, PUT)
  std::string bodyType_;
  std::vector<MultipartFormSection> form_;

  std::shared_ptr<WebRequestAsyncOperation> op_;
  std::thread thread_;
  std::atomic<bool> abort_{false};
  std::atomic<uint64_t> downloaded_{0};
  std::atomic<int64_t> expected_{-1};
  std::atomic<uint64_t> uploaded_{0};
  std::atomic<uint64_t> uploadTotal_{0};
  bool done_ = false;  // main thread

  // Written by the transfer thread, read once it has finished (or under the lock).
  mutable std::mutex mutex_;
  WebRequestResult result_ = WebRequestResult::InProgress;
  std::string error_;
  long responseCode_ = 0;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  bool headersFinal_ = false;
};

}  // namespace engine
