// Push + pop of I420 frames through a shared-memory video queue, against a
// plain memcpy of the same bytes. The counter "ratio_to_memcpy" is memcpy
// time over push+pop time (goal: at least 0.5).

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "benchmark/benchmark.h"
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"

namespace {

// Mean time of one copy over 64 rounds. The untimed copy in front touches both buffers, so
// first-use page faults stay out of the mean, and ClobberMemory keeps the compiler from dropping
// copies whose result the next round overwrites.
double SecondsPerMemcpy(uint8_t* destination, const uint8_t* source, size_t size) {
  constexpr int kRounds = 64;
  std::memcpy(destination, source, size);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    std::memcpy(destination, source, size);
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         kRounds;
}

void BM_VideoQueuePushPop(benchmark::State& state) {
  const uint32_t width = static_cast<uint32_t>(state.range(0));
  const uint32_t height = static_cast<uint32_t>(state.range(1));
  // I420 holds a full-size Y plane and two quarter-size chroma planes, so 1280x720 takes 1,382,400
  // bytes.
  const size_t size = static_cast<size_t>(width) * height * 3 / 2;
  std::vector<uint8_t> frame_bytes(size, 0x5A);
  // Above Linux's highest possible pid (4,194,304), so the number matches no running process, yet
  // it still differs between two benchmarks running at once. The unmapping at the end needs the
  // same number.
  const int pid = 5000000 + getpid();
  void* base = MapExternalCameraQueue(pid);
  if (base == nullptr) {
    state.SkipWithError("queue not mapped");
    return;
  }
  // Touch every page once so that first-use faults are not measured.
  std::memset(base, 0, kShmVideoQueueLayout.indices_offset);
  ShmQueue queue(base, kShmVideoQueueLayout);
  ShmVideoFrame frame = {};
  frame.format = kShmVideoI420;
  frame.width = width;
  frame.height = height;
  frame.stride_y = width;
  frame.stride_u = frame.stride_v = width / 2;
  frame.data = frame_bytes.data();
  frame.data_length = static_cast<uint32_t>(size);

  std::vector<uint8_t> plain(size);
  const double memcpy_seconds = SecondsPerMemcpy(plain.data(), frame_bytes.data(), size);

  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Push and pop alternate on one thread, so each pass takes out the frame it has just put in
    // and the queue never holds more than one.
    uint8_t* slot = queue.SlotToWrite();
    WriteShmVideoFrameSlot(slot, frame);
    queue.CommitWrite();
    ShmVideoFrame taken;
    const bool valid = ReadShmVideoFrameSlot(queue.SlotToRead(), &taken);
    benchmark::DoNotOptimize(valid);
    benchmark::DoNotOptimize(taken.data);
    queue.CommitRead();
    ++frames;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(frames * static_cast<int64_t>(size));
  // With no frames there is no time per frame to divide by. A memcpy of 100 us against 200 us per
  // push and pop gives 0.5.
  if (frames > 0)
    state.counters["ratio_to_memcpy"] = memcpy_seconds / (seconds / frames);
  UnmapExternalCameraQueue(pid, base);
}
BENCHMARK(BM_VideoQueuePushPop)->Args({1280, 720})->Args({1920, 1080})->UseRealTime();

}  // namespace
