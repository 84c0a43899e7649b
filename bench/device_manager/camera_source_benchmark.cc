// The camera source and the subscription wrapper on their frame roads, as
// ratios to the references in the same run:
//   BM_CapturedNv12ToSink: DeliverCapturedFrame of the camera module into
//     the camera proxy, the frame path's NV12 to I420 conversion, to a
//     counting sink;
//   BM_MemcpyOfTheNv12Frame and BM_SwscaleNv12ToI420 (what
//     `ffmpeg -pix_fmt nv12 ... -pix_fmt yuv420p` runs): the references;
//   BM_RemoteFrameThroughTheWrapper: a remote I420 frame from the wrapper's
//     OnFrame to a sink, beside BM_DirectSinkCall.
// Each at 720p and 1080p.
#include <string.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/swscale_reference.h"
#include "ua/device_manager/video_source/sub_source/sub_source_proxy.h"
#include "ua/device_manager/videoCapturer/video_capturer_source_proxy.h"

namespace {

class CountingSink : public SdkVideoSink {
 public:
  void OnFrame(const RawVideoFrame&) override { ++count; }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  uint64_t count = 0;
};

size_t Nv12Bytes(int width, int height) { return static_cast<size_t>(width) * height * 3 / 2; }

void BM_CapturedNv12ToSink(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::unique_ptr<CameraCaptureModule> owned = CreateCameraCaptureModule(false);
  CameraCaptureModule* module = owned.get();
  VideoCapturerSourceProxy camera(std::move(owned));
  camera.Init(CameraCaptureConfig());
  camera.SetTargetResolution(width, height);
  auto sink = std::make_shared<CountingSink>();
  camera.AddVideoSink(sink);
  camera.Start();
  std::vector<uint8_t> picture(Nv12Bytes(width, height), 0x80);
  const int32_t strides[3] = {width, width, 0};
  for (auto _ : state)
    module->DeliverCapturedFrame(picture.data(), picture.size(), width, height, strides, 0);
  camera.Stop();
  if (sink->count != state.iterations()) state.SkipWithError("frames were dropped");
}
BENCHMARK(BM_CapturedNv12ToSink)->Args({1280, 720})->Args({1920, 1080});

void BM_MemcpyOfTheNv12Frame(benchmark::State& state) {
  const size_t bytes = Nv12Bytes(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint8_t> from(bytes, 0x80);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfTheNv12Frame)->Args({1280, 720})->Args({1920, 1080});

void BM_SwscaleNv12ToI420(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint8_t> picture(Nv12Bytes(width, height), 0x80);
  const uint8_t* const planes[2] = {picture.data(), picture.data() + width * height};
  const int strides[2] = {width, width};
  kiv_bench::TimeSwscaleToI420(state, width, height, AV_PIX_FMT_NV12, planes, strides, width,
                               height, SWS_BILINEAR);
}
BENCHMARK(BM_SwscaleNv12ToI420)->Args({1280, 720})->Args({1920, 1080});

// A decoded I420 frame record as the remote source hands it on.
RawVideoFrame RemoteFrame(std::vector<uint8_t>* bytes, int width, int height) {
  bytes->assign(static_cast<size_t>(width) * height * 3 / 2, 0x80);
  RawVideoFrame frame;
  frame.type = RawVideoType::kI420;
  frame.width = width;
  frame.height = height;
  frame.planes[0] = bytes->data();
  frame.planes[1] = bytes->data() + width * height;
  frame.planes[2] = frame.planes[1] + width * height / 4;
  frame.strides[0] = width;
  frame.strides[1] = frame.strides[2] = width / 2;
  return frame;
}

void BM_RemoteFrameThroughTheWrapper(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  const RawVideoFrame frame =
      RemoteFrame(&bytes, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  SubscribeProxy wrapper;
  auto sink = std::make_shared<CountingSink>();
  wrapper.AddVideoSink(sink);
  for (auto _ : state) wrapper.OnFrame(&frame);
  benchmark::DoNotOptimize(sink->count);
}
BENCHMARK(BM_RemoteFrameThroughTheWrapper)->Args({1280, 720})->Args({1920, 1080});

void BM_DirectSinkCall(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  const RawVideoFrame frame =
      RemoteFrame(&bytes, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto sink = std::make_shared<CountingSink>();
  SdkVideoSink* target = sink.get();
  for (auto _ : state) {
    target->OnFrame(frame);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sink->count);
}
BENCHMARK(BM_DirectSinkCall)->Args({1280, 720})->Args({1920, 1080});

}  // namespace
