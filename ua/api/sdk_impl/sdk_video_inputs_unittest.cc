// The SDK core's external video inputs over the real device manager: an
// input replaces the capture source in the publish stream with the size of
// the last publish request's profile; the SDK cores share the device manager
// and feed its camera switches.

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_publish_stream.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/api/sdk_impl/server_feature_switches.h"
#include "ua/api/avconf/switch_configs.h"

namespace sdk_test {
namespace {

class SdkVideoInputsTest : public SdkCoreTest {
 protected:
  KivSDKVideoSourceManager* sources() { return DeviceManager::GetInstance()->GetSourceManager(); }
  // The source the publish stream holds under `name`, null when none.
  SDKVideoSourceBase* PublishSource(const char* name) {
    std::shared_ptr<SDKVideoSourceBase> source;
    return sdk_->stream_manager_for_testing()->GetPublishStream()->FindVideSource(name, &source) == 0
               ? source.get()
               : nullptr;
  }
};

TEST_F(SdkVideoInputsTest, AnInputReplacesTheCaptureSourceInThePublishStream) {
  ASSERT_TRUE(Create());
  kiv_test::CapturingLogSink log;
  VideoDataInputProxy* camera = sdk_->AddOrReplaceVideoInputSource(0, 1);
  ASSERT_NE(nullptr, camera);
  EXPECT_EQ(camera, sources()->GetDataInputProxy(LocalSourceType::kCamera).get());
  EXPECT_EQ(camera, PublishSource(kCameraLargeSourceName));
  EXPECT_EQ(camera, PublishSource(kLocalPreviewSourceName));
  // The default request's camera profile 0: 480 x 640.
  EXPECT_EQ(480, camera->target_resolution().width);
  EXPECT_EQ(640, camera->target_resolution().height);
  EXPECT_EQ(0, camera->adapt_mode());

  // Attached already: the same input, nothing made.
  const size_t entries = sources()->entry_count();
  EXPECT_EQ(camera, sdk_->AddOrReplaceVideoInputSource(0, 2));
  EXPECT_EQ(entries, sources()->entry_count());
  EXPECT_TRUE(log.Contains("Find and return input source:"));

  // Any type but 0 is the screen; its profile 0 sets no limit.
  VideoDataInputProxy* screen = sdk_->AddOrReplaceVideoInputSource(7, 7);
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(screen, PublishSource(kScreenShareSourceName));
  EXPECT_EQ(0, screen->target_resolution().width);
  EXPECT_EQ(0, screen->target_resolution().height);
  EXPECT_EQ(4, screen->adapt_mode());

  EXPECT_EQ(0, sdk_->RemoveVideoInputSource(0));
  EXPECT_EQ(nullptr, PublishSource(kCameraLargeSourceName));
  EXPECT_EQ(nullptr, PublishSource(kLocalPreviewSourceName));
  EXPECT_EQ(nullptr, sources()->GetDataInputProxy(LocalSourceType::kCamera));
  EXPECT_EQ(-1, sdk_->RemoveVideoInputSource(0));
  EXPECT_TRUE(log.Contains("RemoveVideoInputSource Error no pub stream find"));
  EXPECT_EQ(screen, PublishSource(kScreenShareSourceName));
  EXPECT_EQ(0, sdk_->RemoveVideoInputSource(1));
  EXPECT_EQ(nullptr, PublishSource(kScreenShareSourceName));
}

TEST_F(SdkVideoInputsTest, TheInputAsksForTheLastPublishRequestsProfile) {
  ASSERT_TRUE(Create());
  SdkPublishConfig request;
  request.audio = true;
  request.camera_large = true;
  request.video_profiles[SdkPublishConfig::kLargeProfile] = 13;
  request.video_profiles[SdkPublishConfig::kScreenProfile] = 5;
  // Refused before a join, the request is still the last one asked for.
  sdk_->Publish(request);
  struct Case {
    int type;
    int render_mode;
    int32_t width, height, adapt_mode;
  } cases[] = {{0, 3, 720, 1280, 2}, {1, 4, 360, 480, 2}};
  for (const Case& c : cases) {
    VideoDataInputProxy* input = sdk_->AddOrReplaceVideoInputSource(c.type, c.render_mode);
    ASSERT_NE(nullptr, input) << c.type;
    EXPECT_EQ(c.width, input->target_resolution().width) << c.type;
    EXPECT_EQ(c.height, input->target_resolution().height) << c.type;
    EXPECT_EQ(c.adapt_mode, input->adapt_mode()) << c.type;
  }
}

// The SDK core's end ends the device manager: the next one starts with
// empty registries.
TEST_F(SdkVideoInputsTest, TheSdkCoresEndEndsTheDeviceManager) {
  ASSERT_TRUE(Create());
  ASSERT_NE(nullptr, sdk_->AddOrReplaceVideoInputSource(0, 0));
  EXPECT_EQ(1u, sources()->entry_count());
  KivSDKInterfaceImpl::Destroy(sdk_);
  sdk_ = nullptr;
  EXPECT_EQ(0u, sources()->entry_count());
}

// The SDK core hands the source manager the remote configuration's video
// strategy bits 2 (frame rate) and 3 (resolution) for its cameras.
TEST_F(SdkVideoInputsTest, CamerasFollowTheServerSwitches) {
  ASSERT_TRUE(Create());
  struct Case {
    uint32_t strategy;
    int32_t width, height;
    int32_t fps;
    int32_t want_width, want_height, want_fps;
  } cases[] = {
      {0, 640, 480, 15, 640, 480, 15},
      {1u << 3, 640, 480, 15, 1280, 720, 15},
      {1u << 3, 480, 640, 15, 720, 1280, 15},
      {1u << 3, 1920, 1080, 15, 1920, 1080, 15},
      {1u << 2, 640, 480, 15, 640, 480, 30},
  };
  for (const Case& c : cases) {
    QualitySwitchConfig quality;
    quality.enable_video_enc_strategy = c.strategy;
    ApplyServerFeatureSwitches(quality);
    SourceEntry entry;
    entry.camera_settings.width = c.width;
    entry.camera_settings.height = c.height;
    entry.camera_settings.fps = c.fps;
    const CameraCaptureConfig config =
        MakeCameraCaptureConfig(entry, sources()->ServerSwitches());
    EXPECT_EQ(c.want_width, config.width) << c.strategy << " " << c.width;
    EXPECT_EQ(c.want_height, config.height) << c.strategy << " " << c.width;
    EXPECT_EQ(c.want_fps, config.fps) << c.strategy << " " << c.width;
  }
  ApplyServerFeatureSwitches(QualitySwitchConfig());
}

}  // namespace
}  // namespace sdk_test
