#include "framework/net/HttpManager.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"
#include "framework/core/CLog.h"
#include "framework/io/FileEx.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"

namespace fs = std::filesystem;

namespace morvane::Framework::Http {
namespace {

int64_t StopwatchTicks() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs `first`, then `then`; a throwing `first` is logged so that the caller chained after it
// still hears of the download.
HttpDownloader::Callback Chain(HttpDownloader::Callback first, HttpDownloader::Callback then) {
  if (!then) return first;
  if (!first) return then;
  return [first = std::move(first), then = std::move(then)](IMission& mission) {
    try {
      first(mission);
    } catch (const std::exception& e) {
      engine::Log::Error(engine::StackTraceOf(e));
    }
    then(mission);
  };
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queue

bool HttpManager::Queue::Add(Entry entry) {
  if (Contains(entry.key)) return false;
  std::string key = entry.key;
  order.push_back(std::move(entry));
  index.emplace(std::move(key), std::prev(order.end()));
  return true;
}

HttpManager::Entry* HttpManager::Queue::Find(const std::string& key) {
  auto it = index.find(key);
  return it == index.end() ? nullptr : &*it->second;
}

HttpManager::Entry HttpManager::Queue::Remove(std::list<Entry>::iterator it) {
  Entry entry = std::move(*it);
  index.erase(entry.key);
  order.erase(it);
  return entry;
}

// ---------------------------------------------------------------------------------------------
// Module

HttpManager::~HttpManager() {
  if (Instance == this) Instance = nullptr;
  StopFollowingSection();
  // A manager dropped without Dispose (a test host reset) still stops and joins its workers.
  shared_->disposed.store(true);
  for (auto& slot : m_Runnings) {
    if (slot->Client) slot->Client->Dispose();
  }
  if (workers_) workers_->Shutdown();
  EndAbandoned();
}

void HttpManager::Initial() {
  Instance = this;
  m_SpecialMission = std::make_unique<Queue>();
  m_GeneralMission = std::make_unique<Queue>();
  // Bundles come from the selected server section: when the section changes (at the login
  // screen, or by the review-server switch) so does the address every later download uses.
  if (sectionListener_ == 0) {
    sectionListener_ = LocalSetting::AddSectionListener([this] {
      if (LocalSetting::bundleUrl != _baseUrl + _basePath) SetBaseAddress(LocalSetting::bundleUrl);
    });
  }
}

void HttpManager::StopFollowingSection() {
  if (sectionListener_ != 0) LocalSetting::RemoveSectionListener(sectionListener_);
  sectionListener_ = 0;
}

void HttpManager::EndAbandoned() {
  // A slot whose worker task was posted but never started (the pool drops queued tasks when
  // it shuts down) still holds its record: it ends here, as a transfer stopped by Dispose does.
  for (auto& slot : m_Runnings) {
    if (slot->running.load(std::memory_order_acquire) == 0) continue;
    std::shared_ptr<HttpDownloader> record;
    {
      std::lock_guard lock(m_Spin);
      record = slot->Downloader;
    }
    if (record && record->State.load() != 2) {
      record->code.store(3);
      record->State.store(2, std::memory_order_release);
      try {
        if (record->Completed) record->Completed(*record);
      } catch (const std::exception& e) {
        CLog::LogError(engine::MessageAndTrace(e));
      } catch (...) {
        CLog::LogError("unknown exception in a download completion");
      }
    }
    slot->running.store(0, std::memory_order_release);
  }
}

void HttpManager::Update(float) { MainRun(); }

void HttpManager::Dispose() {
  if (Instance == this) Instance = nullptr;
  StopFollowingSection();
  shared_->disposed.store(true);
  {
    std::lock_guard lock(m_Spin);
    if (m_SpecialMission) m_SpecialMission->Clear();
    if (m_GeneralMission) m_GeneralMission->Clear();
  }
  // Disposing a client ends its running transfer at once, so the join below is short.
  for (auto& slot : m_Runnings) {
    if (slot->Client) slot->Client->Dispose();
  }
  if (workers_) {
    workers_->Shutdown();
    workers_.reset();
  }
  EndAbandoned();
}

std::string HttpManager::KeyOf(const HttpDownloader& http) { return http.filePath.empty() ? http.url() : http.filePath; }

std::string HttpManager::ResolvedTarget(const HttpDownloader& http) {
  if (http.filePath.empty()) return {};
  if (http.VirtualFilePath) return VirtualSystem::FileEx::PlainPath(http.filePath).value_or(std::string());
  std::error_code ec;
  fs::path absolute = fs::absolute(http.filePath, ec);
  if (ec) return http.filePath;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal().string() : canonical.string();
}

bool HttpManager::Refuse(HttpDownloader& http, const std::string& why) {
  engine::Log::Error(why);
  http.code.store(3);
  http.State.store(2);
  return false;
}

bool HttpManager::Download(const std::shared_ptr<HttpDownloader>& http, int priority) {
  if (!http) return false;
  Entry entry{KeyOf(*http), {}, http};
  if (entry.key.empty()) return Refuse(*http, "download refused: the record names neither a file nor a url");
  if (http->VirtualFilePath && !SafePath::IsSafe(http->filePath)) {
    return Refuse(*http, "download refused: \"" + http->filePath + "\" leaves the asset folder");
  }
  entry.resolved = ResolvedTarget(*http);
  std::lock_guard lock(m_Spin);
  if (!m_SpecialMission) return false;
  return (priority == 0 ? *m_SpecialMission : *m_GeneralMission).Add(std::move(entry));
}

std::shared_ptr<HttpDownloader> HttpManager::DownloadVF(const std::string& filePath, const std::string& name,
                                                        const std::string& uri, Callback done, bool& ok, int len) {
  auto http = std::make_shared<HttpDownloader>();
  http->filePath = filePath;
  http->Name = name;
  http->SetUrl(uri);
  http->MainThreadCallback = std::move(done);
  http->Length = len;
  http->method = HttpMethod::Get;
  http->VirtualFilePath = true;
  ok = Download(http, 1);
  return http;
}

std::shared_ptr<HttpDownloader> HttpManager::Download(const std::string& saveFolder, const std::string& fileName,
                                                      const std::string& uri, Callback done, int len) {
  auto http = std::make_shared<HttpDownloader>();
  http->Name = fileName;
  http->SetUrl(uri);
  http->MainThreadCallback = std::move(done);
  http->Length = len;
  http->method = HttpMethod::Get;
  std::error_code ec;
  if (!saveFolder.empty()) fs::create_directories(saveFolder, ec);
  auto target = SafePath::Resolve(saveFolder, fileName);  // a refusal is logged there
  if (!target) {
    http->code.store(3);
    http->State.store(2);
    return http;
  }
  http->filePath = *target;
  Download(http, 1);
  return http;
}

bool HttpManager::FastDownload(const std::string& filePath, Callback callback, Callback onFailure) {
  std::lock_guard lock(m_Spin);
  auto chain = [&](HttpDownloader& http) {
    http.MainThreadCallback = Chain(std::move(http.MainThreadCallback), callback);
    if (onFailure) http.MainThreadFailureCallback = Chain(std::move(http.MainThreadFailureCallback), onFailure);
    return true;
  };
  for (auto& slot : m_Runnings) {
    if (slot->Downloader && slot->Downloader->filePath == filePath) return chain(*slot->Downloader);
  }
  if (!m_SpecialMission) return false;
  if (auto* entry = m_SpecialMission->Find(filePath)) return chain(*entry->record);
  if (m_GeneralMission->Contains(filePath)) {
    Entry entry = m_GeneralMission->Remove(m_GeneralMission->index.at(filePath));
    auto record = entry.record;
    m_SpecialMission->Add(std::move(entry));
    return chain(*record);
  }
  return false;
}

std::shared_ptr<HttpDownloader> HttpManager::GetMission(const std::string& key) {
  std::lock_guard lock(m_Spin);
  if (!m_SpecialMission) return nullptr;
  if (auto* entry = m_SpecialMission->Find(key)) return entry->record;
  if (auto* entry = m_GeneralMission->Find(key)) return entry->record;
  return nullptr;
}

int32_t HttpManager::GetDownloadBytes() {
  uint32_t sum = 0;
  for (auto& slot : m_Runnings) {
    if (slot->Client) sum += static_cast<uint32_t>(slot->Client->DownloadBytes());
  }
  return static_cast<int32_t>(sum);
}

// ---------------------------------------------------------------------------------------------
// Settings

void HttpManager::SetBaseAddress(const std::string& value) {
  engine::Log::Info("BaseAddress : " + value);
  // The path starts at the first "/" after the authority, i.e. after the scheme's "//".
  const auto first = value.find('/');
  const auto cut = first == std::string::npos ? std::string::npos : value.find('/', first + 2);
  std::string url = value, path;
  if (cut != std::string::npos) {
    url = value.substr(0, cut);
    path = value.substr(cut);
  }
  if (url == _baseUrl && path == _basePath) return;
  _baseUrl = std::move(url);
  _basePath = std::move(path);
  // Every slot's next transfer opens a new client for the new address: a kept connection to
  // the old server is never used again.
  ++baseGeneration_;
}

void HttpManager::SetMaxTask(int32_t value) {
  m_MaxTask = value > MaxTaskLimit ? MaxTaskLimit : (value < 2 ? 1 : value);
  ApplySpeeds();
}

void HttpManager::SetMaxSpeed(int32_t value) {
  m_MaxSpeed = value <= MinSpeed ? MinSpeed : value;
  ApplySpeeds();
}

void HttpManager::SetMaxIO(int32_t value) {
  m_MaxIO = value < 5 ? 4 : value;
  const int32_t perTask = m_MaxTask == 0 ? 0 : m_MaxIO / m_MaxTask;
  m_PerIOTime = perTask == 0 ? 0 : 1000 / perTask;
}

void HttpManager::ApplySpeeds() {
  const int32_t per = m_MaxTask == 0 ? 0 : m_MaxSpeed / m_MaxTask;
  shared_->perSpeed.store(per);
  // General transfers take the new share at once; a special transfer keeps its own cap.
  for (auto& slot : m_Runnings) {
    if (!slot->Client) continue;
    bool special;
    {
      std::lock_guard lock(m_Spin);
      special = slot->Downloader && slot->Downloader->priority.load() == 0;
    }
    if (!special) slot->Client->SetMaxSpeed(per);
  }
}

// ---------------------------------------------------------------------------------------------
// Scheduling

void HttpManager::EnsureSlots() {
  if (static_cast<int32_t>(m_Runnings.size()) >= m_MaxTask) return;
  std::lock_guard lock(m_Spin);
  while (static_cast<int32_t>(m_Runnings.size()) < m_MaxTask) m_Runnings.push_back(std::make_shared<Running>());
}

std::shared_ptr<HttpDownloader> HttpManager::TakeNext(Running& slot, bool paused) {
  std::lock_guard lock(m_Spin);
  // Two records may name the same file (one in each queue): the second waits until no slot
  // holds that file any more, so two transfers never write one temporary file.
  auto busy = [&](const std::string& path) {
    if (path.empty()) return false;
    for (auto& other : m_Runnings) {
      if (other->busyPath == path) return true;
    }
    return false;
  };
  auto take = [&](Queue& queue, int32_t priority) -> std::shared_ptr<HttpDownloader> {
    for (auto it = queue.order.begin(); it != queue.order.end(); ++it) {
      if (busy(it->resolved)) continue;
      Entry entry = queue.Remove(it);
      entry.record->priority.store(priority);
      slot.Downloader = entry.record;
      slot.busyPath = entry.resolved;
      return entry.record;
    }
    return nullptr;
  };
  if (auto record = take(*m_SpecialMission, 0)) return record;
  if (!paused) return take(*m_GeneralMission, 1);
  return nullptr;
}

void HttpManager::MainRun() {
  if (!m_SpecialMission) return;
  const bool paused = Pause();
  bool specialEmpty, generalEmpty;
  {
    std::lock_guard lock(m_Spin);
    specialEmpty = m_SpecialMission->order.empty();
    generalEmpty = m_GeneralMission->order.empty();
  }
  if (!running && specialEmpty && (paused || generalEmpty)) return;
  EnsureSlots();

  // Which slots are idle is read once, at the start of the pass: a worker that ends while the
  // pass runs is collected in the next frame, never in the frame it ended in.
  const std::size_t count = m_Runnings.size();
  idleAtStart_.assign(count, false);
  for (std::size_t i = 0; i < count; ++i) idleAtStart_[i] = m_Runnings[i]->running.load(std::memory_order_acquire) == 0;

  int32_t idle = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto slot = m_Runnings[i];
    if (!idleAtStart_[i]) continue;

    // Collect the finished record first, so that a callback that throws is not called again.
    std::shared_ptr<HttpDownloader> done;
    Callback callback;
    {
      std::lock_guard lock(m_Spin);
      done = std::move(slot->Downloader);
      slot->Downloader.reset();
      slot->busyPath.clear();
      if (done) {
        const bool ok = done->State.load() == 2 && done->code.load() == 200;
        callback = ok ? done->MainThreadCallback : done->MainThreadFailureCallback;
      }
    }
    if (callback) {
      try {
        callback(*done);
      } catch (const std::exception& e) {
        engine::Log::Error(engine::StackTraceOf(e));
      } catch (...) {
        engine::Log::Error("unknown exception in a download callback");
      }
    }

    // Slots beyond a lowered MaxTask are only collected.
    if (static_cast<int32_t>(i) >= m_MaxTask) continue;
    if (auto next = TakeNext(*slot, paused)) {
      StartSlot(static_cast<int32_t>(i), slot, next);
    } else {
      ++idle;
    }
  }
  if (idle < m_MaxTask) running = true;
}

void HttpManager::StartSlot(int32_t index, const std::shared_ptr<Running>& slot,
                            const std::shared_ptr<HttpDownloader>& record) {
  slot->running.store(1, std::memory_order_relaxed);
  if (!slot->Client || slot->clientGeneration != baseGeneration_) {
    // The slot is idle, so its old client (and the connection it keeps) has no transfer.
    if (slot->Client) slot->Client->Dispose();
    slot->Client = std::make_shared<TSHttp>(_baseUrl, _basePath);
    slot->clientGeneration = baseGeneration_;
  }
  // Transfers block their thread, so the slots have threads of their own rather than the
  // shared pool's, which is sized for computing.
  if (!workers_) workers_ = std::make_unique<engine::ThreadPool>(MaxTaskLimit);
  auto shared = shared_;
  auto client = slot->Client;
  const bool posted = workers_->Post([shared, slot, record, client, index] {
    Work(*shared, *slot, *record, *client, index);
  });
  if (!posted) {
    record->code.store(3);
    record->State.store(2);
    slot->running.store(0, std::memory_order_release);
  }
}

void HttpManager::Work(const Shared& shared, Running& slot, HttpDownloader& record, TSHttp& client, int32_t index) {
  try {
    const int64_t t0 = StopwatchTicks();
    client.SetMaxSpeed(record.priority.load() != 0 ? shared.perSpeed.load() : SpecialSpeed);
    bool tried = false;
    for (int32_t attempt = 0; attempt < Attempts && !shared.disposed.load(); ++attempt) {
      tried = true;
      client.DownloadFile(record);  // returns with State 2
      if (record.code.load() == 200) break;
    }
    if (!tried) {
      record.code.store(3);
      record.State.store(2);
    }
    const int64_t t1 = StopwatchTicks();
    if (record.Completed) record.Completed(record);
    const int64_t elapsed = t1 - t0;
    const int64_t ms = elapsed / 10000;
    std::string tail = std::to_string(index) + " 耗时 : " + std::to_string(ms) +
                       " uri : " + client.BasePath() + record.url();
    if (record.code.load() == 200) {
      if (elapsed >= SlowTicks) engine::Log::Error("WebClient下载成功 " + tail);
    } else if (!shared.disposed.load()) {
      // A record stopped by Dispose was abandoned, not failed by the server.
      // Why it failed: the server's status or the transport's error.
      const std::string why = client.LastError();
      if (!why.empty()) tail += " : " + why;
      engine::Log::Error("WebClient下载失败 " + tail);
    }
  } catch (const std::exception& e) {
    CLog::LogError(engine::MessageAndTrace(e));
  } catch (...) {
    CLog::LogError("unknown exception in a download worker");
  }
  slot.running.store(0, std::memory_order_release);
}

}  // namespace morvane::Framework::Http
