/*
 * Runs the queue through tables of scripted writes and reads, then checks clearing and the
 * handover from one thread to another. Each script gets a fresh queue with a default buffer size
 * of 2048, and its steps depend on the ones before them. Byte counts are preset to a marker,
 * 12345, which shows that a refused call leaves the caller's variable alone.
 */
#include "webrtc/p2p/base/bufferqueue.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// One step on a queue: a write of `bytes`, or a read of up to `read_size`
// bytes that must hand out `bytes`; `result` is what the call returns.
struct Step {
  enum Op { kWrite, kRead } op;
  std::string bytes;
  bool result;
  size_t read_size = 0;
};

Step Write(const std::string& packet, bool result) {
  return {Step::kWrite, packet, result};
}
Step Read(size_t read_size, const std::string& expected) {
  return {Step::kRead, expected, true, read_size};
}
// The empty text is never compared, because the loop moves on once a read has returned false as
// expected.
Step ReadNothing() { return {Step::kRead, "", false, 100}; }

struct Script {
  const char* name;
  size_t capacity;
  std::vector<Step> steps;
};

TEST(BufferQueueTest, ScriptsOfWritesAndReads) {
  // 300 bytes are more than the 100-byte read in the second script, and 5000 exceed the default
  // size of 2048, so that buffer has to be made larger.
  const std::string k300(300, 'x');
  const std::string k5000(5000, 'L');
  const Script scripts[] = {
      {"capacity 1 refuses a second write and keeps the first",
       1,
       {Write("first", true), Write("second", false), Read(100, "first"),
        ReadNothing(), Write("third", true), Read(100, "third")}},
      {"a short read cuts the packet; the rest is gone",
       2,
       {Write(k300, true), Write("next", true), Read(100, k300.substr(0, 100)),
        Read(100, "next"), ReadNothing()}},
      {"packets come out in order, one per read",
       3,
       {Write("a", true), Write("bb", true), Write("ccc", true),
        Write("dddd", false), Read(10, "a"), Read(10, "bb"), Read(10, "ccc"),
        ReadNothing()}},
      {"a packet above the default size is whole; a reused buffer then "
       "holds the smaller packet only",
       1,
       {Write(k5000, true), Read(8000, k5000), Write("tiny", true),
        Read(8000, "tiny")}},
      {"an empty packet is a packet",
       1,
       {Write("", true), Write("x", false), Read(10, ""), ReadNothing()}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    BufferQueue queue(script.capacity, 2048);
    for (size_t i = 0; i < script.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = script.steps[i];
      if (step.op == Step::kWrite) {
        size_t written = 12345;
        EXPECT_EQ(step.result, queue.WriteBack(step.bytes.data(),
                                               step.bytes.size(), &written));
        EXPECT_EQ(step.result ? step.bytes.size() : 12345u, written);
        continue;
      }
      // One byte more than the read may fill, so that even a full read leaves a '#' behind it: a
      // read of 100 bytes has its guard at index 100 of 101.
      std::vector<char> out(step.read_size + 1, '#');
      size_t read = 12345;
      EXPECT_EQ(step.result, queue.ReadFront(out.data(), step.read_size, &read));
      if (!step.result) {
        EXPECT_EQ(12345u, read);
        continue;
      }
      // Stops the test here, because the next two lines use `read` as a length and an index into
      // `out`.
      ASSERT_LE(read, step.read_size);
      EXPECT_EQ(step.bytes, std::string(out.data(), read));
      EXPECT_EQ('#', out[read]) << "wrote past what it reported";
    }
  }
}

TEST(BufferQueueTest, ClearDropsQueuedPacketsAndTheQueueStaysUsable) {
  // The second packet below, 28 bytes, is longer than the default of 16. Clear frees it last, so
  // it is the first buffer reused and "new" is written over the longer text; a leftover size would
  // show as extra bytes.
  BufferQueue queue(2, 16);
  ASSERT_TRUE(queue.WriteBack("old one", 7, nullptr));
  ASSERT_TRUE(queue.WriteBack("old two, longer than sixteen", 28, nullptr));
  queue.Clear();
  char out[64];
  EXPECT_FALSE(queue.ReadFront(out, sizeof(out), nullptr));
  // Both places are free again, and reused buffers carry only new bytes.
  ASSERT_TRUE(queue.WriteBack("new", 3, nullptr));
  ASSERT_TRUE(queue.WriteBack("newer", 5, nullptr));
  EXPECT_FALSE(queue.WriteBack("full", 4, nullptr));
  size_t read = 0;
  ASSERT_TRUE(queue.ReadFront(out, sizeof(out), &read));
  EXPECT_EQ("new", std::string(out, read));
  ASSERT_TRUE(queue.ReadFront(out, sizeof(out), &read));
  EXPECT_EQ("newer", std::string(out, read));
}

// A writer and a reader thread: every packet arrives once, whole, in order.
TEST(BufferQueueTest, PacketsCrossThreadsIntactAndInOrder) {
  BufferQueue queue(4, 64);
  const int kPackets = 20000;
  std::thread writer([&] {
    // The number advances only after a successful write, so a packet refused by the full queue is
    // offered again.
    for (int i = 0; i < kPackets;) {
      const std::string packet = std::to_string(i) + std::string(i % 300, 'p');
      if (queue.WriteBack(packet.data(), packet.size(), nullptr))
        ++i;
      else
        std::this_thread::yield();
    }
  });
  std::vector<std::string> wrong;
  // The longest packet is five digits and 299 letters, 304 bytes, so no read is cut short.
  char out[512];
  for (int i = 0; i < kPackets;) {
    size_t read = 0;
    if (!queue.ReadFront(out, sizeof(out), &read)) {
      std::this_thread::yield();
      continue;
    }
    const std::string expected =
        std::to_string(i) + std::string(i % 300, 'p');
    // The loop goes on after a mismatch and just stops recording at five. Leaving early would let
    // the queue fill up, and the writer would retry forever while join waits for it.
    if (std::string(out, read) != expected && wrong.size() < 5)
      wrong.push_back(std::to_string(i));
    ++i;
  }
  writer.join();
  // The message is built only when the check fails, and then wrong[0] exists.
  EXPECT_TRUE(wrong.empty()) << "first wrong packet " << wrong[0];
}

}  // namespace
}  // namespace rtc
