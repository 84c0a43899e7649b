// Frames cross from this process (the engine library, producer) to the peer
// program (the core service, consumer) through a real shared-memory queue.

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/ipc/ipc_test_peer.h"
#include "test/ipc/ipc_test_protocol.h"
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"

namespace ipc_test {
namespace {

// A lie about a frame, told in its slot's head after the frame was written.
using Lie = void (*)(ShmVideoFrameSlot* head);

// Fills the next slot, waiting while the consumer is behind; then `lie`
// (when given) rewrites its head, as a faulty or hostile writer could.
bool PushWhenFree(ShmQueue* queue, const ShmVideoFrame& frame, Lie lie) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (uint8_t* slot = queue->SlotToWrite()) {
      if (!WriteShmVideoFrameSlot(slot, frame))
        return false;
      if (lie != nullptr)
        lie(reinterpret_cast<ShmVideoFrameSlot*>(slot));
      queue->CommitWrite();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Heads no frame can have, written straight into slots: the consumer drops
// each in its place and takes the frames around it.
struct LyingHead {
  int index;
  Lie lie;
};
const LyingHead kLyingHeads[] = {
    {20, [](ShmVideoFrameSlot* h) { h->height *= 4; }},  // more than the bytes hold
    {30, [](ShmVideoFrameSlot* h) { h->width = h->height = 0; }},
    {40, [](ShmVideoFrameSlot* h) { h->format = 77; }},
    {50, [](ShmVideoFrameSlot* h) { h->width = h->height = 0x7FFFFFFF; }},
    {60,
     [](ShmVideoFrameSlot* h) {
       h->width = 3840;
       h->height = 2160;
     }},
    {70, [](ShmVideoFrameSlot* h) { h->data_length = 1000; }},
    {80, [](ShmVideoFrameSlot* h) { h->data_length = kShmVideoFrameCapacity + 1; }},
};

Lie LieFor(int index) {
  for (const LyingHead& head : kLyingHeads) {
    if (head.index == index) return head.lie;
  }
  return nullptr;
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
  constexpr int kLying = sizeof(kLyingHeads) / sizeof(kLyingHeads[0]);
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
    ASSERT_TRUE(PushWhenFree(&queue, frame, LieFor(i))) << i;
  }
  ASSERT_TRUE(consumer.WaitForCount("frame ", kFrames - kLying));
  ASSERT_TRUE(consumer.WaitForCount("dropped", kLying));
  EXPECT_EQ(kFrames - kLying, consumer.Count("frame "));
  // In push order, each lying slot dropped in its place.
  std::vector<std::string> taken;
  for (const std::string& line : consumer.lines()) {
    if (line.rfind("frame ", 0) == 0 || line == "dropped")
      taken.push_back(line);
  }
  ASSERT_EQ(static_cast<size_t>(kFrames), taken.size());
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(LieFor(i) != nullptr ? "dropped" : "frame " + std::to_string(i) + " ok", taken[i]);
  }
  EXPECT_EQ(static_cast<uint32_t>(0xFFFFFFF0u + kFrames), queue.indices()->write_index);
  EXPECT_EQ(0, UnmapExternalCameraQueue(pid, base));
}

}  // namespace
}  // namespace ipc_test
