// The local video path's stages, each beside the memcpy of what it moves:
//   BM_InputFrameDelivered: a 1080p I420 frame pushed into the external
//     input until its looper has handed it to a sink (the copy, the queue,
//     the "InputVideoFrame" task, the frame path), beside
//     BM_MemcpyOf1080pFrame;
//   BM_RgbaObserverFrame: a 720p frame queued to the render data observer
//     proxy until its observer got it mirrored, turned by 90 and converted
//     to RGBA, beside BM_MemcpyOf720pRgba;
//   BM_WatermarkProcessFrame: a 320x160 PNG mark blended into a 720p frame,
//     beside BM_MemcpyOfTheMarkRegion (its I420 bytes).
#include <string.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>

#include "ua/device_manager/video_render_data_observer_proxy.h"
#include "ua/device_manager/video_source/video_data_input_proxy.h"
#include "ua/video_process/water_mark/png_video_watermark.h"

namespace {

// Both buffers are allocated and filled before the loop, so page faults and allocation stay out of
// the timed copies. The sink and observer benchmarks are read against this loop.
void Memcpy(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 0x80);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    // A compiler barrier: writes to memory count as observed here, although nobody reads the
    // copied bytes.
    benchmark::ClobberMemory();
  }
}

class CountingSink : public SdkVideoSink {
 public:
  // Runs on the input's looper, not on the benchmark's thread. The release increment pairs with
  // the acquire load in the loop that waits for it.
  void OnFrame(const RawVideoFrame&) override { count.fetch_add(1, std::memory_order_release); }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  std::atomic<uint64_t> count{0};
};

void BM_InputFrameDelivered(benchmark::State& state) {
  constexpr int kWidth = 1920, kHeight = 1080;
  // I420 takes 3/2 bytes a pixel: 2,073,600 of luma and two quarter-size planes of 518,400 each,
  // 3,110,400 in all.
  std::vector<uint8_t> bytes(kWidth * kHeight * 3 / 2, 0x80);
  VideoDataInputProxy input;
  auto sink = std::make_shared<CountingSink>();
  input.AddVideoSink(sink);
  ExternalVideoFrame frame;
  frame.video_type = RawVideoType::kI420;
  frame.data = bytes.data();
  frame.length = static_cast<int64_t>(bytes.size());
  frame.width = kWidth;
  frame.height = kHeight;
  frame.stride_y = kWidth;
  frame.stride_u = frame.stride_v = kWidth / 2;
  // One frame is in flight at a time: the third push waits until the sink has counted 3. An
  // iteration is therefore the delay of a single frame, not the throughput of a filled queue. Each
  // push has to reach the sink, since the wait has no time limit.
  uint64_t pushed = 0;
  for (auto _ : state) {
    input.DeliverFrame(frame, 0);
    ++pushed;
    while (sink->count.load(std::memory_order_acquire) < pushed) std::this_thread::yield();
  }
}
// The work happens on another thread, so wall time decides the iteration count and the rates; this
// thread's CPU time would mostly show its yielding.
BENCHMARK(BM_InputFrameDelivered)->UseRealTime();

void BM_MemcpyOf1080pFrame(benchmark::State& state) { Memcpy(state, 1920 * 1080 * 3 / 2); }
BENCHMARK(BM_MemcpyOf1080pFrame);

class CountingObserver : public VideoRenderDataObserver {
 public:
  void OnRenderData(const std::string&, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t) override {
    // The picture is ignored, so the observer adds next to nothing to the measured road.
    count.fetch_add(1, std::memory_order_release);
  }
  std::atomic<uint64_t> count{0};
};

void BM_RgbaObserverFrame(benchmark::State& state) {
  constexpr int kWidth = 1280, kHeight = 720;
  std::vector<uint8_t> bytes(kWidth * kHeight * 3 / 2, 0x80);
  RawVideoFrame frame;
  frame.type = RawVideoType::kI420;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.rotation = 90;
  frame.planes[0] = bytes.data();
  // The planes lie packed in one buffer: U starts at byte 921,600 and V another 230,400 later, at
  // 1,152,000. The frame only borrows them, so the buffer has to stay alive while frames are
  // queued.
  frame.planes[1] = bytes.data() + kWidth * kHeight;
  frame.planes[2] = frame.planes[1] + kWidth * kHeight / 4;
  frame.strides[0] = kWidth;
  frame.strides[1] = frame.strides[2] = kWidth / 2;
  VideoRenderDataObserverProxy proxy;
  CountingObserver observer;
  proxy.SetObserver("bench", &observer);
  proxy.Flip(false);  // mirrored
  proxy.Init(VideoRenderConfig());
  uint64_t queued = 0;
  for (auto _ : state) {
    proxy.QueueFrame(frame);
    ++queued;
    while (observer.count.load(std::memory_order_acquire) < queued) std::this_thread::yield();
  }
}
BENCHMARK(BM_RgbaObserverFrame)->UseRealTime();

// 3,686,400 bytes, the size of the RGBA output; the I420 input is only 1,382,400.
void BM_MemcpyOf720pRgba(benchmark::State& state) { Memcpy(state, 1280 * 720 * 4); }
BENCHMARK(BM_MemcpyOf720pRgba);

// A PNG of 320x160 pixels of half-transparent grey, written by libpng.
std::vector<uint8_t> MarkPng() {
  png_image image;
  // libpng's simplified API wants the structure zeroed and its version set before the first call.
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = 320;
  image.height = 160;
  image.format = PNG_FORMAT_RGBA;
  // Alpha is 0x80 as well, 128 of 255, so the mark is neither fully opaque nor fully clear.
  const std::vector<uint8_t> pixels(320 * 160 * 4, 0x80);
  png_alloc_size_t size = 0;
  // With no buffer this call only reports the size needed; the second one writes. A row stride of
  // 0 means packed rows, here 1280 bytes each. Failure of either gives an empty vector.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  // The second call sets the size to what it really wrote, so any surplus is cut off.
  png.resize(size);
  return png;
}

void BM_WatermarkProcessFrame(benchmark::State& state) {
  constexpr int kWidth = 1280, kHeight = 720;
  std::vector<uint8_t> bytes(kWidth * kHeight * 3 / 2, 0x80);
  const std::vector<uint8_t> png = MarkPng();
  PngVideoWaterMark mark;
  if (mark.DecodePNG(png.data(), static_cast<int>(png.size()), 1.0f) != 0) {
    state.SkipWithError("the mark did not decode");
    return;
  }
  EffectConfig config;
  // The mark covers columns 128 to 447 and rows 144 to 303, wholly inside the frame and at the
  // PNG's own size. The even edges fall on chroma samples: 160x80 of them from (64, 72).
  config.l_x = 128;
  config.l_y = 144;
  config.l_w = 320;
  config.l_h = 160;
  mark.SetConfig(config);
  I420Planes frame;
  frame.planes[0] = bytes.data();
  frame.planes[1] = bytes.data() + kWidth * kHeight;
  frame.planes[2] = frame.planes[1] + kWidth * kHeight / 4;
  frame.strides[0] = kWidth;
  frame.strides[1] = frame.strides[2] = kWidth / 2;
  frame.width = kWidth;
  frame.height = kHeight;
  for (auto _ : state) {
    if (!mark.ProcessFrame(false, frame)) state.SkipWithError("not drawn");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WatermarkProcessFrame);

// 76,800 bytes: 51,200 of luma and 12,800 for each chroma plane.
void BM_MemcpyOfTheMarkRegion(benchmark::State& state) { Memcpy(state, 320 * 160 * 3 / 2); }
BENCHMARK(BM_MemcpyOfTheMarkRegion);

}  // namespace
