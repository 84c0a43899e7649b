/*
 * Drives the SDK core's window, camera and screen calls over virtual cameras and recording
 * renderers. The fixture installs its own device manager before the core is created and removes it
 * after the core is gone. Two helpers put a publish or subscribe stream into the state a test
 * needs without any signalling, while the scripted provider records what reaches it. The tests
 * cover the refusals of the local video switch, a camera shared by its opener and a window, a
 * publish that opens the camera, and destroying the core while frames still arrive.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_publish_stream.h"
#include "ua/api/sdk_impl/sdk_window_test_support.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/api/sdk_impl/recording_video_render.h"

namespace {

using sdk_test::View;
using sdk_test::WindowFrame;
using kiv_test::RecordedLines;

// The SDK core over virtual cameras and recording renderers.
class VideoDevicesTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    // Installed before the core is created, so that the core is built on `devices_`.
    DeviceManager::SetInstanceForTesting(&devices_);
    SdkCoreTest::SetUp();
    ASSERT_NE(nullptr, Create());
    // A raw pointer into the core: it must not be used once a test has destroyed `sdk_`.
    streams_ = sdk_->stream_manager_for_testing();
  }
  // Undoes SetUp in reverse: the core goes down while `devices_` is still installed, and only then
  // are the overrides cleared.
  void TearDown() override {
    SdkCoreTest::TearDown();
    DeviceManager::SetCameraEnumeratorForTesting(nullptr);
    DeviceManager::SetInstanceForTesting(nullptr);
  }
  // Makes the core's existing publish stream look published: converting the request gives it the
  // large camera's track label, then the call id is set. An empty `call_id` stands for the time
  // before the publish result. The converted config itself is not needed.
  std::shared_ptr<SdkPublishStream> Publish(const std::string& call_id) {
    std::shared_ptr<SdkPublishStream> stream = streams_->GetPublishStream();
    SdkPublishConfig request;
    request.camera_large = true;
    PublishConfig config;
    EXPECT_EQ(0, stream->ConvertPublishConfig(request, &config));
    stream->SetLocalCallID(call_id);
    return stream;
  }
  // Registers a subscribe stream under the remote call id, while the stream's own local id
  // differs: "bob" is the key and "sub-bob" the local id.
  void Subscribe(const std::string& call_id) {
    auto stream = std::make_shared<SdkSubscribeStream>(nullptr, call_id, &devices_);
    SdkSubscribeConfig request;
    request.stream_label = call_id + "-stream";
    request.screen_share_label = "screen";
    SubscribeConfig record;
    ASSERT_EQ(0, stream->ConvertSubscribeConfig(request, &record));
    stream->SetLocalCallID("sub-" + call_id);
    streams_->AddOrUpdateSubscribeStream(call_id, stream);
  }

  // A fixture member, so it is built before SetUp and outlives the core that TearDown destroys.
  kiv_test::WindowDevices devices_;
  SdkStreamManager* streams_ = nullptr;
};

// Walks the refusals of EnableLocalVideo from the label to the provider's answer; the missing
// stream comes last because that step takes the stream away.
TEST_F(VideoDevicesTest, TheLocalVideoSwitchNeedsAPublishedTrackWithItsCallId) {
  kiv_test::CapturingLogSink log;
  // The core has a publish stream from the start, so with nothing published the label is what is
  // missing, not the stream.
  EXPECT_EQ(SDK_RESULT_NO_VIDEO_TRACK_LABEL, sdk_->EnableLocalVideo(0, false));
  EXPECT_TRUE(log.Contains("EnableLocalVideo GetVideoTrackLabel Fail"));
  Publish("");
  EXPECT_EQ(SDK_RESULT_NO_PUBLISH_CALL_ID, sdk_->EnableLocalVideo(0, false));
  EXPECT_TRUE(log.Contains("EnableLocalAudio GetLocalCallID Fail"));
  // The call id is still empty here as well; the label code shows which check runs first.
  EXPECT_EQ(SDK_RESULT_NO_VIDEO_TRACK_LABEL, sdk_->EnableLocalVideo(2, false)) << "not published";
  EXPECT_EQ(0, script_.Count("SetLocalMediaEnabled"));

  Publish("pub-1");
  EXPECT_EQ(0, sdk_->EnableLocalVideo(0, false));
  EXPECT_EQ("pub-1 quorix_video_camera_large 0", script_.Last("SetLocalMediaEnabled").detail);
  EXPECT_TRUE(log.Contains("EnableLocalVideo End enable:0,ret:0"));
  script_.SetCode("SetLocalMediaEnabled", -1);
  EXPECT_EQ(-1, sdk_->EnableLocalVideo(0, true)) << "the provider's answer";

  // Replaces the publish stream with none, which leaves nothing for later steps to use.
  streams_->AddPublishStream(nullptr);
  EXPECT_EQ(SDK_RESULT_NO_PUBLISH_STREAM, sdk_->EnableLocalVideo(0, true));
  EXPECT_TRUE(log.Contains("EnableLocalVideo FindPubscribeStream fails"));
}

// alice opens the virtual camera and a local window through the SDK core:
// its frames reach her renderer and the first one her listener.
TEST_F(VideoDevicesTest, TheVirtualCameraShowsInALocalWindowOfTheSdkCore) {
  DeviceManager::SetCameraEnumeratorForTesting(kiv_test::VirtualCameraDevices);
  ASSERT_FALSE(sdk_->EnumerateCaptureDevices().empty());
  EXPECT_EQ(0, sdk_->SetCaptureDeviceByName(sdk_->EnumerateCaptureDevices()[0].name));
  ASSERT_EQ(0, sdk_->OpenCamera(CameraCaptureSettings()));
  EXPECT_TRUE(sdk_->IsCameraOpen());
  EXPECT_EQ(sdk_->EnumerateCaptureDevices()[0].name, sdk_->GetCurrentVideoCapture());
  ASSERT_EQ(0, sdk_->AddLocalDisplayWindow(0, View(1)));
  ASSERT_FALSE(devices_.factory.made().empty());
  EXPECT_TRUE(devices_.factory.made().back()->WaitForPrefix("frame ", 3)) << devices_.factory.made().back()->Find("frame ");
  EXPECT_TRUE(listener_.WaitFor("OnStreamReady  0"));

  // The close succeeds but the window keeps the camera running; only the close after the window's
  // removal stops it.
  EXPECT_EQ(0, sdk_->CloseCamera());
  EXPECT_TRUE(sdk_->IsCameraOpen()) << "the window still shows it";
  EXPECT_EQ(0, sdk_->RemoveLocalDisplayWindow(0));
  EXPECT_EQ(0, sdk_->CloseCamera());
  EXPECT_FALSE(sdk_->IsCameraOpen());
  EXPECT_EQ(SDK_RESULT_NO_CAMERA, sdk_->SetFlash(true));

  // The screen operations over the built-in module, which lists nothing.
  int32_t width = -1, height = -1;
  // Both start at -1, so reading 0 proves that the call wrote them.
  EXPECT_EQ(0, sdk_->GetScreenShareSourceSize(1, "", &width, &height));
  EXPECT_EQ(0, width);
  EXPECT_EQ(0, height);
  EXPECT_TRUE(sdk_->GetScreenShareSourceList(0).empty());
  EXPECT_EQ(0, sdk_->CloseScreen());
}

// alice publishes her camera: the publish opens the virtual camera through
// the camera operations, her local window shows it, and once the publish
// result came the local video switch reaches the provider.
TEST_F(VideoDevicesTest, APublishOpensTheCameraThatTheLocalWindowShows) {
  DeviceManager::SetCameraEnumeratorForTesting(kiv_test::VirtualCameraDevices);
  JoinToJoined();
  SdkPublishConfig config;
  config.camera_large = true;
  ASSERT_EQ(0, sdk_->Publish(config));
  ASSERT_TRUE(script_.WaitFor("Publish"));
  EXPECT_TRUE(sdk_->IsCameraOpen());
  // No device was chosen, so the publish took the first one listed.
  EXPECT_EQ(kiv_test::VirtualCameraDevices()[0].name, sdk_->GetCurrentVideoCapture());
  ASSERT_EQ(0, sdk_->AddLocalDisplayWindow(0, View(1)));
  EXPECT_TRUE(devices_.factory.made().back()->WaitForPrefix("frame ", 3));
  EXPECT_TRUE(listener_.WaitFor("OnStreamReady  0"));
  std::shared_ptr<SdkVideoSink> publish_sink;
  EXPECT_EQ(0, streams_->GetPublishStream()->FindVideoSink(0, kCameraLargeSinkName, &publish_sink))
      << "the camera also feeds the published track's sink";

  // Plays the service's answer to the recorded request, matched by its invoke id. It delivers the
  // call id "pub-1", without which the switch below would be refused.
  script_.listener->OnPublishResult(script_.Last("Publish").invoke_id, 0, "pub-1", "tid-p");
  ASSERT_TRUE(listener_.WaitForPrefix("OnPublishResult 0"));
  EXPECT_EQ(0, sdk_->EnableLocalVideo(0, false));
  EXPECT_EQ("pub-1 quorix_video_camera_large 0", script_.Last("SetLocalMediaEnabled").detail);
}

// The SDK core goes while a remote window renders: no first frame reaches
// the listener once Destroy returned, and none touches what it freed.
TEST_F(VideoDevicesTest, DestroyingTheSdkWhileWindowsRender) {
  Subscribe("bob");
  constexpr int64_t kWindows = 20;
  std::vector<std::shared_ptr<VideoRenderProxy>> renders;
  // Makes one render more than the thread uses: ids 1 to 21 fill renders[0] to renders[20], the
  // thread feeds the first 20, and the last is kept for a frame after Destroy.
  for (int64_t id = 1; id <= kWindows + 1; ++id) {
    ASSERT_EQ(0, sdk_->AddRemoteDisplayWindow("bob", 2, View(id)));
    // Fetched while the window exists; the shared_ptr then keeps the render alive past the
    // window's removal and past Destroy.
    renders.push_back(devices_.sinks.FindRenderProxyByRenderId(id));
    ASSERT_TRUE(renders.back());
    ASSERT_EQ(0, sdk_->RemoveRemoteDisplayWindow("bob", 2));
  }
  // Set after the first OnFrame returns, so Destroy starts with one frame through and up to 19
  // still to come.
  std::atomic<bool> started{false};
  std::thread frames([&] {
    for (int64_t i = 0; i < kWindows; ++i) {
      renders[i]->OnFrame(WindowFrame());
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  KivSDKInterfaceImpl::Destroy(sdk_);
  sdk_ = nullptr;
  frames.join();
  // Counted after the join, when the thread can add nothing more, so a change below could come
  // only from the last render's frame.
  const int told = listener_.Count("OnStreamReady bob 2");
  renders.back()->OnFrame(WindowFrame());
  EXPECT_EQ(told, listener_.Count("OnStreamReady bob 2"));
}

}  // namespace
