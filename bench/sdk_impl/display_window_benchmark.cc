// The SDK core's display windows, as ratios to the references in the same
// run:
//   BM_RemoteWindowAddUpdateRemove: AddRemoteDisplayWindow, UpdateDisplayWindow
//     and RemoveRemoteDisplayWindow of one camera window over a renderer
//     that draws nothing, beside BM_SinkManagerLookup, one bare
//     FindRenderProxyByRenderId of the sink manager holding that window;
//   BM_OpenCameraToFirstLocalFrame: OpenCamera of the virtual camera to the
//     first frame at the local window's renderer, beside
//     BM_OneFrameInterval, one interval of the camera's 30 fps clock.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "ua/api/sdk_impl/sdk_camera_ctl.h"
#include "ua/api/sdk_impl/sdk_render_ctl.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/device_manager/videoCapturer/virtual_camera_module.h"
#include "ua/provider/modules/video_source_factory.h"
#include "webrtc/rtc_base/event.h"

namespace {

// Each benchmark but the sleeping one builds a Bench, which installs its own device manager as the
// process-wide instance and puts a publish stream and one subscription behind the window and
// camera controls. Windows added through SdkRenderCtl get their renderer from QuietRenderFactory,
// and every rendered frame sets that factory's event. The camera benchmark waits on this event to
// learn that a frame has come all the way from the virtual camera. The window must therefore exist
// before the camera opens.
constexpr std::chrono::microseconds kFrameInterval{33333};

// A renderer that draws nothing and signals its frames.
class QuietRender : public VideoRenderInterface {
 public:
  explicit QuietRender(rtc::Event* frame) : frame_(frame) {}
  int32_t Init(const std::string&, const ViewSettings&) override { return 0; }
  int32_t Uninit() override { return 0; }
  int32_t Pause() override { return 0; }
  int32_t Resume() override { return 0; }
  int32_t OnChange(int32_t, int32_t) override { return 0; }
  int32_t SetRotation(int32_t) override { return 0; }
  void Flip(bool) override {}
  int32_t RenderFrame(const RawVideoFrame&) override {
    // Frames that arrive while nobody waits leave one pending signal, not a count.
    frame_->Set();
    return 0;
  }

 private:
  rtc::Event* const frame_;
};

class QuietRenderFactory : public SinkFactory {
 public:
  QuietRenderFactory() : SinkFactory(VideoSourceFactory::GetInstance()) {}
  std::unique_ptr<VideoRenderProxy> CreatSink(int kind) override {
    if (kind != SdkVideoSink::kRendererKind) return nullptr;
    // Every renderer signals the one event of this factory through a raw pointer, so the factory
    // has to outlive the sinks it creates.
    return std::unique_ptr<VideoRenderProxy>(
        new VideoRenderProxy(std::unique_ptr<VideoRenderInterface>(new QuietRender(&frame))));
  }
  // Auto-reset and initially unset: a successful Wait consumes the signal.
  rtc::Event frame{false, false};
};

class BenchDevices : public DeviceManager {
 public:
  KivSDKVideoSinkManager* GetSinkManager() override { return &sinks; }
  KivSDKVideoSourceManager* GetSourceManager() override { return &sources; }
  kiv_test::VirtualCameraSources sources;
  QuietRenderFactory factory;
  // Declared after the factory whose address it takes, so it is also destroyed before it.
  KivSDKVideoSinkManager sinks{&factory};
};

// The device manager, a publish stream and a subscription of "bob" with a
// local call id, as the window operations find them.
struct Bench {
  // The member initialisers have already built the window and camera controls when this body runs;
  // the instance is installed before any stream is added or any window operation is made.
  Bench() {
    DeviceManager::SetInstanceForTesting(&devices);
    streams.AddPublishStream(std::make_shared<SdkPublishStream>(nullptr, &devices));
    auto bob = std::make_shared<SdkSubscribeStream>(nullptr, "bob", &devices);
    SdkSubscribeConfig request;
    request.stream_label = "bob-stream";
    request.camera_large_label = "large";
    SubscribeConfig record;
    bob->ConvertSubscribeConfig(request, &record);
    bob->SetLocalCallID("sub-1");
    streams.AddOrUpdateSubscribeStream("bob", bob);
  }
  // The controls go first because they hold a pointer to the stream manager. The streams follow
  // while the device manager they were given is still installed, and the instance is cleared last,
  // before the devices are destroyed.
  ~Bench() {
    windows.reset();
    camera.reset();
    streams.AddPublishStream(nullptr);
    streams.RemoveSubscribeStream();
    DeviceManager::SetInstanceForTesting(nullptr);
  }
  BenchDevices devices;
  SdkStreamManager streams;
  std::unique_ptr<SdkRenderCtl> windows = std::make_unique<SdkRenderCtl>(
      &streams, nullptr, [] { return false; }, nullptr, nullptr);
  std::unique_ptr<SdkCameraCtl> camera =
      std::make_unique<SdkCameraCtl>(&streams, [] { return false; }, nullptr);
};

VideoViewConfig View(int64_t render_id) {
  VideoViewConfig view;
  view.render_id = render_id;
  view.width = 640;
  view.height = 360;
  view.mode = SdkRenderCtl::kKeepMode;
  view.rotation = 90;
  return view;
}

// Removing the window in the same iteration lets the next add start from the same state. The
// update names no user: render id 7 in the view ties it to the window just added. The || chain
// stops at the first failure, which ends the run.
void BM_RemoteWindowAddUpdateRemove(benchmark::State& state) {
  Bench bench;
  const VideoViewConfig view = View(7);
  for (auto _ : state) {
    if (bench.windows->AddRemoteDisplayWindow("bob", 0, view) != 0 ||
        bench.windows->UpdateDisplayWindow(view) != 0 ||
        bench.windows->RemoveRemoteDisplayWindow("bob", 0) != 0) {
      state.SkipWithError("a window operation failed");
      break;
    }
  }
}
BENCHMARK(BM_RemoteWindowAddUpdateRemove);

void BM_SinkManagerLookup(benchmark::State& state) {
  Bench bench;
  // Added once, outside the timing, so that each lookup of id 7 has a window to find.
  if (bench.windows->AddRemoteDisplayWindow("bob", 0, View(7)) != 0) {
    state.SkipWithError("no window");
    return;
  }
  KivSDKVideoSinkManager* sinks = &bench.devices.sinks;
  for (auto _ : state) benchmark::DoNotOptimize(sinks->FindRenderProxyByRenderId(7));
}
BENCHMARK(BM_SinkManagerLookup);

void BM_OpenCameraToFirstLocalFrame(benchmark::State& state) {
  Bench bench;
  bench.devices.sources.script.period = kFrameInterval;
  for (auto _ : state) {
    bench.windows->AddLocalDisplayWindow(0, View(1));
    // Drops a signal left by a late frame of the previous iteration, which would otherwise end the
    // wait at once and report far too short a time.
    bench.devices.factory.frame.Reset();
    const auto start = std::chrono::steady_clock::now();
    if (bench.camera->OpenCamera(CameraCaptureSettings()) != 0 ||
        !bench.devices.factory.frame.Wait(1000)) {
      state.SkipWithError("no first frame");
      break;
    }
    // Given in seconds, as SetIterationTime expects. Adding the window before and the teardown
    // after are left out of the figure.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    bench.windows->RemoveLocalDisplayWindow(0);
    bench.camera->CloseCamera();
  }
}
// Manual time makes the benchmark use the values set in the loop instead of its own timer.
BENCHMARK(BM_OpenCameraToFirstLocalFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OneFrameInterval(benchmark::State& state) {
  for (auto _ : state) std::this_thread::sleep_for(kFrameInterval);
}
BENCHMARK(BM_OneFrameInterval)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
