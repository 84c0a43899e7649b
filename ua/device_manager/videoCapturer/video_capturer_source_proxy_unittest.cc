#include "ua/device_manager/videoCapturer/video_capturer_source_proxy.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/recorded_lines.h"
#include "ua/base/device_monitor.h"
#include "ua/device_manager/video_source/video_source_manager.h"
#include "ua/device_manager/videoCapturer/virtual_camera_module.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

using kiv_test::VirtualCameraModule;
using Sizes = std::vector<std::pair<int32_t, int32_t>>;

constexpr int kWaitMs = 10000;

class RecordingEventSink : public VideoDeviceEventSink {
 public:
  void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) override { events.Add(event); }
  // {type, result, error} of each event so far, and clears them.
  std::vector<std::vector<int32_t>> Take() {
    std::vector<std::vector<int32_t>> taken;
    for (const VideoDeviceEvent& event : events.All())
      taken.push_back({event.type, event.result, event.error});
    events.Clear();
    return taken;
  }
  kiv_test::Recorded<VideoDeviceEvent> events;
};

// The I420 pictures a sink is handed, as bytes.
class PictureSink : public SdkVideoSink {
 public:
  void OnFrame(const RawVideoFrame& frame) override {
    std::string bytes;
    for (int plane = 0; plane < 3; ++plane) {
      const int width = plane == 0 ? frame.width : (frame.width + 1) / 2;
      const int height = plane == 0 ? frame.height : (frame.height + 1) / 2;
      for (int row = 0; row < height; ++row) {
        bytes.append(reinterpret_cast<const char*>(frame.planes[plane] + row * frame.strides[plane]),
                     width);
      }
    }
    pictures.Add(std::move(bytes));
  }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  kiv_test::Recorded<std::string> pictures;
};

struct Camera {
  explicit Camera(VirtualCameraModule::Script script = VirtualCameraModule::Script()) {
    auto owned = std::make_unique<VirtualCameraModule>(std::move(script));
    module = owned.get();
    proxy = std::make_unique<VideoCapturerSourceProxy>(std::move(owned));
  }
  void Monitor() { proxy->SetDeviceMonitor(std::make_shared<DeviceMonitor>("camera", &events)); }

  RecordingEventSink events;
  VirtualCameraModule* module = nullptr;
  std::unique_ptr<VideoCapturerSourceProxy> proxy;
};

TEST(VideoCapturerSourceProxyTest, InitChoosesTheProfileTheModuleIsOpenedWith) {
  struct Case {
    const char* what;
    Sizes capabilities;
    int32_t width, height;
    bool high_def;
    int32_t landscape;
    int32_t fps;
    bool capture_1080p;
    int32_t want_width, want_height, want_fps;
  } cases[] = {
      {"exchanged match", {{1280, 720}, {960, 640}}, 720, 1280, true, 1, 15, false, 1280, 720, 15},
      {"exchanged match, portrait", {{1280, 720}, {960, 640}}, 720, 1280, true, 0, 15, false, 720, 1280, 15},
      {"no 4:3 entry: the smallest covering", {{1280, 720}, {960, 640}}, 640, 480, true, 1, 15, false, 960, 640, 15},
      {"nothing covers: the largest", {{1280, 720}, {960, 640}}, 1920, 1080, true, 1, 15, false, 1280, 720, 15},
      {"equal areas, landscape request: the later landscape", {{1600, 600}, {1200, 800}}, 640, 360, true, 1, 15, false, 1200, 800, 15},
      {"equal areas, portrait request: the first", {{1600, 600}, {1200, 800}}, 360, 640, true, 1, 15, false, 1600, 600, 15},
      {"empty list", {}, 640, 480, true, 0, 15, false, 720, 1280, 15},
      {"zero request", {{1280, 720}}, 0, 0, true, 0, 15, false, 720, 1280, 15},
      {"frame rate 0", {{1280, 720}}, 1280, 720, true, 1, 0, false, 1280, 720, 15},
      {"1080p profile raises the request", {{1920, 1080}, {1280, 720}}, 720, 1280, true, 1, 15, true, 1920, 1080, 15},
      {"1080p profile needs high-def", {{1920, 1080}, {1280, 720}}, 720, 1280, false, 1, 15, true, 1280, 720, 15},
  };
  for (const Case& c : cases) {
    VirtualCameraModule::Script script;
    script.capabilities = c.capabilities;
    Camera camera(script);
    webrtc::KivGlobalConfig::SetCameraCapture1080p(c.capture_1080p);
    CameraCaptureConfig config;
    config.width = c.width;
    config.height = c.height;
    config.highDefPreview = c.high_def;
    config.landscape = c.landscape;
    config.fps = c.fps;
    EXPECT_EQ(0, camera.proxy->Init(config)) << c.what;
    webrtc::KivGlobalConfig::SetCameraCapture1080p(false);
    const CameraCaptureConfig opened = camera.module->init_config();
    EXPECT_EQ(c.want_width, opened.width) << c.what;
    EXPECT_EQ(c.want_height, opened.height) << c.what;
    EXPECT_EQ(c.want_fps, opened.fps) << c.what;
    // The proxy keeps the caller's request.
    EXPECT_EQ(c.width, camera.proxy->camera_config().width) << c.what;
    EXPECT_EQ(c.fps, camera.proxy->camera_config().fps) << c.what;
  }
}

TEST(VideoCapturerSourceProxyTest, StepsAndStatusNoticesBecomeDeviceEvents) {
  using Events = std::vector<std::vector<int32_t>>;
  {
    Camera camera;
    camera.Monitor();
    CameraCaptureConfig config;
    config.name = "front";
    EXPECT_EQ(0, camera.proxy->Init(config));
    EXPECT_TRUE(camera.proxy->IsInitialized());
    const std::vector<VideoDeviceEvent> init = camera.events.events.All();
    ASSERT_EQ(1u, init.size());
    EXPECT_EQ(0, init[0].type);
    EXPECT_EQ("front", init[0].name);
    EXPECT_EQ(1280, init[0].width);
    EXPECT_EQ(720, init[0].height);
    EXPECT_EQ(15, init[0].fps);
    camera.events.Take();

    EXPECT_EQ(0, camera.proxy->Start());
    EXPECT_EQ((Events{{1, 0, 0}}), camera.events.Take());
    const struct {
      int32_t status, result;
      Events events;
    } notices[] = {{0, 5, {{1, 5, 0}, {6, 5, 3}}},
                   {0, 0, {{1, 0, 0}}},
                   {1, 2, {{6, 2, 3}}},
                   {2, 0, {}},
                   {7, 1, {}}};
    for (const auto& notice : notices) {
      camera.module->Notify(notice.status, notice.result);
      EXPECT_EQ(notice.events, camera.events.Take()) << notice.status << " " << notice.result;
    }
    EXPECT_EQ(0, camera.proxy->Stop());
    EXPECT_EQ(-1, camera.proxy->SwitchCamera());
    EXPECT_EQ(0, camera.proxy->Close());
    const std::vector<VideoDeviceEvent> named = camera.events.events.All();
    ASSERT_EQ(3u, named.size());
    EXPECT_EQ(7, named[0].type);
    EXPECT_EQ(15, named[1].type);
    EXPECT_EQ(8, named[2].type);
    for (const VideoDeviceEvent& event : named) EXPECT_EQ("front", event.name);
  }
  {
    VirtualCameraModule::Script script;
    script.init_result = 2;
    script.start_result = 9;
    Camera camera(script);
    camera.Monitor();
    EXPECT_EQ(VideoCapturerSourceProxy::kCameraNotCreated, camera.proxy->Init(CameraCaptureConfig()));
    EXPECT_FALSE(camera.proxy->IsInitialized());
    EXPECT_EQ((Events{{0, 2, 0}, {6, 2, 2}}), camera.events.Take());
    EXPECT_EQ(VideoCapturerSourceProxy::kCameraNotStarted, camera.proxy->Start());
    EXPECT_EQ((Events{{1, 9, 0}, {6, 9, 3}}), camera.events.Take());
  }
  {
    // Without a monitor the module's results pass as they are.
    VirtualCameraModule::Script script;
    script.init_result = 2;
    Camera camera(script);
    EXPECT_EQ(2, camera.proxy->Init(CameraCaptureConfig()));
    EXPECT_FALSE(camera.proxy->IsInitialized());
    camera.module->Notify(1, 3);  // nothing to report to
  }
  {
    Camera camera;
    EXPECT_EQ(0, camera.proxy->Init(CameraCaptureConfig()));
    EXPECT_FALSE(camera.proxy->IsInitialized());
  }
}

TEST(VideoCapturerSourceProxyTest, ForwardedOperationsGiveTheModulesAnswers) {
  Camera camera;
  EXPECT_FALSE(camera.proxy->IsRunning());
  EXPECT_EQ(0, camera.proxy->Start());
  EXPECT_TRUE(camera.proxy->IsRunning());
  EXPECT_EQ(-1, camera.proxy->SetFlash(true));
  EXPECT_EQ(-1, camera.proxy->SetCameraZoom(3));
  EXPECT_EQ(0, camera.proxy->SetDeviceByName("back"));
  EXPECT_EQ(0, camera.proxy->SetDeviceById("1"));
  EXPECT_EQ(0, camera.proxy->GetCaptureType());
  EXPECT_EQ((Sizes{{1280, 720}, {960, 640}}), camera.proxy->GetCapabilities());
  EXPECT_EQ(std::vector<int32_t>{1}, camera.proxy->GetFrameRates());
  camera.proxy->Stop();
  EXPECT_FALSE(camera.proxy->IsRunning());

  // Without a module: the configuration is kept, nothing runs.
  VideoCapturerSourceProxy bare(nullptr);
  CameraCaptureConfig config;
  config.name = "none";
  EXPECT_EQ(0, bare.Init(config));
  EXPECT_EQ("none", bare.camera_config().name);
  EXPECT_FALSE(bare.IsRunning());
  EXPECT_TRUE(bare.GetCapabilities().empty());
}

// The source manager's camera over the virtual camera's device layer.
class VirtualCameraSourceManager : public KivSDKVideoSourceManager {
 public:
  explicit VirtualCameraSourceManager(VirtualCameraModule::Script script) : script_(std::move(script)) {}
  VirtualCameraModule* module = nullptr;

 protected:
  SDKVideoSourceDispense* CreateLocalSource(int kind) override {
    if (kind != LocalSourceType::kCamera) return KivSDKVideoSourceManager::CreateLocalSource(kind);
    auto owned = std::make_unique<VirtualCameraModule>(script_);
    module = owned.get();
    return new VideoCapturerSourceProxy(std::move(owned));
  }

 private:
  const VirtualCameraModule::Script script_;
};

TEST(VideoCapturerSourceProxyTest, VirtualCameraFramesReachTheSinksAsFfmpegConvertsThem) {
  constexpr int kWidth = 1280;
  constexpr int kHeight = 720;
  constexpr size_t kPictures = 10;
  std::string nv12;
  std::string picture(webrtc::CalcBufferSize(webrtc::VideoType::kNV12, kWidth, kHeight), 0);
  for (size_t i = 0; i < kPictures; ++i) {
    webrtc::FillVirtualCameraFrame(static_cast<int>(i), webrtc::VideoType::kNV12, kWidth, kHeight,
                                   reinterpret_cast<uint8_t*>(&picture[0]));
    nv12 += picture;
  }
  const std::vector<std::string> reference = kiv_test::FfmpegFrameMd5(
      "yuv420p", kWidth, kHeight, kiv_test::FfmpegRawVideo("nv12", kWidth, kHeight, nv12, "", "yuv420p"));
  ASSERT_EQ(kPictures, reference.size());

  VirtualCameraSourceManager manager{VirtualCameraModule::Script()};
  RecordingEventSink events;
  SourceEntry entry;
  entry.device_name = "virtual";
  entry.camera_settings.width = kWidth;
  entry.camera_settings.height = kHeight;
  entry.device_event_sink = &events;
  std::shared_ptr<VideoCapturerSourceProxy> camera = manager.CreateVideoCapturerSource(&entry);
  ASSERT_TRUE(camera);
  EXPECT_TRUE(camera->IsInitialized());
  EXPECT_EQ(kWidth, manager.module->init_config().width);
  camera->SetTargetResolution(kWidth, kHeight);
  auto sink = std::make_shared<PictureSink>();
  ASSERT_EQ(0, camera->AddVideoSink(sink));

  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, camera->Start());
  ASSERT_TRUE(sink->pictures.WaitForSize(kPictures, std::chrono::milliseconds(kWaitMs)));
  camera->Stop();
  const std::vector<std::string> got = sink->pictures.All();
  for (size_t i = 0; i < kPictures; ++i)
    EXPECT_EQ(reference[i], kiv_test::Md5Hex(got[i])) << "picture " << i;
  EXPECT_EQ(1, log.Count("on first video frame captured w:1280,h:720"));

  // Stopped, the module hands the frame path nothing.
  const size_t before = sink->pictures.Size();
  const int32_t strides[3] = {kWidth, kWidth, 0};
  manager.module->DeliverCapturedFrame(reinterpret_cast<uint8_t*>(&picture[0]), picture.size(),
                                       kWidth, kHeight, strides, 0);
  EXPECT_EQ(before, sink->pictures.Size());
  entry.capture_proxy.reset();
  camera.reset();
  EXPECT_EQ(0, manager.RemoveAndDeleteSource(LocalSourceType::kCamera));
}

TEST(VideoCapturerSourceProxyTest, EachStartLogsItsFirstFrameOnce) {
  VirtualCameraModule::Script script;
  script.width = 320;
  script.height = 240;
  script.period = std::chrono::microseconds(500);
  Camera camera(script);
  ASSERT_EQ(0, camera.proxy->Init(CameraCaptureConfig()));
  auto sink = std::make_shared<PictureSink>();
  camera.proxy->AddVideoSink(sink);
  kiv_test::CapturingLogSink log;
  constexpr int kStarts = 100;
  for (int i = 0; i < kStarts; ++i) {
    ASSERT_EQ(0, camera.proxy->Start());
    ASSERT_TRUE(sink->pictures.WaitForSize(i + 2, std::chrono::milliseconds(kWaitMs))) << i;
    camera.proxy->Stop();
    sink->pictures.Clear();
    ASSERT_EQ(i + 1, log.Count("on first video frame captured w:320,h:240")) << i;
  }
}

TEST(VideoCapturerSourceProxyTest, DestroyingAProxyWhileItsCameraDeliversIsSafe) {
  for (int round = 0; round < 20; ++round) {
    VirtualCameraModule::Script script;
    script.width = 320;
    script.height = 240;
    script.period = std::chrono::microseconds(300);
    Camera camera(script);
    ASSERT_EQ(0, camera.proxy->Init(CameraCaptureConfig()));
    auto sink = std::make_shared<PictureSink>();
    camera.proxy->AddVideoSink(sink);
    ASSERT_EQ(0, camera.proxy->Start());
    ASSERT_TRUE(sink->pictures.WaitForSize(3, std::chrono::milliseconds(kWaitMs)));
    camera.proxy.reset();  // while the camera's thread delivers
    EXPECT_EQ(1, sink.use_count());  // the source let its sink go
  }
}

}  // namespace
