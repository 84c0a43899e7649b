#include "webrtc/common_audio/ring_buffer.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

struct RingBufferDeleter {
  void operator()(SigProcRingBuffer* buffer) const { SigProcRingBufferFree(buffer); }
};
using RingBuffer = std::unique_ptr<SigProcRingBuffer, RingBufferDeleter>;

RingBuffer MakeRing(size_t count) {
  return RingBuffer(SigProcRingBufferCreate(count, sizeof(int)));
}

// The cases of a ring of four ints as one table: each step writes or reads
// or moves the read position, and states what it returns and what is left.
TEST(RingBufferTest, FourElementRingCases) {
  enum Operation { kWrite, kRead, kReadWithPointer, kMove };
  struct Step {
    Operation operation;
    int count;               // elements to read, or the move
    int returned;            // elements written/read, or moved
    size_t readable;         // afterwards
    bool into_storage;       // a pointer read pointed into the storage
    std::vector<int> data;   // written, or expected to be read
  };
  const Step steps[] = {
      {kWrite, 0, 4, 4, false, {0, 1, 2, 3, 4, 5}},     // 6 into 4 writes 4
      {kRead, 3, 3, 1, false, {0, 1, 2}},
      {kWrite, 0, 3, 4, false, {10, 11, 12}},           // the write position wraps
      {kReadWithPointer, 4, 4, 0, false, {3, 10, 11, 12}},  // two regions copied
      {kMove, -10, -4, 4, false, {}},                   // back over what was read
      {kMove, 10, 4, 0, false, {}},
      {kWrite, 0, 1, 1, false, {13}},
      {kMove, -10, -3, 4, false, {}},                   // 3 free: moves back 3
      {kMove, 2, 2, 2, false, {}},
      {kReadWithPointer, 1, 1, 1, true, {12}},          // one region: no copy
      {kMove, 10, 1, 0, false, {}},                     // 1 readable
  };
  RingBuffer ring = MakeRing(4);
  ASSERT_TRUE(ring);
  int step_number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step_number++);
    switch (step.operation) {
      case kWrite:
        EXPECT_EQ(static_cast<size_t>(step.returned),
                  SigProcRingBufferWrite(ring.get(), step.data.data(), step.data.size()));
        break;
      case kRead:
      case kReadWithPointer: {
        std::vector<int> data(static_cast<size_t>(step.count), -1);
        void* pointer = nullptr;
        const size_t read =
            SigProcRingBufferRead(ring.get(), step.operation == kRead ? nullptr : &pointer,
                                  data.data(), data.size());
        EXPECT_EQ(static_cast<size_t>(step.returned), read);
        const int* values = step.operation == kRead ? data.data() : static_cast<int*>(pointer);
        if (step.operation == kReadWithPointer) {
          const bool in_storage = pointer != data.data();
          EXPECT_EQ(step.into_storage, in_storage);
          if (in_storage)
            EXPECT_EQ(-1, data[0]);  // the caller's buffer is left untouched
        }
        for (size_t i = 0; i < step.data.size(); ++i)
          EXPECT_EQ(step.data[i], values[i]) << i;
        break;
      }
      case kMove:
        EXPECT_EQ(step.returned, SigProcRingBufferMoveReadPos(ring.get(), step.count));
        break;
    }
    EXPECT_EQ(step.readable, SigProcRingBufferAvailableRead(ring.get()));
    EXPECT_EQ(4 - step.readable, SigProcRingBufferAvailableWrite(ring.get()));
  }
}

TEST(RingBufferTest, ZeroSizesAndMissingArgumentsGiveNothing) {
  EXPECT_EQ(nullptr, SigProcRingBufferCreate(0, 4));
  EXPECT_EQ(nullptr, SigProcRingBufferCreate(4, 0));
  int data[2] = {1, 2};
  EXPECT_EQ(0u, SigProcRingBufferWrite(nullptr, data, 2));
  EXPECT_EQ(0u, SigProcRingBufferRead(nullptr, nullptr, data, 2));
  EXPECT_EQ(0, SigProcRingBufferMoveReadPos(nullptr, 1));
  EXPECT_EQ(0u, SigProcRingBufferAvailableRead(nullptr));
  EXPECT_EQ(0u, SigProcRingBufferAvailableWrite(nullptr));
  RingBuffer ring = MakeRing(2);
  EXPECT_EQ(0u, SigProcRingBufferWrite(ring.get(), nullptr, 2));
  EXPECT_EQ(0u, SigProcRingBufferRead(ring.get(), nullptr, nullptr, 2));
  SigProcRingBufferFree(nullptr);
}

TEST(RingBufferTest, InitEmptiesAndZeroes) {
  RingBuffer ring = MakeRing(3);
  const int data[3] = {7, 8, 9};
  SigProcRingBufferWrite(ring.get(), data, 3);
  SigProcRingBufferInit(ring.get());
  EXPECT_EQ(0u, SigProcRingBufferAvailableRead(ring.get()));
  EXPECT_EQ(1, SigProcRingBufferMoveReadPos(ring.get(), 0) + 1);
  EXPECT_EQ(-3, SigProcRingBufferMoveReadPos(ring.get(), -3));
  int out[3] = {-1, -1, -1};
  EXPECT_EQ(3u, SigProcRingBufferRead(ring.get(), nullptr, out, 3));
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(0, out[2]);
}

}  // namespace
}  // namespace webrtc
