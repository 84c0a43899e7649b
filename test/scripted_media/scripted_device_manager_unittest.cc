#include "test/scripted_media/scripted_device_manager.h"

#include "gtest/gtest.h"
#include "webrtc/api/videosourceinterface.h"

namespace kiv_test {
namespace {

class CountingSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  void OnFrame(const webrtc::VideoFrame&) override { ++frames; }
  int frames = 0;
};

TEST(ScriptedDeviceManagerTest, PublishSinksHaveAFramelessSourceAndTheRestIsThePlatforms) {
  DeviceManager* platform = DeviceManager::GetInstance();
  ScriptedDeviceManager manager(platform);
  PublishSinkRequest camera;
  camera.sink_name = "quorix_video_camera_large";
  std::shared_ptr<SDKVideoSinkBase> sink = manager.GetSinkManager()->GetOrCreatePublishProxy(camera);
  ASSERT_NE(nullptr, sink);
  EXPECT_EQ(sink, manager.GetOrCreatePublishProxy(camera));  // one sink per name
  PublishSinkRequest screen;
  screen.sink_name = "quorix_video_screen";
  screen.kind = PublishSinkRequest::kScreenSink;
  EXPECT_NE(sink, manager.GetOrCreatePublishProxy(screen));
  ASSERT_NE(nullptr, sink->GetDeviceMonitor());

  // A track's sink may attach and detach; no frame ever comes.
  rtc::VideoSourceInterface<webrtc::VideoFrame>* source = sink->GetPublishVideoSource();
  ASSERT_NE(nullptr, source);
  CountingSink track;
  source->AddOrUpdateSink(&track, rtc::VideoSinkWants());
  source->RemoveSink(&track);
  EXPECT_EQ(0, track.frames);

  // Renders, capturers, inputs and remote sources: none, as on the platform.
  EXPECT_EQ(nullptr, manager.CreateRenderDataObserverProxy());
  EXPECT_EQ(platform->GetSourceManager(), manager.GetSourceManager());
  EXPECT_EQ(nullptr, manager.GetSourceManager()->GetCaptureProxy());
  EXPECT_EQ(platform->GetSourceFactory(), manager.GetSourceFactory());
}

}  // namespace
}  // namespace kiv_test
