/*
 * Checks the queue's limit, order and field copying on one thread, then its order with one thread
 * adding while another takes.
 */
#include "webrtc/modules/rtp_rtcp/source/telephone_event_queue.h"

#include <thread>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

DtmfEvent Key(uint8_t key) {
  DtmfEvent event;
  event.key = key;
  event.duration_ms = 100;
  event.payload_type = 101;
  event.level = 10;
  return event;
}

TEST(TelephoneEventQueueTest, HoldsTwentyEventsInOrder) {
  TelephoneEventQueue queue;
  DtmfEvent event;
  EXPECT_FALSE(queue.HasPendingEvents());
  EXPECT_FALSE(queue.NextEvent(&event));
  for (uint8_t key = 0; key < 20; ++key) EXPECT_TRUE(queue.AddEvent(Key(key)));
  EXPECT_FALSE(queue.AddEvent(Key(20)));
  ASSERT_TRUE(queue.NextEvent(&event));
  EXPECT_EQ(0, event.key);
  EXPECT_EQ(100, event.duration_ms);
  EXPECT_EQ(101, event.payload_type);
  EXPECT_EQ(10, event.level);
  // Taking key 0 freed one slot, so the key refused above now fits behind key 19.
  EXPECT_TRUE(queue.AddEvent(Key(20)));
  for (uint8_t key = 1; key <= 20; ++key) {
    ASSERT_TRUE(queue.NextEvent(&event));
    EXPECT_EQ(key, event.key);
  }
  EXPECT_FALSE(queue.HasPendingEvents());
}

TEST(TelephoneEventQueueTest, AddAndTakeOnTwoThreadsKeepTheOrder) {
  TelephoneEventQueue queue;
  constexpr int kEvents = 2000;
  std::thread adder([&queue] {
    for (int i = 0; i < kEvents;) {
      // The index advances only on success, so a full queue makes the adder retry the same key
      // instead of skipping it.
      if (queue.AddEvent(Key(static_cast<uint8_t>(i)))) ++i;
    }
  });
  int taken = 0;
  DtmfEvent event;
  while (taken < kEvents) {
    if (!queue.NextEvent(&event)) continue;
    // Keys are 8 bits wide: event 256 carries key 0, and casting the count wraps it the same way.
    ASSERT_EQ(static_cast<uint8_t>(taken), event.key);
    ++taken;
  }
  adder.join();
}

}  // namespace
}  // namespace webrtc
