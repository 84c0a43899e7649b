#include "ua/nexo_shm/mapped_shm_queue.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Our own pid: no service has it while we run, so no other test meets these names.
int OwnPid() { return static_cast<int>(getpid()); }

// The bytes /dev/shm holds for the object (its allocated blocks); -1 when
// there is none.
int64_t ReservedBytes(const std::string& name) {
  const int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd == -1) return -1;
  struct stat info;
  const int64_t bytes = fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_blocks) * 512 : -1;
  close(fd);
  return bytes;
}

// Writes one I420 frame of `width` x `height`, every byte `fill`.
bool WriteFrame(MappedShmQueue* queue, uint32_t width, uint32_t height, uint8_t fill) {
  const uint32_t length = width * height * 3 / 2;
  std::vector<uint8_t> bytes(length, fill);
  ShmVideoFrame frame = {};
  frame.format = kShmVideoI420;
  frame.width = width;
  frame.height = height;
  frame.data_length = length;
  frame.data = bytes.data();
  uint8_t* slot = queue->ring().SlotToWrite();
  if (slot == nullptr || !WriteShmVideoFrameSlot(slot, frame, queue->frame_capacity()))
    return false;
  queue->ring().CommitWrite();
  return true;
}

// The last byte of the next frame, which is taken; -1 when there is none or
// the reader refuses it.
int TakeFrame(MappedShmQueue* queue) {
  const uint8_t* slot = queue->ring().SlotToRead();
  ShmVideoFrame frame;
  if (slot == nullptr || !ReadShmVideoFrameSlot(slot, &frame, nullptr, queue->frame_capacity()))
    return -1;
  const int last = frame.data[frame.data_length - 1];
  queue->ring().CommitRead();
  return last;
}

TEST(MappedShmQueueTest, FrameCapacitiesOfPictureSizes) {
  EXPECT_EQ(345600u, ShmI420FrameCapacity(640, 360));
  EXPECT_EQ(3110400u, ShmI420FrameCapacity(1920, 1080));
  EXPECT_EQ(9u * 5 + 2 * 5 * 3, ShmI420FrameCapacity(9, 5));  // odd sides round up
  EXPECT_EQ(921600u, ShmBgraFrameCapacity(640, 360));
  EXPECT_EQ(kShmVideoFrameCapacity, ShmBgraFrameCapacity(1280, 720));  // capped
  EXPECT_EQ(kShmVideoFrameCapacity, ShmI420FrameCapacity(0, 0));       // no bound
}

// The object keeps the queues' one layout, its slots' memory reserved only
// as far as the producer asked: /dev/shm holds that much (each slot rounded
// out to pages). The consumer sees how far, and the producer takes it further
// in place while frames wait: nothing moves, nothing is lost.
TEST(MappedShmQueueTest, VideoQueueReservesItsSlotsAsFarAsAskedAndFurtherInPlace) {
  const std::string name = ShmQueueName(kShmCameraQueuePrefix, OwnPid());
  const uint32_t small_capacity = ShmI420FrameCapacity(64, 48);
  auto producer = MappedShmQueue::Map(ShmQueueKind::kCamera, OwnPid(), nullptr, small_capacity);
  ASSERT_TRUE(producer);
  const int64_t small_bytes = ReservedBytes(name);
  EXPECT_EQ(static_cast<int64_t>(MappedShmQueue::ReservedSize(ShmQueueKind::kCamera,
                                                              small_capacity)),
            small_bytes);
  EXPECT_LE(small_bytes, 3 * 32 * 4096 + 4096);  // the full queue would hold 99534528
  auto consumer = MappedShmQueue::MapForReading(ShmQueueKind::kCamera, OwnPid());
  ASSERT_TRUE(consumer);
  EXPECT_EQ(small_bytes, ReservedBytes(name)) << "the consumer reserves nothing more";
  EXPECT_EQ(small_capacity, consumer->frame_capacity());

  ASSERT_TRUE(WriteFrame(producer.get(), 64, 48, 1));
  EXPECT_FALSE(WriteFrame(producer.get(), 640, 360, 9)) << "longer than the reserved part";
  ASSERT_EQ(0, producer->Reserve(ShmI420FrameCapacity(640, 360)));
  EXPECT_EQ(static_cast<int64_t>(MappedShmQueue::ReservedSize(ShmQueueKind::kCamera, 345600)),
            ReservedBytes(name));
  EXPECT_EQ(345600u, consumer->frame_capacity());
  ASSERT_TRUE(WriteFrame(producer.get(), 640, 360, 2));
  ASSERT_EQ(0, producer->Reserve(small_capacity)) << "a smaller capacity keeps what is there";
  EXPECT_EQ(345600u, consumer->frame_capacity());
  EXPECT_EQ(1, TakeFrame(consumer.get()));
  EXPECT_EQ(2, TakeFrame(consumer.get()));
  EXPECT_EQ(-1, TakeFrame(consumer.get()));
  EXPECT_EQ(EBADF, consumer->Reserve(kShmVideoFrameCapacity)) << "only the producer reserves";
  consumer.reset();
  producer.reset();
  EXPECT_EQ(-1, ReservedBytes(name));
}

// A slot head claiming more bytes than the producer reserved is refused by
// the reader: reading them would touch memory /dev/shm may not have.
TEST(MappedShmQueueTest, ReaderRefusesALengthBeyondTheReservedPartOfTheSlot) {
  auto queue = MappedShmQueue::Map(ShmQueueKind::kScreen, OwnPid(), nullptr, 1536);
  ASSERT_TRUE(queue);
  ASSERT_EQ(1536u, queue->frame_capacity());
  uint8_t* slot = queue->ring().SlotToWrite();
  ASSERT_NE(nullptr, slot);
  // The head's words: format, buffer type, strides, width, height, rotation,
  // the timestamp's two, and the length of a full-HD frame (which a full
  // slot would hold).
  const uint32_t head[11] = {kShmVideoI420, 0, 0, 0, 0, 1920, 1080, 0, 0, 0, 3110400};
  static_assert(sizeof(head) == kShmVideoFrameHeadSize, "the whole head");
  std::memcpy(slot, head, sizeof(head));
  queue->ring().CommitWrite();
  ShmVideoFrame frame;
  const char* problem = nullptr;
  EXPECT_FALSE(ReadShmVideoFrameSlot(queue->ring().SlotToRead(), &frame, &problem,
                                     queue->frame_capacity()));
  EXPECT_STREQ("more bytes than the slot's reserved part holds", problem);
}

}  // namespace
