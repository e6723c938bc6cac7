/*
 * Checks a queue that is filled by several threads and drained by one. Dequeue does not wait: on
 * an empty queue it returns a default-constructed item, so the consumer has to recognise that
 * value and try again. The tests cover order on a single thread, and order per producer when four
 * threads enqueue at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/core/LockQueue.h"

using morvane::Collections::LockQueue;

namespace {

struct Message {
  std::string text;
  std::vector<int> payload;
};

TEST(LockQueue, ItemsComeOutInOrderAndAnEmptyQueueGivesTheDefault) {
  LockQueue<Message> queue(4);
  Message empty = queue.Dequeue();
  EXPECT_TRUE(empty.text.empty());
  EXPECT_EQ(queue.Count(), 0);

  // std::string first: GCC 12 takes "literal" + a temporary string for an overlapping copy (-Wrestrict).
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(queue.Enqueue(Message{std::string("m") + std::to_string(i), {i}}));
  EXPECT_EQ(queue.Count(), 6);  // the capacity given is not a bound
  for (int i = 0; i < 6; ++i) EXPECT_EQ(queue.Dequeue().text, std::string("m") + std::to_string(i));
  EXPECT_EQ(queue.Count(), 0);
}

TEST(LockQueue, ProducerThreadsHandItemsToOneConsumerInTheirOrder) {
  constexpr int kProducers = 4;
  constexpr int kItems = 2000;
  LockQueue<Message> queue(16);
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // The producer number is captured by value because the loop changes p while the thread is
    // running.
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kItems; ++i) queue.Enqueue(Message{std::to_string(p), {p, i}});
    });
  }
  std::vector<int> next(kProducers, 0);
  int received = 0;
  while (received < kProducers * kItems) {
    Message m = queue.Dequeue();
    // Real messages carry two numbers, so an empty payload can only mean that the queue had
    // nothing to give.
    if (m.payload.empty()) {
      std::this_thread::yield();
      continue;
    }
    // Items of different producers may interleave freely; only the sequence within one producer is
    // fixed, so each has its own expected index.
    ASSERT_EQ(m.payload[1], next[m.payload[0]]) << "producer " << m.payload[0];
    ++next[m.payload[0]];
    ++received;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(queue.Count(), 0);
}

}  // namespace
