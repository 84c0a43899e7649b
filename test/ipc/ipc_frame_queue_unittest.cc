// Frames cross from this process (the engine library, producer) to the peer
// program (the core service, consumer) through a real shared-memory queue.

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "test/ipc/ipc_test_peer.h"
#include "test/ipc/ipc_test_protocol.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_shm_queue.h"

namespace ipc_test {
namespace {

// Fills the next slot, waiting while the consumer is behind.
bool PushWhenFree(ShmQueue* queue, const ShmVideoFrame& frame) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (uint8_t* slot = queue->SlotToWrite()) {
      if (!WriteShmVideoFrameSlot(slot, frame))
        return false;
      queue->CommitWrite();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

TEST(IpcFrameQueueTest, FramesCrossInOrderThroughTheIndexWrapAndLyingSlotsAreDropped) {
  // Stands for the service's pid; a live one, so that the stale-queue cleaner
  // of an engine joining in another test process leaves the queue alone.
  const int pid = getpid();
  void* base = MapExternalCameraQueue(pid);
  ASSERT_NE(nullptr, base);
  ShmQueue queue(base, kShmVideoQueueLayout);
  // 100 frames from 16 below the wrap of the 32-bit indices.
  queue.indices()->write_index = queue.indices()->read_index =
      queue.indices()->cached_read_index = 0xFFFFFFF0u;

  constexpr int kFrames = 100;
  constexpr int kLyingFrame = 50;
  Peer consumer({"consume", std::to_string(pid), std::to_string(kFrames)});
  ASSERT_TRUE(consumer.WaitFor("mapped"));
  for (int i = 0; i < kFrames; ++i) {
    const uint32_t width = 64 + 2 * (i % 5), height = 48 + (i % 3);
    std::vector<uint8_t> bytes = PatternFrameBytes(width, height, i);
    ShmVideoFrame frame = {};
    frame.format = kShmVideoI420;
    frame.width = width;
    frame.height = height;
    frame.stride_y = width;
    frame.stride_u = frame.stride_v = (width + 1) / 2;
    frame.timestamp = i;
    frame.data = bytes.data();
    frame.data_length = bytes.size();
    if (i == kLyingFrame)
      frame.height = 4 * height;  // The head claims more than the bytes hold.
    ASSERT_TRUE(PushWhenFree(&queue, frame)) << i;
  }
  ASSERT_TRUE(consumer.WaitForCount("frame ", kFrames - 1));
  ASSERT_TRUE(consumer.WaitForCount("dropped", 1));
  EXPECT_EQ(kFrames - 1, consumer.Count("frame "));
  // In push order, the lying slot dropped in its place.
  std::vector<std::string> taken;
  for (const std::string& line : consumer.lines()) {
    if (line.rfind("frame ", 0) == 0 || line == "dropped")
      taken.push_back(line);
  }
  ASSERT_EQ(static_cast<size_t>(kFrames), taken.size());
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(i == kLyingFrame ? "dropped" : "frame " + std::to_string(i) + " ok", taken[i]);
  }
  EXPECT_EQ(static_cast<uint32_t>(0xFFFFFFF0u + kFrames), queue.indices()->write_index);
  EXPECT_EQ(0, UnmapExternalCameraQueue(pid, base));
}

}  // namespace
}  // namespace ipc_test
