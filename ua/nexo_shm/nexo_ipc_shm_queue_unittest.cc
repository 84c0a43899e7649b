/*
 * Exercises shared-memory rings that carry video frames, PCM blocks and watermark images from a
 * producer to a consumer. The ring tests map a real queue under this process's pid, ask for a
 * slot, fill it where the content matters, and commit it so that the index moves on. The slot
 * tests work on plain byte vectors instead, and put false lengths, sizes and strides into the
 * heads to see that readers and writers agree on what is refused. Queue names are system-wide, so
 * a test has to remove the name it created before the next one maps the same kind of queue.
 */
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace {

// A queue pid of this test process, so parallel runs do not meet.
// A live pid (no service has ours while we run): the stale-queue cleaner of
// an engine joining in another test process leaves the queues alone.
int QueuePid() { return static_cast<int>(getpid()); }

// Holds one mapping for the length of a test and removes it, with its name, on the way out, also
// when an ASSERT returns early.
class MappedQueue {
 public:
  // Initialisation follows the order of declaration, so base_ has to stay declared before queue_,
  // which is built from it. The queue is built even on a null base, so a test checks mapped()
  // before it touches queue().
  MappedQueue(void* (*map)(int), int (*unmap)(int, void*), const ShmQueueLayout& layout)
      : unmap_(unmap), base_(map(QueuePid())), queue_(base_, layout) {}
  ~MappedQueue() { unmap_(QueuePid(), base_); }
  bool mapped() const { return base_ != nullptr; }
  ShmQueue& queue() { return queue_; }

 private:
  int (*unmap_)(int, void*);
  void* base_;
  ShmQueue queue_;
};

// The names are compared letter by letter, as both sides must open the same string; a respelled
// prefix fails here. The offsets pin where the indices start, right behind the slots: 32 video
// slots of 3110448 bytes end at 99534336.
TEST(ShmQueueTest, NamesAreThePrefixAndThePid) {
  EXPECT_EQ("shm_external_pcm_queue_4321", ShmQueueName(kShmPcmQueuePrefix, 4321));
  EXPECT_EQ("shm_external_camera_queue_7", ShmQueueName(kShmCameraQueuePrefix, 7));
  EXPECT_EQ("shm_external_screen_queue_7", ShmQueueName(kShmScreenQueuePrefix, 7));
  EXPECT_EQ("shm_wartermak_queue_7", ShmQueueName(kShmWatermarkQueuePrefix, 7));
  EXPECT_EQ(99534336u, kShmVideoQueueLayout.indices_offset);
  EXPECT_EQ(16785408u, kShmPcmQueueLayout.indices_offset);
  EXPECT_EQ(4194368u, kShmWatermarkQueueLayout.indices_offset);
}

TEST(ShmQueueTest, VideoRingFillsRefusesAndReusesSlotZero) {
  MappedQueue mapped(MapExternalCameraQueue, UnmapExternalCameraQueue,
                     kShmVideoQueueLayout);
  ASSERT_TRUE(mapped.mapped());
  ShmQueue& queue = mapped.queue();
  EXPECT_EQ(nullptr, queue.SlotToRead());  // Fresh: empty.
  // Asking for a slot does not claim it. The same slot comes back until CommitWrite moves the
  // index, so this call leaves the loop its full 32 slots.
  uint8_t* first = queue.SlotToWrite();
  for (int i = 0; i < 32; ++i) {
    ASSERT_NE(nullptr, queue.SlotToWrite()) << i;
    queue.CommitWrite();
  }
  EXPECT_EQ(nullptr, queue.SlotToWrite());  // The 33rd is refused.
  EXPECT_EQ(32u, queue.OutstandingCount());
  ASSERT_EQ(first, queue.SlotToRead());
  // Frees one slot. The write index stands at 32, and 32 % 32 leads back to slot 0.
  queue.CommitRead();
  EXPECT_EQ(first, queue.SlotToWrite());  // Slot 0 again.
}

TEST(ShmQueueTest, IndicesWrapAtTwoToThe32) {
  MappedQueue mapped(MapExternalScreenQueue, UnmapExternalScreenQueue,
                     kShmVideoQueueLayout);
  ASSERT_TRUE(mapped.mapped());
  ShmQueue& queue = mapped.queue();
  // Places the indices just short of the wrap by hand, as counting there would take four billion
  // commits. The outstanding count is an unsigned difference: 0xFFFFFFFF - 0xFFFFFFF0 = 15.
  queue.indices()->write_index = 0xFFFFFFFF;
  queue.indices()->read_index = 0xFFFFFFF0;
  queue.indices()->cached_read_index = 0xFFFFFFF0;
  EXPECT_EQ(15u, queue.OutstandingCount());
  // 0xFFFFFFF0 % 32 = 16.
  uint8_t* base = const_cast<uint8_t*>(queue.SlotToRead()) - 16 * sizeof(ShmVideoFrameSlot);
  // 0xFFFFFFFF % 32 = 31, the last slot. As 2^32 is a multiple of 32, the step from there to index
  // 0 leads to slot 0 without a jump.
  EXPECT_EQ(base + 31 * sizeof(ShmVideoFrameSlot), queue.SlotToWrite());
  queue.CommitWrite();
  EXPECT_EQ(0u, queue.indices()->write_index);
  EXPECT_EQ(base, queue.SlotToWrite());
  // With write_index at 0 there are 16 slots outstanding, and 16 more commits fill the ring: 16 -
  // 0xFFFFFFF0 is 32 in 32-bit arithmetic.
  for (int i = 0; i < 16; ++i)
    queue.CommitWrite();
  EXPECT_EQ(nullptr, queue.SlotToWrite());  // 32 outstanding across the wrap.
  queue.CommitRead();
  EXPECT_NE(nullptr, queue.SlotToWrite());
}

TEST(ShmQueueTest, WatermarkRingHoldsTwoImages) {
  MappedQueue mapped(MapWatermarkQueue, UnmapWatermarkQueue, kShmWatermarkQueueLayout);
  ASSERT_TRUE(mapped.mapped());
  ShmQueue& queue = mapped.queue();
  const std::string png = "\x89PNG....";
  for (int i = 0; i < 2; ++i) {
    uint8_t* slot = queue.SlotToWrite();
    ASSERT_NE(nullptr, slot);
    ASSERT_TRUE(WriteShmWatermarkSlot(slot, png.data(), png.size()));
    queue.CommitWrite();
  }
  EXPECT_EQ(nullptr, queue.SlotToWrite());
  ShmWatermarkImage image;
  ASSERT_TRUE(ReadShmWatermarkSlot(queue.SlotToRead(), &image));
  // The image bytes carry no terminator, so the string is built from the pointer and the stored
  // length.
  EXPECT_EQ(png, std::string(reinterpret_cast<const char*>(image.data), image.image_length));
}

TEST(ShmQueueTest, ExistingQueueKeepsItsContentsAndUnmapWithoutAddressRemovesTheName) {
  const std::string name = ShmQueueName(kShmPcmQueuePrefix, QueuePid());
  void* producer = MapExternalPcmQueue(QueuePid());
  ASSERT_NE(nullptr, producer);
  ShmQueue out(producer, kShmPcmQueueLayout);
  const char block[] = "pcm-block";
  // sizeof counts the terminating zero, so ten bytes travel and the comparison below covers that
  // zero too.
  ASSERT_TRUE(WriteShmPcmFrameSlot(out.SlotToWrite(), 77, block, sizeof(block)));
  out.CommitWrite();
  void* consumer = MapExternalPcmQueue(QueuePid());  // The other side's map.
  ASSERT_NE(nullptr, consumer);
  ShmQueue in(consumer, kShmPcmQueueLayout);
  ShmPcmFrame frame;
  ASSERT_TRUE(ReadShmPcmFrameSlot(in.SlotToRead(), &frame));
  EXPECT_EQ(77u, frame.value);
  EXPECT_EQ(std::string(block, sizeof(block)),
            std::string(reinterpret_cast<const char*>(frame.data), frame.data_length));
  // Plain munmap drops this one mapping and leaves the name in place, so the producer's unmap
  // below still finds a name to remove.
  munmap(consumer, kShmPcmQueueLayout.total_size);
  EXPECT_EQ(0, UnmapExternalPcmQueue(QueuePid(), producer));
  EXPECT_EQ(-1, UnmapExternalPcmQueue(QueuePid(), nullptr));  // Already gone.
  // Creates the queue anew, as the name was gone. Dropping the mapping with munmap then leaves a
  // name without a mapping here, the case that the unmap with a null address has to handle.
  void* again = MapExternalPcmQueue(QueuePid());
  ASSERT_NE(nullptr, again);
  munmap(again, kShmPcmQueueLayout.total_size);
  EXPECT_EQ(0, UnmapExternalPcmQueue(QueuePid(), nullptr));
  // Without O_CREAT the open can succeed just on an existing object, so -1 shows that the name is
  // gone.
  EXPECT_EQ(-1, shm_open(name.c_str(), O_RDWR, 0));
}

TEST(ShmQueueTest, PlantedObjectsAreRefused) {
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
  };
  // One property is off in each case: the first has a private mode but a foreign owner, the second
  // the right owner but a mode that lets others read. Neither check can hide behind the other.
  const Case cases[] = {{"other uid", 65534, 0600}, {"open to others", geteuid(), 0644}};
  for (const Case& c : cases) {
    const std::string name = ShmQueueName(kShmCameraQueuePrefix, QueuePid());
    // O_EXCL fails on an existing name, so a leftover has to go first.
    shm_unlink(name.c_str());
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // Sets the mode directly, because the mode given to shm_open is filtered by the umask.
    ASSERT_EQ(0, fchmod(fd, c.mode));
    // Giving an object to another uid needs privileges. GTEST_SKIP returns from the test body, so
    // the descriptor and the name are released before it.
    if (c.owner != geteuid() && fchown(fd, c.owner, static_cast<gid_t>(-1)) != 0) {
      close(fd);
      shm_unlink(name.c_str());
      GTEST_SKIP() << "cannot plant an object of another uid here";
    }
    close(fd);
    // A new sink per case, so the second case cannot pass on the message of the first.
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(nullptr, MapExternalCameraQueue(QueuePid())) << c.what;
    EXPECT_TRUE(log.Contains("shm_open refused, not private to this user!")) << c.what;
    shm_unlink(name.c_str());
  }
}

// Builds a slot with the given head and just 64 bytes of payload. The claimed length may be far
// larger, so a reader under test has to judge by the head and leave the payload alone.
std::vector<uint8_t> VideoSlot(uint32_t format, uint32_t width, uint32_t height,
                               uint32_t stride_y, uint32_t stride_u, uint32_t stride_v,
                               uint32_t length) {
  std::vector<uint8_t> slot(kShmVideoFrameHeadSize + 64);
  ShmVideoFrameSlot* s = reinterpret_cast<ShmVideoFrameSlot*>(slot.data());
  s->format = format;
  s->width = width;
  s->height = height;
  s->stride_y = stride_y;
  s->stride_u = stride_u;
  s->stride_v = stride_v;
  s->data_length = length;
  return slot;
}

TEST(ShmQueueTest, VideoSlotReaderDropsLyingHeads) {
  struct Case {
    const char* what;
    uint32_t format, width, height, stride_y, stride_u, stride_v, length;
    bool valid;
  };
  // Lengths are worked out plane by plane, with odd sizes rounded up for chroma: 3x3 needs 9 + 2*2
  // + 2*2 = 17 bytes. With padded strides the last row of the last plane counts without its
  // padding: 8*4 + 4*2 + 4 + 2 = 46, so 45 is short. The huge stride needs 2^31 + 4 bytes, which
  // the sum must hold without wrapping.
  const Case cases[] = {
      {"i420 tight", kShmVideoI420, 4, 4, 4, 2, 2, 24, true},
      {"i420 odd size", kShmVideoI420, 3, 3, 3, 2, 2, 9 + 4 + 4, true},
      {"i420 one byte short", kShmVideoI420, 4, 4, 4, 2, 2, 23, false},
      {"i420 zero strides are tight", kShmVideoI420, 4, 4, 0, 0, 0, 24, true},
      {"i420 padded strides", kShmVideoI420, 4, 4, 8, 4, 4, 32 + 8 + 4 + 2, true},
      {"i420 padded strides short", kShmVideoI420, 4, 4, 8, 4, 4, 32 + 8 + 4 + 1, false},
      {"nv12", kShmVideoNV12, 4, 4, 4, 4, 0, 24, true},
      {"nv21 short", kShmVideoNV21, 4, 4, 4, 4, 0, 23, false},
      {"bgra", kShmVideoBGRA, 2, 2, 8, 0, 0, 16, true},
      {"bgra short", kShmVideoBGRA, 2, 2, 8, 0, 0, 15, false},
      {"unknown format", 4, 4, 4, 4, 2, 2, 24, false},
      {"empty size", kShmVideoI420, 0, 4, 4, 2, 2, 24, false},
      {"length over capacity", kShmVideoI420, 4, 4, 4, 2, 2, 3110405, false},
      {"huge size", kShmVideoI420, 0xFFFFFFFF, 0xFFFFFFFF, 4, 2, 2, 3110404, false},
      {"huge stride", kShmVideoBGRA, 1, 2, 0x80000000, 0, 0, 3110404, false},
      {"1080p fills the slot", kShmVideoI420, 1920, 1080, 1920, 960, 960, 3110400, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> slot = VideoSlot(c.format, c.width, c.height, c.stride_y,
                                                c.stride_u, c.stride_v, c.length);
    ShmVideoFrame frame;
    // Starts non-null, so a reader that accepts a slot without clearing the problem is noticed.
    const char* problem = "unset";
    EXPECT_EQ(c.valid, ReadShmVideoFrameSlot(slot.data(), &frame, &problem)) << c.what;
    EXPECT_EQ(c.valid, problem == nullptr) << c.what;
    // The writer refuses what the reader would drop, and writes nothing.
    std::vector<uint8_t> bytes(std::min<uint32_t>(c.length, kShmVideoFrameCapacity + 1));
    // Swaps in a buffer of the claimed length, since the slot's 64 bytes would not cover what the
    // writer copies for a valid frame.
    frame.data = bytes.data();
    std::vector<uint8_t> out(kShmVideoFrameHeadSize + bytes.size(), 0xEE);
    EXPECT_EQ(c.valid, WriteShmVideoFrameSlot(out.data(), frame)) << c.what;
    if (!c.valid) EXPECT_EQ(0xEE, out[0]) << c.what;
  }
}

TEST(ShmQueueTest, PcmFormatsAndBlocksThatCannotBeAudioAreRefused) {
  struct FormatCase {
    uint32_t rate, channels;
    bool usable;
  };
  // Rates come from a set, not a range: 44000 lies between accepted rates and is still refused.
  // One or two channels pass.
  const FormatCase formats[] = {{48000, 2, true},  {8000, 1, true},        {96000, 2, true},
                                {11025, 1, true},  {12000, 2, true},       {44100, 2, true},
                                {192000, 2, false}, {48000, 8, false},     {44000, 1, false},
                                {0, 2, false},     {0xFFFFFFFF, 2, false}, {7999, 1, false},
                                {48000, 0, false}, {48000, 3, false}};
  for (const FormatCase& c : formats) {
    EXPECT_EQ(c.usable, IsUsableShmPcmFormat(c.rate, c.channels)) << c.rate << "/" << c.channels;
  }
  struct BlockCase {
    uint32_t length, channels;
    bool valid;
  };
  // A valid block is a non-zero multiple of 2 * channels bytes, up to 32772. So 1922 bytes fail
  // for two channels (1922 % 4 = 2), and zero channels must be caught before any division.
  const BlockCase blocks[] = {{1, 1, false},     {2, 1, true},     {3, 1, false},
                              {2, 2, false},     {4, 2, true},     {0, 2, false},
                              {32772, 1, true},  {32772, 2, true}, {32774, 1, false},
                              {1920, 0, false},  {1920, 2, true},  {1922, 2, false}};
  for (const BlockCase& c : blocks) {
    EXPECT_EQ(c.valid, ShmPcmBlockProblem(c.length, c.channels) == nullptr)
        << c.length << " bytes, " << c.channels << " channels";
  }
}

TEST(ShmQueueTest, PcmAndWatermarkLengthsAreBounded) {
  std::vector<uint8_t> slot(64, 0);
  struct Case {
    uint32_t length;
    bool pcm_valid;
    bool watermark_valid;
  };
  // Zero is where the two readers differ: an empty PCM slot is read, an empty watermark is
  // refused. The limits are 32772 and 2097152 bytes.
  const Case cases[] = {{0, true, false},
                        {1, true, true},
                        {32772, true, true},
                        {32773, false, true},
                        {2097152, false, true},
                        {2097153, false, false}};
  for (const Case& c : cases) {
    ShmPcmFrame pcm;
    // The length sits at byte 8 of a PCM head but at byte 0 of a watermark head, so each is
    // written just before its own read.
    std::memcpy(slot.data() + 8, &c.length, 4);
    EXPECT_EQ(c.pcm_valid, ReadShmPcmFrameSlot(slot.data(), &pcm)) << c.length;
    ShmWatermarkImage image;
    std::memcpy(slot.data(), &c.length, 4);
    EXPECT_EQ(c.watermark_valid, ReadShmWatermarkSlot(slot.data(), &image)) << c.length;
  }
  // Writers refuse what the readers would drop.
  std::vector<uint8_t> big(2097153);
  // The target has 64 bytes, so the refusal has to come before any copying.
  EXPECT_FALSE(WriteShmPcmFrameSlot(slot.data(), 0, big.data(), 32773));
  EXPECT_FALSE(WriteShmWatermarkSlot(slot.data(), big.data(), 0));
  ShmVideoFrame frame = {};
  frame.data = big.data();
  frame.data_length = kShmVideoFrameCapacity + 1;
  EXPECT_FALSE(WriteShmVideoFrameSlot(slot.data(), frame));
}

}  // namespace
