#pragma once
// A fixed set of worker threads that run posted tasks in order of posting. Every worker is
// joined when the pool is shut down or destroyed; tasks still queued then are dropped.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
 public:
  explicit ThreadPool(std::size_t workers = 0);  // 0: one per core, at least 2
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues a task; false once the pool is shutting down. A task that throws is logged.
  bool Post(std::function<void()> task);
  void Shutdown();
  std::size_t WorkerCount() const { return threads_.size(); }

  // The process-wide pool the platform's thread-pool tasks run on; ResetShared joins it.
  static ThreadPool& Shared();
  static void ResetShared();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace engine
