#include "framework/net/TSHttp.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"
#include "framework/io/FileEx.h"

namespace fs = std::filesystem;

namespace morvane::Framework::Http {
namespace {

std::mutex optionsMutex;
engine::HttpClientOptions clientOptions;
std::atomic<bool> syncToDisk{true};
std::atomic<int64_t> syncedFiles{0};

// The body of an acceptable answer goes here: "<target>.tmp", truncated for a whole body,
// appended to when the server answers the resumed range.
class TmpFileSink final : public engine::HttpBodySink {
 public:
  TmpFileSink(std::string path, int64_t resumeFrom, bool sync, bool writeBack)
      : path_(std::move(path)), resumeFrom_(resumeFrom), sync_(sync), writeBack_(writeBack) {}
  ~TmpFileSink() override { Abandon(); }

  bool Begin(const engine::HttpResponseHead& head) override {
    const bool append = head.status == 206 && resumeFrom_ > 0;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (fd_ < 0) return Fail("cannot open");
    return true;
  }

  bool Write(const char* data, std::size_t size) override {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail("cannot write");
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Puts the file on the device (unless syncing is off for it) and closes it: a renamed file
  // must never turn out empty after a power cut when nothing would notice later.
  // False when either step fails.
  bool Finish() {
    if (fd_ < 0) return error_.empty();
    bool ok = true;
    if (sync_) {
      ok = ::fdatasync(fd_) == 0 || Fail("cannot flush");
      syncedFiles.fetch_add(1, std::memory_order_relaxed);
    } else if (writeBack_) {
      // Starts the write-back without waiting for it, so that the batch's one sync at its end
      // finds most of the data on the device already. Only a hint: a failure changes nothing.
      ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (::close(fd_) != 0 && ok) ok = Fail("cannot close");
    fd_ = -1;
    return ok;
  }

  void Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* what) {
    error_ = std::string(what) + " " + path_ + ": " + std::strerror(errno);
    return false;
  }

  std::string path_;
  int64_t resumeFrom_;
  bool sync_;
  bool writeBack_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace

TSHttp::TSHttp(std::string baseurl, std::string basePath) : _baseUrl(std::move(baseurl)), _basePath(std::move(basePath)) {}

TSHttp::~TSHttp() { Dispose(); }

engine::HttpClientOptions TSHttp::ClientOptions() {
  std::lock_guard lock(optionsMutex);
  return clientOptions;
}

void TSHttp::SetClientOptions(const engine::HttpClientOptions& options) {
  std::lock_guard lock(optionsMutex);
  clientOptions = options;
}

bool TSHttp::SyncToDisk() { return syncToDisk.load(); }
void TSHttp::SetSyncToDisk(bool sync) { syncToDisk.store(sync); }
int64_t TSHttp::SyncedFiles() {
  return syncedFiles.load(std::memory_order_relaxed);
}

int64_t TSHttp::DownloadBytes() const {
  std::shared_ptr<engine::HttpTransferControl> flow;
  {
    std::lock_guard lock(mutex_);
    flow = _httpFlow;
  }
  return flow ? flow->CompletedBytes() : 0;
}

int64_t TSHttp::MaxSpeed() const {
  std::lock_guard lock(mutex_);
  return maxSpeed_;
}

void TSHttp::SetMaxSpeed(int64_t bytesPerSecond) {
  {
    std::lock_guard lock(mutex_);
    maxSpeed_ = bytesPerSecond;
  }
  // Applied outside the lock; when another thread set a different cap meanwhile, the latest one
  // is applied again so the control never keeps a stale cap.
  for (;;) {
    std::shared_ptr<engine::HttpTransferControl> flow;
    int64_t cap;
    {
      std::lock_guard lock(mutex_);
      flow = _httpFlow;
      cap = maxSpeed_;
    }
    if (flow) flow->SetMaxSpeed(cap);
    std::lock_guard lock(mutex_);
    if (maxSpeed_ == cap && _httpFlow == flow) return;
  }
}

int TSHttp::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::string TSHttp::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void TSHttp::SetLastError(std::string error) {
  std::lock_guard lock(mutex_);
  lastError_ = std::move(error);
}

void TSHttp::Dispose() {
  std::shared_ptr<engine::HttpClient> client, pending;
  {
    std::lock_guard lock(mutex_);
    ++disposals_;
    client = std::move(_client);
    pending = std::move(connecting_);
  }
  if (client) client->Close();
  if (pending) pending->Close();
}

std::shared_ptr<engine::HttpClient> TSHttp::GetHttpClient(uint64_t generation) {
  std::shared_ptr<engine::HttpClient> current;
  {
    std::lock_guard lock(mutex_);
    if (disposals_ != generation) return nullptr;
    current = _client;
  }
  if (current && current->Connected()) return current;
  if (current) {
    current->Close();
    std::lock_guard lock(mutex_);
    if (_client == current) _client.reset();
  }
  auto remote = engine::HttpEndpoint::Parse(_baseUrl);
  if (!remote) throw std::invalid_argument("invalid server address \"" + _baseUrl + "\"");
  auto fresh = std::make_shared<engine::HttpClient>();
  if (!fresh->Setup(*remote, ClientOptions())) throw std::runtime_error(fresh->LastError());
  {
    std::lock_guard lock(mutex_);
    if (disposals_ != generation) return nullptr;
    connecting_ = fresh;
  }
  const bool connected = fresh->Connect(std::chrono::milliseconds(ConnectTimeoutMs));
  bool disposed = false;
  {
    std::lock_guard lock(mutex_);
    if (connecting_ == fresh) connecting_.reset();
    disposed = disposals_ != generation;
    if (!disposed && connected) {
      _client = fresh;
      ++connections_;
    }
  }
  if (disposed) {
    fresh->Close();
    return nullptr;
  }
  if (!connected) throw std::runtime_error(fresh->LastError());
  return fresh;
}

void TSHttp::DownloadFile(HttpDownloader& downloader) {
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    generation = disposals_;
  }
  downloader.State.store(1);
  auto end = [&](int32_t code, std::string error) {
    SetLastError(std::move(error));
    downloader.code.store(code);
    downloader.State.store(2, std::memory_order_release);
  };
  std::unique_ptr<TmpFileSink> sink;
  try {
    // A virtual path is relative to the file facade's root and is resolved, deleted and moved
    // through the facade (which keeps names inside the root and its existence cache right); the
    // body itself always goes to a plain temporary file, as the virtual file system is off.
    if (downloader.filePath.empty()) throw std::invalid_argument("the download record names no file");
    const bool facade = downloader.VirtualFilePath;
    const std::string tmpName = downloader.filePath + ".tmp";
    std::string target = downloader.filePath;
    std::string tmp = tmpName;
    if (facade) {
      auto full = VirtualSystem::FileEx::PlainPath(downloader.filePath);  // a refusal is logged there
      auto fullTmp = VirtualSystem::FileEx::PlainPath(tmpName);
      if (!full || !fullTmp) return end(3, "refused file path");
      target = *full;
      tmp = *fullTmp;
    }
    std::error_code ec;
    if (!downloader.BreakpointResume) {
      if (facade) {
        VirtualSystem::FileEx::Delete(tmpName);
      } else if (fs::symlink_status(tmp, ec).type() != fs::file_type::not_found) {
        // Looked up first: deleting takes the folder's lock even when there is nothing to
        // delete, and slots writing into one folder would queue on it.
        fs::remove(tmp, ec);
        if (ec) throw fs::filesystem_error("cannot delete the old temporary file", tmp, ec);
      }
    }

    auto client = GetHttpClient(generation);
    if (!client) return end(3, "disposed");

    std::shared_ptr<engine::HttpTransferControl> flow;
    {
      std::lock_guard lock(mutex_);
      flow = std::make_shared<engine::HttpTransferControl>(maxSpeed_);
      _httpFlow = flow;
    }

    const fs::path tmpPath(tmp);
    if (tmpPath.has_parent_path()) fs::create_directories(tmpPath.parent_path());
    int64_t existing = 0;
    if (downloader.BreakpointResume && fs::is_regular_file(tmpPath, ec)) {
      existing = static_cast<int64_t>(fs::file_size(tmpPath));
    }

    engine::HttpGetRequest request;
    request.target = _basePath + downloader.url();
    if (downloader.xxhash) {
      const int64_t first = TrimBytes + existing;
      const int64_t last = static_cast<int64_t>(downloader.Length) - TrimBytes;
      if (last < first) throw std::invalid_argument("the record is too short for the trimmed range");
      request.range = engine::HttpByteRange{first, last, false};
    } else if (existing > 0) {
      request.range = engine::HttpByteRange{existing, -1, true};  // a 200 answer starts over
    }

    // Why a size-verified file skips the sync: a sync on each slot's path costs the slot a device
    // round trip per file, two to four times the transfer of a small file. The power-cut
    // guarantee for such a file comes from two things instead. The file systems a phone uses
    // (ext4 in ordered mode, f2fs, XFS) never make a file's size durable ahead of its data, so a
    // file renamed before its data reached the device comes back short or empty, never full
    // length with holes; the integrity check compares every such file with its listed size and
    // fetches a short one again. And whoever queued it syncs the file system once per batch
    // before it records the batch as done (DownloadStep). A record nobody holds to a size keeps
    // the sync before its rename.
    const bool durable = syncToDisk.load(std::memory_order_relaxed);
    const bool verified = downloader.SizeVerified && downloader.Length > 0;
    sink = std::make_unique<TmpFileSink>(tmp, existing, durable && !verified, durable && verified);
    const auto result = client->Get(request, *sink, flow);
    const bool stored = sink->Finish();
    if (!result.success || !stored) {
      // The target is untouched. What arrived stays in the temporary file for a resume, except
      // a resume the server cannot satisfy at all, which must start over.
      if (result.status == 416 && existing > 0) fs::remove(tmpPath, ec);
      return end(3, result.success ? sink->Error() : result.error);
    }
    // One rename: the target is at every moment either the old file or the whole new one.
    if (facade) {
      VirtualSystem::FileEx::Move(tmpName, downloader.filePath);
    } else {
      fs::rename(tmpPath, target);
    }
    end(200, {});
  } catch (const std::exception& e) {
    if (sink) sink->Abandon();
    engine::Log::Error(engine::MessageAndTrace(e));
    end(3, e.what());
  }
}

}  // namespace morvane::Framework::Http
