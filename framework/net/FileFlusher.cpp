/*
 * Workers started on demand take jobs from one queue under a shared mutex, release it while a job
 * runs, and exit once shutdown finds the queue empty.
 */
#include "framework/net/FileFlusher.h"

#include <exception>
#include <utility>

#include "framework/core/CLog.h"
#include "engine/core/Log.h"

namespace morvane::Framework::Http {

FileFlusher::~FileFlusher() { Shutdown(); }

bool FileFlusher::Add(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
    // A notified thread counts as idle until it wakes, so idle_ is compared with the queue length:
    // one idle thread and two queued jobs start another.
    if (idle_ < jobs_.size() && threads_.size() < maxThreads_) threads_.emplace_back([this] { Run(); });
  }
  cv_.notify_one();
  return true;
}

void FileFlusher::Shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Joining must happen outside the lock, since workers need the mutex to finish.
    threads.swap(threads_);
  }
  cv_.notify_all();
  for (auto& thread : threads) thread.join();
  std::lock_guard lock(mutex_);
  stopping_ = false;
}

std::size_t FileFlusher::Pending() {
  std::lock_guard lock(mutex_);
  return jobs_.size() + running_;
}

void FileFlusher::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // stopping, and everything ran
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      CLog::LogError(engine::MessageAndTrace(e));
    } catch (...) {
      CLog::LogError("unknown exception in a file flush");
    }
    // Destroys the job's captures without holding the mutex, while Pending still counts the job.
    job = nullptr;
    lock.lock();
    --running_;
  }
}

}  // namespace morvane::Framework::Http
