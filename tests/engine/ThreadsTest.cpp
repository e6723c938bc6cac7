/*
 * Runs the threading primitives under small concurrent loads: a pool in which one of 100 tasks
 * throws, an event waited on twice after one signal, and a spin lock around a plain counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/AutoResetEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SpinLock.h"
#include "engine/core/ThreadPool.h"

using namespace engine;

TEST(ThreadPool, RunsEveryTaskAndLogsThrowingOnes) {
  Log::Reset();
  std::atomic<int> done{0};
  AutoResetEvent allDone;
  {
    ThreadPool pool(4);
    for (int i = 0; i < 100; ++i) {
      pool.Post([&, i] {
        if (i == 50) throw std::runtime_error("task 50 failed");
        if (++done == 99) allDone.Set();
      });
    }
    ASSERT_TRUE(allDone.WaitFor(std::chrono::seconds(10)));
  }
  // Task 50 throws before it counts, so 99 is the final value. The log is checked after the pool's
  // scope has ended, because the failing task may still be running when the event fires.
  EXPECT_EQ(done.load(), 99);
  EXPECT_TRUE(Log::Contains("task 50 failed"));
}

TEST(AutoResetEvent, ReleasesOneWaitPerSignal) {
  AutoResetEvent ev;
  ev.Set();
  EXPECT_TRUE(ev.WaitFor(std::chrono::milliseconds(1)));
  EXPECT_FALSE(ev.WaitFor(std::chrono::milliseconds(1)));
}

TEST(SpinLock, GuardsACounterAcrossThreads) {
  SpinLock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        std::lock_guard g(lock);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}
