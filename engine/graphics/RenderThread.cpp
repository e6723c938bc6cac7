/*
 * Runs submitted jobs one after another on a background thread that the first submission starts.
 * Submit numbers a job and wakes the loop in Run, which takes jobs from the front of the queue and
 * counts them as they finish; WaitFor compares that count with a job's number, which works because
 * jobs finish in the order they were numbered. Stopping drains the queue and joins the thread.
 */
#include "engine/graphics/RenderThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"

namespace engine {
namespace {

// One lock guards the queue, the counters and the hook; jobs and the hook run outside it.
struct State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  std::deque<std::function<void()>> jobs;
  uint64_t submitted = 0;
  uint64_t completed = 0;
  bool stopping = false;
  std::thread thread;
  std::thread::id id;
  std::function<void(int, uint32_t)> hook;

  ~State() { Stop(); }

  void Stop() {
    std::thread t;
    {
      std::lock_guard lock(mutex);
      // Moving the thread out under the lock lets the join happen without holding the mutex, which
      // Run needs to fetch the remaining jobs. Without a running thread there is nothing to stop.
      if (!thread.joinable()) return;
      stopping = true;
      t = std::move(thread);
    }
    wake.notify_all();
    t.join();
    std::lock_guard lock(mutex);
    stopping = false;
  }

  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;  // stopping with nothing left
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      try {
        job();
      } catch (const std::exception& e) {
        Log::Exception(e);
      } catch (...) {
        Log::Error("unknown exception on the render thread");
      }
      // Frees what the job captured before it counts as completed, and outside the lock, so its
      // waiters do not return while those captures are still held here.
      job = nullptr;
      {
        std::lock_guard lock(mutex);
        // A job that threw is counted too; otherwise its waiters would keep blocking.
        ++completed;
      }
      done.notify_all();
    }
  }
};

State& S() {
  static State s;
  return s;
}

}  // namespace

uint64_t RenderThread::Submit(std::function<void()> job) {
  auto& s = S();
  uint64_t seq;
  {
    std::lock_guard lock(s.mutex);
    if (!s.thread.joinable()) {
      s.thread = std::thread([&s] { s.Run(); });
      s.id = s.thread.get_id();
    }
    s.jobs.push_back(std::move(job));
    seq = ++s.submitted;
  }
  s.wake.notify_one();
  return seq;
}

uint64_t RenderThread::submitted() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.submitted;
}

void RenderThread::WaitFor(uint64_t sequence) {
  auto& s = S();
  std::unique_lock lock(s.mutex);
  s.done.wait(lock, [&] { return s.completed >= sequence || !s.thread.joinable(); });
}

bool RenderThread::IsRenderThread() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.thread.joinable() && s.id == std::this_thread::get_id();
}

void RenderThread::SetEventHookForTests(std::function<void(int, uint32_t)> hook) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.hook = std::move(hook);
}

void RenderThread::RunEventHook(int eventId, uint32_t userData) {
  auto& s = S();
  std::function<void(int, uint32_t)> hook;
  {
    std::lock_guard lock(s.mutex);
    hook = s.hook;
  }
  if (hook) hook(eventId, userData);
}

void RenderThread::Shutdown() { S().Stop(); }

}  // namespace engine
