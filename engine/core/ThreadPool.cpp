/*
 * Runs queued tasks on worker threads that sleep on a condition variable until there is work or a
 * stop. One mutex guards the queue and the stop flag, and tasks run outside it.
 */
#include "engine/core/ThreadPool.h"

#include <exception>
#include <memory>

#include "engine/core/Log.h"

namespace engine {

ThreadPool::ThreadPool(std::size_t workers) {
  if (workers == 0) {
    workers = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; this covers that too.
    if (workers < 2) workers = 2;
  }
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Run(); });
}

ThreadPool::~ThreadPool() { Shutdown(); }

bool ThreadPool::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
  return true;
}

void ThreadPool::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    tasks_.clear();
  }
  cv_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void ThreadPool::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Tested before the queue, so a stop wins over waiting tasks.
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The lock is released by now, so a task may itself call Post. Exceptions are caught because
    // one leaving a thread's function would terminate the process.
    try {
      task();
    } catch (const std::exception& e) {
      Log::Write(LogType::Error, MessageAndTrace(e));
    } catch (...) {
      Log::Error("thread-pool task failed with an unknown exception");
    }
  }
}

namespace {
std::mutex sharedMutex;
std::unique_ptr<ThreadPool> sharedPool;
}  // namespace

ThreadPool& ThreadPool::Shared() {
  std::lock_guard lock(sharedMutex);
  if (!sharedPool) sharedPool = std::make_unique<ThreadPool>();
  return *sharedPool;
}

void ThreadPool::ResetShared() {
  std::unique_ptr<ThreadPool> old;
  {
    std::lock_guard lock(sharedMutex);
    // Only the pointer moves under the lock. The workers are joined when old goes out of scope,
    // after the unlock, so a running task that calls Shared() cannot deadlock with the join.
    old = std::move(sharedPool);
  }
}

}  // namespace engine
