/*
 * Checks the packet queue's serials, counters and abort, then a frame queue initialised with a
 * packet queue. The fixture owns the marker packet, and it outlives the queue in each test body,
 * whose destructor still compares packets with the marker.
 */
#include "ua/player/ff_packet_queue.h"

#include <thread>

#include "gtest/gtest.h"
#include "ua/player/ff_frame_queue.h"

namespace {

class PacketQueueTest : public ::testing::Test {
 protected:
  PacketQueueTest() {
    // Its own address serves as data, so no payload buffer can have the same pointer.
    flush_ = av_packet_alloc();
    flush_->data = reinterpret_cast<uint8_t*>(flush_);
  }
  ~PacketQueueTest() override {
    flush_->data = nullptr;
    av_packet_free(&flush_);
  }
  AVPacket* DataPacket(int size) {
    AVPacket* p = av_packet_alloc();
    EXPECT_EQ(0, av_new_packet(p, size));
    return p;
  }
  AVPacket* flush_;
};

TEST_F(PacketQueueTest, SerialsFollowFlushPackets) {
  PacketQueue q(flush_);
  // Put frees the packet even when it refuses it, so the test has nothing to release.
  EXPECT_EQ(-1, q.Put(DataPacket(10))) << "closed until started";
  q.Start();
  EXPECT_EQ(1, q.serial());
  ASSERT_EQ(0, q.Put(DataPacket(100)));
  EXPECT_EQ(2, q.packets());
  // Greater, not equal: the node of each queued packet is counted too.
  EXPECT_GT(q.bytes(), 100);
  ASSERT_EQ(0, q.PutFlush());
  ASSERT_EQ(0, q.PutNullPacket(3));
  struct Expected {
    bool flush;
    // Start's flush opens serial 1 and the data packet shares it; PutFlush opens 2, which the null
    // packet shares.
    int size, serial;
  } expected[] = {{true, 0, 1}, {false, 100, 1}, {true, 0, 2}, {false, 0, 2}};
  AVPacket* got = av_packet_alloc();
  for (const Expected& e : expected) {
    int serial = -1;
    ASSERT_EQ(1, q.Get(got, false, &serial));
    EXPECT_EQ(e.flush, q.IsFlush(got));
    EXPECT_EQ(e.size, got->size);
    EXPECT_EQ(e.serial, serial);
    if (q.IsFlush(got))
      got->data = nullptr;
    av_packet_unref(got);
  }
  EXPECT_EQ(0, q.Get(got, false, nullptr));
  EXPECT_EQ(0, q.bytes());
  av_packet_free(&got);
}

TEST_F(PacketQueueTest, AbortWakesABlockedGet) {
  PacketQueue q(flush_);
  q.Start();
  // Removes Start's flush packet, which a blocking Get could otherwise return with 1.
  q.Flush();
  int result = 0;
  std::thread reader([&] {
    AVPacket* got = av_packet_alloc();
    result = q.Get(got, true, nullptr);
    av_packet_free(&got);
  });
  // Passes in either order: Get tests the abort flag before it waits.
  q.Abort();
  reader.join();
  EXPECT_EQ(-1, result);
  EXPECT_EQ(-1, q.Put(DataPacket(1)));
}

// With keep-last the first shown frame stays as the last one shown.
TEST_F(PacketQueueTest, FrameQueueKeepsTheLastShownFrame) {
  PacketQueue q(flush_);
  q.Start();
  FrameQueue f;
  ASSERT_EQ(0, f.Init(&q, 3, true));
  for (int i = 0; i < 3; ++i) {
    QueuedFrame* slot = f.PeekWritable();
    ASSERT_NE(nullptr, slot);
    slot->pts = i;
    f.Push();
  }
  EXPECT_EQ(3, f.Remaining());
  f.Next();  // frame 0 shown, kept
  EXPECT_EQ(2, f.Remaining());
  EXPECT_EQ(0, f.PeekLast()->pts);
  EXPECT_EQ(1, f.Peek()->pts);
  EXPECT_EQ(2, f.PeekNext()->pts);
  f.Next();
  EXPECT_EQ(1, f.PeekLast()->pts);
  f.Next();
  EXPECT_NE(nullptr, f.PeekWritable()) << "room again";
  q.Abort();
  FrameQueue full;
  // Nothing was pushed to this one, so the null slot comes from the closed queue and not from lack
  // of room.
  ASSERT_EQ(0, full.Init(&q, 1, false));
  EXPECT_EQ(nullptr, full.PeekWritable()) << "a closed queue ends the writer";
}

}  // namespace
