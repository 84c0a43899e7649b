#include "ua/device_manager/video_source/video_source_manager.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace {

TEST(VideoSourceManagerTest, ServerSwitchesShapeTheCameraRequest) {
  struct Case {
    int32_t width, height, fps;
    CameraServerSwitches switches;
    int32_t expected_width, expected_height, expected_fps;
  };
  const Case cases[] = {
      {640, 480, 15, {false, true}, 1280, 720, 15},
      {480, 640, 15, {false, true}, 720, 1280, 15},
      {640, 640, 15, {false, true}, 720, 1280, 15},
      {1280, 720, 15, {false, true}, 1280, 720, 15},
      {1920, 1080, 15, {false, true}, 1920, 1080, 15},  // over 921,600 pixels: kept
      {640, 480, 15, {false, false}, 640, 480, 15},
      {640, 480, 10, {true, false}, 640, 480, 30},
      {1920, 1080, 24, {true, true}, 1920, 1080, 30},
  };
  for (const Case& c : cases) {
    SourceEntry entry;
    entry.device_name = "cam";
    entry.device_id = "id-1";
    entry.camera_settings.width = c.width;
    entry.camera_settings.height = c.height;
    entry.camera_settings.fps = c.fps;
    const CameraCaptureConfig config = MakeCameraCaptureConfig(entry, c.switches);
    EXPECT_EQ(c.expected_width, config.width) << c.width << "x" << c.height;
    EXPECT_EQ(c.expected_height, config.height) << c.width << "x" << c.height;
    EXPECT_EQ(c.expected_fps, config.fps) << c.width << "x" << c.height;
    EXPECT_EQ("cam", config.name);
    EXPECT_EQ("id-1", config.device_id);
    EXPECT_EQ(1, config.landscape);
  }
}

TEST(VideoSourceManagerTest, ExternalInputsAreMonitoredByTypeAndKeptOncePerType) {
  struct Case {
    int32_t type;
    const char* monitor;
    uint8_t is_screen;
  };
  const Case cases[] = {{0, "DataInput type Camera", 0},
                        {1, "DataInput type Screen", 1},
                        {7, "DataInput type unknow", 0}};
  for (const Case& c : cases) {
    KivSDKVideoSourceManager manager;
    kiv_test::CapturingLogSink log;
    std::shared_ptr<VideoDataInputProxy> input = manager.GetOrCreatDataInputProxy(c.type);
    ASSERT_TRUE(input);
    EXPECT_TRUE(log.Contains(std::string("device_name=") + c.monitor)) << c.type;
    EXPECT_TRUE(log.Contains("GetOrCreatDataInputProxy type:" + std::to_string(c.type)));
    EXPECT_EQ(c.is_screen, input->stream_key().is_screen);
    EXPECT_EQ(input, manager.GetOrCreatDataInputProxy(c.type));
    EXPECT_EQ(input, manager.GetDataInputProxy(c.type));
    EXPECT_EQ(1u, manager.entry_count());
    SourceEntry entry;
    ASSERT_TRUE(manager.FindSource(c.type, &entry));
    EXPECT_TRUE(entry.is_external_input);
    EXPECT_EQ(input, entry.input_proxy);
  }
}

// A camera capturer that counts what the manager asks of it.
class CountingCamera : public VideoCapturerSourceProxy {
 public:
  struct Counts {
    int inits = 0;
    int closes = 0;
    int destroyed = 0;
  };
  explicit CountingCamera(Counts* counts) : counts_(counts) {}
  ~CountingCamera() override { ++counts_->destroyed; }
  int32_t Init(const CameraCaptureConfig&) override {
    ++counts_->inits;
    return 0;
  }
  bool IsRunning() override { return false; }
  int32_t Stop() override { return 0; }
  int32_t Close() override {
    ++counts_->closes;
    return 0;
  }

 private:
  Counts* const counts_;
};

class CameraSourceManager : public KivSDKVideoSourceManager {
 public:
  CountingCamera::Counts counts;

 protected:
  SDKVideoSourceDispense* CreateLocalSource(int kind) override {
    return kind == LocalSourceType::kCamera ? new CountingCamera(&counts) : nullptr;
  }
};

TEST(VideoSourceManagerTest, CameraAndInputEntriesOfOneTypeAreRemovedTogether) {
  CameraSourceManager manager;
  kiv_test::CapturingLogSink log;
  SourceEntry entry;
  entry.device_name = "front";
  std::shared_ptr<VideoCapturerSourceProxy> camera = manager.CreateVideoCapturerSource(&entry);
  ASSERT_TRUE(camera);
  EXPECT_EQ(LocalSourceType::kCamera, entry.type);
  EXPECT_EQ(camera, manager.CreateVideoCapturerSource(&entry));
  EXPECT_EQ(1, manager.counts.inits);
  EXPECT_EQ(1u, manager.entry_count());
  EXPECT_TRUE(log.Contains("device_name=Local_Capture( Camera )"));
  EXPECT_TRUE(log.Contains("CreateVideoCapturerSource type:0,name:front,capture_proxy:"));

  std::shared_ptr<VideoDataInputProxy> input = manager.GetOrCreatDataInputProxy(0);
  ASSERT_TRUE(input);
  // The last type-0 entry is the input's: it has no camera.
  EXPECT_EQ(nullptr, manager.GetCaptureProxy(0));
  EXPECT_EQ(input, manager.GetDataInputProxy(0));
  std::shared_ptr<VideoDataInputProxy> screen_input = manager.GetOrCreatDataInputProxy(1);

  camera.reset();
  entry.capture_proxy.reset();  // the caller's copy of the entry held it too
  input.reset();
  EXPECT_EQ(0, manager.RemoveAndDeleteSource(0));
  EXPECT_EQ(1, manager.counts.closes);  // the camera only
  EXPECT_EQ(1, manager.counts.destroyed);
  EXPECT_TRUE(log.Contains("RemoveAndDeleteSource type:0,name:front,sink:"));
  EXPECT_EQ(1, log.Count("CaptureDestroy Destroy sink_count:"));
  EXPECT_EQ(1, log.Count("InputDestroy Destroy sink_count:"));
  EXPECT_EQ(1u, manager.entry_count());
  EXPECT_EQ(screen_input, manager.GetDataInputProxy(1));
}

TEST(VideoSourceManagerTest, ProductionMakesCameraAndScreenSourcesOverTheBuiltInModules) {
  KivSDKVideoSourceManager manager;
  SourceEntry camera;
  SourceEntry screen;
  screen.type = LocalSourceType::kScreen;
  std::shared_ptr<VideoCapturerSourceProxy> camera_proxy = manager.CreateVideoCapturerSource(&camera);
  ASSERT_TRUE(camera_proxy);
  EXPECT_EQ(SDKVideoSourceDispense::kCameraKind, camera_proxy->kind());
  EXPECT_TRUE(camera_proxy->IsInitialized());
  std::shared_ptr<ScreenCapturerSourceProxy> screen_proxy = manager.CreateScreenCapturerSource(&screen);
  ASSERT_TRUE(screen_proxy);
  EXPECT_EQ(SDKVideoSourceDispense::kScreenKind, screen_proxy->kind());
  EXPECT_EQ(1, screen_proxy->stream_key().is_screen);
  EXPECT_EQ(2u, manager.entry_count());
  EXPECT_EQ(screen_proxy, manager.GetScreenProxy(LocalSourceType::kScreen));
  // Removal closes the running camera and ends both sources.
  ASSERT_EQ(0, camera_proxy->Start());
  ASSERT_TRUE(screen_proxy->Start());
  kiv_test::CapturingLogSink log;
  camera_proxy.reset();
  camera.capture_proxy.reset();
  screen_proxy.reset();
  screen.screen_proxy.reset();
  EXPECT_EQ(0, manager.RemoveAndDeleteSource(LocalSourceType::kCamera));
  EXPECT_EQ(0, manager.RemoveAndDeleteSource(LocalSourceType::kScreen));
  EXPECT_EQ(0u, manager.entry_count());
  EXPECT_EQ(1, log.Count("CaptureDestroy Destroy sink_count:0"));
  EXPECT_EQ(1, log.Count("ScreenDestroy Destroy sink_count:0"));
  EXPECT_EQ(1, log.Count("~VideoCapturerSourceProxy"));
}

}  // namespace
