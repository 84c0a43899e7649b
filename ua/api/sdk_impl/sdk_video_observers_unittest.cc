// The SDK core's video observers over the video process container's list
// and filter controls, scripted here.

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/device_manager/device_manager.h"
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

TEST_F(SdkVideoObserversTest, RgbObserversOfACallWithoutStreamAreRefused) {
  auto* rgb = reinterpret_cast<VideoRGBObserver*>(0x30);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->RegistVideoRGBObserver("nobody", 0, rgb));
  EXPECT_EQ(-1, sdk_->UnRegistVideoRGBObserver("nobody", 0));
  EXPECT_TRUE(log.Contains("RegistVideoRGBObserver ret:-1,type:0"));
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
