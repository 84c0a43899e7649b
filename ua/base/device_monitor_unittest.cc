#include "ua/base/device_monitor.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

VideoDeviceEvent EventOfType(int32_t type) {
  VideoDeviceEvent event;
  event.type = type;
  return event;
}

constexpr char kTag[] = "PAAS_KIVSDK_DeviceMonitor: ";

class RecordingSink : public VideoDeviceEventSink {
 public:
  void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) override {
    types.push_back(event.type);
  }
  std::vector<int32_t> types;
};

class DeviceMonitorTest : public ::testing::Test {
 protected:
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      monitor_->OnFrame();
  }
  int FirstFrameLines() const { return log_.Count("First Frame Receive."); }

  rtc::ScopedFakeClock clock_{1000 * rtc::kNumNanosecsPerSec};  // Time32 = 1000000.
  kiv_test::CapturingLogSink log_{rtc::LS_INFO};
  RecordingSink sink_;
  int first_frame_calls_ = 0;
  std::unique_ptr<DeviceMonitor> monitor_ = std::make_unique<DeviceMonitor>(
      "cam", "L1", 1234, &sink_, [this] { ++first_frame_calls_; });
};

TEST_F(DeviceMonitorTest, ReportsFirstFrameThenFrameRateEveryNineHundredFrames) {
  EXPECT_EQ(1, log_.CountExact(std::string(kTag) + "device_name=cam,local_call_id=L1,device_ssrc=1234"));
  monitor_->SetRemoteCallID("R1");
  monitor_->SetFrameSize(640, 480);

  Frames(1);
  EXPECT_EQ(1, first_frame_calls_);
  EXPECT_EQ(1, log_.CountExact(std::string(kTag) +
                               "First Frame Receive. device_name=cam,device_ssrc=1234,"
                               "local_call_id=L1,remote_call_id=R1,frame_width=640,frame_height=480"));
  log_.Clear();
  Frames(898);
  EXPECT_TRUE(log_.lines().empty());

  clock_.AdvanceTimeMillis(30000);
  Frames(1);
  EXPECT_EQ(1, first_frame_calls_);
  EXPECT_EQ(1, log_.CountExact(std::string(kTag) +
                               "{ device_name: cam, local_call_id: L1, remote_call_id: R1, "
                               "device_ssrc: 1234, fps: 30.000000, duration: 30000, frame_num: 900, "
                               "frame_width: 640, frame_height: 480, start_time: 1000000, "
                               "end_time: 1030000. } "));

  // 100 frames of the next interval in 5 s: the last report covers them.
  Frames(100);
  clock_.AdvanceTimeMillis(5000);
  monitor_.reset();
  EXPECT_EQ(1, log_.CountExact(std::string(kTag) +
                               "End{ device_name: cam, local_call_id: L1, remote_call_id: R1, "
                               "device_ssrc: 1234, fps: 20.000000, duration: 5000, frame_num: 1000, "
                               "frame_width: 640, frame_height: 480, start_time: 1030000, "
                               "end_time: 1035000. } "));
}

TEST_F(DeviceMonitorTest, FirstFrameResetEventMakesTheNextFrameAFirstFrameAgain) {
  Frames(3);
  monitor_->OnEvent(EventOfType(DeviceMonitor::kFirstFrameResetEvent));
  Frames(1);
  EXPECT_EQ(2, first_frame_calls_);
  EXPECT_EQ(2, FirstFrameLines());
  EXPECT_TRUE(sink_.types.empty());  // The reset is not passed on.
}

TEST_F(DeviceMonitorTest, PassesOtherEventsToTheSink) {
  monitor_->OnEvent(EventOfType(3));
  monitor_->OnEvent(EventOfType(19));
  EXPECT_EQ(sink_.types, (std::vector<int32_t>{3, 19}));
}

TEST_F(DeviceMonitorTest, NameOnlyMonitorWithoutSinkDropsEventsAndReportsDefaults) {
  DeviceMonitor bare("screen", nullptr);
  EXPECT_EQ(1, log_.CountExact(std::string(kTag) + "device_name=screen,local_call_id=,device_ssrc=0"));
  bare.OnEvent(EventOfType(3));  // No sink: dropped without harm.
  bare.OnFrame();                     // No callback: only the line.
  EXPECT_EQ(1, log_.Count("First Frame Receive. device_name=screen,device_ssrc=0,local_call_id=,"));

  bare.SetSsrc(77);
  bare.SetLocalCallID("L2");
  EXPECT_EQ(1, log_.CountExact(std::string(kTag) + "SetSsrc=77"));
  EXPECT_EQ(1, log_.CountExact(std::string(kTag) + "SetLocalCallID=L2"));
}

}  // namespace
