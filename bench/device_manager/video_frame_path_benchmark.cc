// One 1280x720 I420 frame through the local frame path to a counting sink
// where a published track's capturer sits, beside a plain memcpy of the
// frame's bytes:
//   BM_PushedFrameToPublishCount: the input's copy, the "InputVideoFrame"
//     task on its looper, DeliverFrame, the adapter, the publish sink, the
//     provider source's capture module and its adapter;
//   BM_DeliverFrameToPublishCount: what the task runs, on this thread;
//   BM_MemcpyOfTheFrame: the reference.
#include <string.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ua/device_manager/video_sink/publish_sink.h"
#include "ua/device_manager/video_source/video_data_input_proxy.h"
#include "ua/provider/modules/video_source_factory.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr size_t kBytes = kWidth * kHeight * 3 / 2;

// Counts what reaches the place of a published track.
class CountingSink : public ProviderVideoSink {
 public:
  int OnFrame(const SdkVideoFrame*) override {
    count.fetch_add(1, std::memory_order_release);
    return 0;
  }
  std::atomic<uint64_t> count{0};
};

struct Path {
  Path() : bytes(kBytes, 0x80) {
    sink = PublishSink::Create(VideoSourceFactory::GetInstance(), false);
    local = static_cast<PublishSink*>(sink.get())->local_source();
    local->AddOrUpdateSink(&track, ProviderSinkWants());
    input.AddVideoSink(sink);
  }
  ~Path() { local->RemoveSink(&track); }
  std::vector<uint8_t> bytes;
  CountingSink track;
  VideoDataInputProxy input;
  std::shared_ptr<SdkVideoSink> sink;
  LocalVideoSource* local = nullptr;
};

void BM_PushedFrameToPublishCount(benchmark::State& state) {
  Path path;
  ExternalVideoFrame frame;
  frame.video_type = RawVideoType::kI420;
  frame.data = path.bytes.data();
  frame.length = kBytes;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.stride_y = kWidth;
  frame.stride_u = frame.stride_v = kWidth / 2;
  uint64_t pushed = 0;
  for (auto _ : state) {
    path.input.DeliverFrame(frame, 0);
    ++pushed;
    while (path.track.count.load(std::memory_order_acquire) < pushed) std::this_thread::yield();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_PushedFrameToPublishCount)->UseRealTime();

void BM_DeliverFrameToPublishCount(benchmark::State& state) {
  Path path;
  ProducedFrame frame;
  frame.data = path.bytes.data();
  frame.length = kBytes;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.strides[0] = kWidth;
  frame.strides[1] = frame.strides[2] = kWidth / 2;
  frame.type = RawVideoType::kI420;
  for (auto _ : state) path.input.DeliverFrame(frame);
  benchmark::DoNotOptimize(path.track.count.load());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_DeliverFrameToPublishCount);

void BM_MemcpyOfTheFrame(benchmark::State& state) {
  std::vector<uint8_t> from(kBytes, 0x80);
  std::vector<uint8_t> to(kBytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyOfTheFrame);

}  // namespace
