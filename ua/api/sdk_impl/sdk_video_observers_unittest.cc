// The SDK core's video observers over the video process container's list
// and filter controls, scripted here.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/api/sdk_impl/sdk_window_test_support.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/device_manager/device_manager.h"
#include "ua/device_manager/rgba_frames_test_support.h"
#include "ua/device_manager/videoCapturer/virtual_camera_module.h"
#include "ua/video_process/video_process_container.h"

namespace sdk_test {
namespace {

class Observer : public VideoDataObserver {
 public:
  void OnVideoData(const std::string&, int, const VideoFrameSample&) override {}
};

class ScriptedList : public VideoFrameObserverList {
 public:
  int Add(VideoDataObserver* observer) override {
    observers.push_back(observer);
    return add_result;
  }
  int Remove(VideoDataObserver* observer) override {
    for (auto it = observers.begin(); it != observers.end(); ++it) {
      if (*it != observer) continue;
      observers.erase(it);
      return 0;
    }
    return -1;
  }
  std::vector<VideoDataObserver*> observers;
  int add_result = 0;
};

class ScriptedControls : public BeautyFilterControl, public ExternalFilterControl {
 public:
  ScriptedControls() : BeautyFilterControl(nullptr) {}
  int UpdateBeautyConfig(const EffectConfig& update) override {
    beauty.push_back(update);
    return 7;
  }
  int UpdateFilter(const ExternalFilterUpdate& update) override {
    filters.push_back(update);
    return 8;
  }
  std::vector<EffectConfig> beauty;
  std::vector<ExternalFilterUpdate> filters;
};

class ContainerDevices : public DeviceManager {
 public:
  VideoFrameObserverList* GetVideoFrameObserverList() override { return &list; }
  BeautyFilterControl* GetBeautyFilterControl() override { return &controls; }
  ExternalFilterControl* GetExternalFilterControl() override { return &controls; }
  ScriptedList list;
  ScriptedControls controls;
};

class SdkVideoObserversTest : public SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    DeviceManager::SetInstanceForTesting(&devices_);
    ASSERT_NE(nullptr, Create());
  }
  void TearDown() override {
    SdkCoreTest::TearDown();
    DeviceManager::SetInstanceForTesting(nullptr);
  }
  ContainerDevices devices_;
};

TEST_F(SdkVideoObserversTest, ARawFrameObserverReplacesTheOneBefore) {
  Observer a, b;
  EXPECT_EQ(-1, sdk_->RegistVideoDataObserver(nullptr));  // nothing to remove
  EXPECT_EQ(0, sdk_->RegistVideoDataObserver(&a));
  EXPECT_EQ(0, sdk_->RegistVideoDataObserver(&b));
  EXPECT_EQ(std::vector<VideoDataObserver*>{&b}, devices_.list.observers);
  devices_.list.add_result = -1;
  Observer c;
  EXPECT_EQ(-1, sdk_->RegistVideoDataObserver(&c));  // the list's answer
  devices_.list.add_result = 0;
  EXPECT_EQ(0, sdk_->RegistVideoDataObserver(nullptr));
  EXPECT_TRUE(devices_.list.observers.empty());
  EXPECT_EQ(-1, sdk_->RegistVideoDataObserver(nullptr));
}

TEST_F(SdkVideoObserversTest, TextureAndDetectObserversGoToTheirFilterControls) {
  auto* texture = reinterpret_cast<VideoTextureObserver*>(0x10);
  auto* detect = reinterpret_cast<VideoDetectObserver*>(0x20);
  EXPECT_EQ(7, sdk_->RegistVideoTextureObserver("ignored", 3, 99, texture));
  EXPECT_EQ(7, sdk_->UnRegistVideoTextureObserver("ignored", 3));
  ASSERT_EQ(2u, devices_.controls.beauty.size());
  const EffectConfig& on = devices_.controls.beauty[0];
  EXPECT_TRUE(on.texture_update);
  EXPECT_TRUE(on.texture_enabled);
  EXPECT_EQ(texture, on.texture_observer);
  EXPECT_TRUE(on.key.call_id.empty());
  EXPECT_FALSE(on.enabled);
  EXPECT_FLOAT_EQ(0.6f, on.whitening);
  EXPECT_FLOAT_EQ(0.5f, on.smoothness);
  EXPECT_FLOAT_EQ(0.8f, on.smooth_ratio);
  EXPECT_FALSE(devices_.controls.beauty[1].texture_enabled);
  EXPECT_EQ(nullptr, devices_.controls.beauty[1].texture_observer);

  EXPECT_EQ(8, sdk_->RegistVideoDetectObserver(1, detect));
  EXPECT_EQ(8, sdk_->UnRegistVideoDetectObserver(1));
  ASSERT_EQ(2u, devices_.controls.filters.size());
  EXPECT_TRUE(devices_.controls.filters[0].detect_on);
  EXPECT_EQ(detect, devices_.controls.filters[0].detect_observer);
  EXPECT_FALSE(devices_.controls.filters[1].detect_on);
}

// The service's views draw nothing: an RGB observer of a view gets its
// frames as RGBA pixels, the local view's with an empty call id, a remote
// view's with its call, until it is unregistered.
TEST_F(SdkVideoObserversTest, RgbObserversGetTheFramesOfTheirView) {
  const kiv_test::TestsrcFrame picture(64, 32, 0);
  ASSERT_FALSE(picture.bytes.empty());
  const std::string theirs = picture.FfmpegRgba("");
  kiv_test::RecordingRgbaObserver local, remote;
  kiv_test::CapturingLogSink log;

  struct Refusal {
    const char* call_id;
    int type;
  };
  // No stream of the call; the publish stream without a local screen view.
  for (const Refusal& r : {Refusal{"nobody", 0}, Refusal{"", 2}}) {
    SCOPED_TRACE(r.call_id);
    EXPECT_EQ(-1, sdk_->RegistVideoRGBObserver(r.call_id, r.type, &local));
    EXPECT_EQ(-1, sdk_->UnRegistVideoRGBObserver(r.call_id, r.type));
  }
  EXPECT_TRUE(log.Contains("RegistVideoRGBObserver ret:-1,type:0"));

  // A local camera window shows the local preview: its view takes type 0.
  ASSERT_EQ(0, sdk_->AddLocalDisplayWindow(0, sdk_test::View(1)));
  ASSERT_EQ(0, sdk_->RegistVideoRGBObserver("", 0, &local));
  EXPECT_TRUE(log.Contains("RegistVideoRGBObserver ret:0,type:0"));
  KivSDKVideoSinkManager* views = devices_.GetSinkManager();
  std::shared_ptr<VideoRenderProxy> local_view = views->FindRenderProxyByRenderId(1);
  ASSERT_TRUE(local_view);
  local_view->OnFrame(picture.frame);
  ASSERT_TRUE(local.frames.WaitForSize(1));
  EXPECT_EQ("", local.frames.All()[0].call_id);
  EXPECT_EQ((std::vector<int32_t>{5, 64, 32, 64, 0, 0}), local.frames.All()[0].args);
  EXPECT_LE(kiv_test::LargestChannelDifference(theirs, local.frames.All()[0].pixels),
            kiv_test::kLargestRgbaRoundingDifference);

  // bob's stream in a remote window.
  auto stream = std::make_shared<SdkSubscribeStream>(nullptr, "bob", &devices_);
  SdkSubscribeConfig request;
  request.stream_label = "bob-stream";
  request.camera_large_label = "large";
  SubscribeConfig record;
  ASSERT_EQ(0, stream->ConvertSubscribeConfig(request, &record));
  stream->SetLocalCallID("sub-bob");
  sdk_->stream_manager_for_testing()->AddOrUpdateSubscribeStream("bob", stream);
  ASSERT_EQ(0, sdk_->AddRemoteDisplayWindow("bob", 0, sdk_test::View(2)));
  ASSERT_EQ(0, sdk_->RegistVideoRGBObserver("bob", 0, &remote));
  std::shared_ptr<VideoRenderProxy> remote_view = views->FindRenderProxyByRenderId(2);
  ASSERT_TRUE(remote_view);
  remote_view->OnFrame(picture.frame);
  ASSERT_TRUE(remote.frames.WaitForSize(1));
  EXPECT_EQ("bob", remote.frames.All()[0].call_id);
  EXPECT_EQ(theirs.size(), remote.frames.All()[0].pixels.size());

  // Unregistered, the observer is not called again: the picture shown
  // meanwhile never reaches it. Registered once more, it gets the next
  // picture (of another size) as its second frame; a delivery of the
  // picture before would have come first.
  const kiv_test::TestsrcFrame next(32, 16, 0);
  struct View {
    const char* call_id;
    VideoRenderProxy* view;
    kiv_test::RecordingRgbaObserver* observer;
  };
  for (const View& v : {View{"bob", remote_view.get(), &remote}, View{"", local_view.get(), &local}}) {
    SCOPED_TRACE(v.call_id);
    EXPECT_EQ(0, sdk_->UnRegistVideoRGBObserver(v.call_id, 0));
    v.view->OnFrame(picture.frame);
    ASSERT_EQ(0, sdk_->RegistVideoRGBObserver(v.call_id, 0, v.observer));
    v.view->OnFrame(next.frame);
    ASSERT_TRUE(v.observer->frames.WaitForSize(2));
    EXPECT_EQ(32, v.observer->frames.All()[1].args[1]);
  }
  EXPECT_EQ(2, log.Count("UnRegistVideoRGBObserver ret:0,type:0"));
  sdk_->stream_manager_for_testing()->RemoveSubscribeStream();
}

// The virtual camera as the device manager's camera.
class CameraDevices : public DeviceManager {
 public:
  KivSDKVideoSourceManager* GetSourceManager() override { return &sources; }
  kiv_test::VirtualCameraSources sources;
};

class SdkCameraRgbObserverTest : public SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    DeviceManager::SetInstanceForTesting(&devices_);
    DeviceManager::SetCameraEnumeratorForTesting(kiv_test::VirtualCameraDevices);
    ASSERT_NE(nullptr, Create());
  }
  void TearDown() override {
    SdkCoreTest::TearDown();
    DeviceManager::SetCameraEnumeratorForTesting(nullptr);
    DeviceManager::SetInstanceForTesting(nullptr);
  }
  CameraDevices devices_;
};

// The camera's pictures reach the local window's view through the source's
// frame path, and from it an RGB observer: whole opaque pictures of the
// camera's moving ramps, one size for all.
TEST_F(SdkCameraRgbObserverTest, TheLocalWindowHandsTheCamerasPicturesToAnRgbObserver) {
  ASSERT_FALSE(sdk_->EnumerateCaptureDevices().empty());
  ASSERT_EQ(0, sdk_->SetCaptureDeviceByName(sdk_->EnumerateCaptureDevices()[0].name));
  ASSERT_EQ(0, sdk_->OpenCamera(CameraCaptureSettings()));
  ASSERT_EQ(0, sdk_->AddLocalDisplayWindow(0, sdk_test::View(1)));
  kiv_test::RecordingRgbaObserver observer;
  ASSERT_EQ(0, sdk_->RegistVideoRGBObserver("", 0, &observer));
  ASSERT_TRUE(observer.frames.WaitForSize(3));
  const std::vector<kiv_test::DeliveredRgba> got = observer.frames.All();
  const int32_t width = got[0].args[1];
  const int32_t height = got[0].args[2];
  EXPECT_GE(width, 320);
  EXPECT_GE(height, 240);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("", got[i].call_id);
    EXPECT_EQ((std::vector<int32_t>{5, width, height, width, 0, 0}), got[i].args);
    const std::string& pixels = got[i].pixels;
    size_t opaque = 0;
    for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) opaque += pixels[alpha] == '\xff';
    EXPECT_EQ(static_cast<size_t>(width) * height, opaque);
    // The ramps: the first row's ends differ.
    EXPECT_NE(pixels.substr(0, 3), pixels.substr((width - 1) * 4, 3));
  }
  EXPECT_EQ(0, sdk_->UnRegistVideoRGBObserver("", 0));
  EXPECT_EQ(0, sdk_->RemoveLocalDisplayWindow(0));
  EXPECT_EQ(0, sdk_->CloseCamera());
}

// The SDK core's own video process container: observers are listed there,
// beauty records kept, a detect observer waits for the camera's effect.
TEST_F(SdkCoreTest, ObserversReachTheVideoProcessContainer) {
  ASSERT_NE(nullptr, Create());
  kiv_test::CapturingLogSink log;
  Observer a;
  EXPECT_EQ(0, sdk_->RegistVideoDataObserver(&a));
  EXPECT_TRUE(VideoProcessContainer::Instance()->observer_list()->IsEnabled());
  EXPECT_EQ(0, sdk_->RegistVideoDataObserver(nullptr));
  EXPECT_FALSE(VideoProcessContainer::Instance()->observer_list()->IsEnabled());
  // Switching the texture part off while nothing is on.
  EXPECT_EQ(-1, sdk_->RegistVideoTextureObserver("", 0, 0, nullptr));
  EXPECT_EQ(0, sdk_->RegistVideoDetectObserver(0, nullptr));  // nothing to detach
  struct Detector : VideoDetectObserver {
    void OnFilterFrame(VideoFrameSample*) override {}
  } detector;
  EXPECT_EQ(-1, sdk_->RegistVideoDetectObserver(0, &detector));  // no camera effect yet
  EXPECT_EQ(0, sdk_->UnRegistVideoDetectObserver(0));
}

}  // namespace
}  // namespace sdk_test
