#pragma once
// One thread that finishes downloaded files in order of arrival: each job puts a whole temporary
// file on the device and then renames it over its target (see HttpManager::Work). The slots hand
// their finished bodies here and go on with their next transfer instead of waiting for the
// device themselves.
//
// Jobs queued before Shutdown always run: a job holds a whole file that only needs its rename,
// and dropping it would lose a finished download.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace morvane::Framework::Http {

class FileFlusher {
 public:
  using Job = std::function<void()>;

  FileFlusher() = default;
  ~FileFlusher();
  FileFlusher(const FileFlusher&) = delete;
  FileFlusher& operator=(const FileFlusher&) = delete;

  // Queues a job (any thread); the thread starts with the first one. False while Shutdown runs:
  // the caller then runs the job itself. A job that throws is logged.
  bool Add(Job job);
  // Runs every queued job, then joins the thread. Any thread but the flusher's own; a later Add
  // starts a new thread.
  void Shutdown();
  // Jobs queued and not yet finished.
  std::size_t Pending();

 private:
  void Run();

  std::mutex mutex_;  // everything below
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  std::size_t running_ = 0;
  std::thread thread_;
  bool stopping_ = false;
};

}  // namespace morvane::Framework::Http
