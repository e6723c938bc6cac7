#pragma once
// A few threads that finish downloaded files, taken in order of arrival: each job puts a whole
// temporary file on the device and then renames it over its target (see HttpManager::Work). The
// slots hand their finished bodies here and go on with their next transfer instead of waiting
// for the device themselves.
//
// Why several threads: each file's sync costs a flush of the device's cache, a few milliseconds,
// and one thread would pay them one after another. Syncs that wait at the same time share a
// flush (the block layer merges the flush requests, the journal commits them together), so a
// thread per slot keeps the syncs up with the transfers.
//
// Jobs queued before Shutdown always run: a job holds a whole file that only needs its rename,
// and dropping it would lose a finished download.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace morvane::Framework::Http {

class FileFlusher {
 public:
  using Job = std::function<void()>;

  static constexpr std::size_t DefaultThreads = 8;

  explicit FileFlusher(std::size_t threads = DefaultThreads) : maxThreads_(threads == 0 ? 1 : threads) {}
  ~FileFlusher();
  FileFlusher(const FileFlusher&) = delete;
  FileFlusher& operator=(const FileFlusher&) = delete;

  // Queues a job (any thread); threads start as jobs find none idle. False while Shutdown runs:
  // the caller then runs the job itself. A job that throws is logged.
  bool Add(Job job);
  // Runs every queued job, then joins the threads. Any thread but the flusher's own; a later Add
  // starts threads anew.
  void Shutdown();
  // Jobs queued and not yet finished.
  std::size_t Pending();

 private:
  void Run();

  std::mutex mutex_;  // everything below
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  std::size_t running_ = 0;
  std::size_t idle_ = 0;  // threads waiting for a job
  std::vector<std::thread> threads_;
  const std::size_t maxThreads_;
  bool stopping_ = false;
};

}  // namespace morvane::Framework::Http
