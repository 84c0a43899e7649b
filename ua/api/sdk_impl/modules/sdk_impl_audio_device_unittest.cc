#include "ua/api/sdk_impl/modules/sdk_impl_audio_device.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "webrtc/api/kiv_global_config.h"
#include "ua/api/sdk_impl/modules/scripted_audio_device_ctl.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {

class SdkImplAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { worker_->Start(); }
  void TearDown() override { worker_->Stop(); }

  std::unique_ptr<rtc::Thread> worker_ = rtc::Thread::Create();
  rtc::scoped_refptr<ScriptedAudioDeviceCtl> control_ =
      new rtc::RefCountedObject<ScriptedAudioDeviceCtl>(worker_.get());
  SdkImplAudioDevice device_{[this] { return control_.get(); }};
};

TEST_F(SdkImplAudioDeviceTest, VolumesAreScaledToTheDevicesMaximumAndStep) {
  struct Case {
    int32_t type, percent;
    uint16_t step;
    uint32_t maximum;
    int32_t max_result;
    const char* call;  // null: nothing set
  };
  const Case cases[] = {
      {3, 50, 1, 255, 0, "SetSpeakerVolume 127"},
      {3, 50, 4, 255, 0, "SetSpeakerVolume 124"},
      {1, 100, 1, 255, 0, "SetMicrophoneVolume 255"},
      // Clamped: a negative percent would wrap, a large one overflow.
      {3, -5, 1, 255, 0, "SetSpeakerVolume 0"},
      {3, 2000000000, 1, 0xFFFFFFFF, 0, "SetSpeakerVolume 4294967295"},
      // A failed maximum passes the percent through unscaled.
      {3, 50, 1, 255, -1, "SetSpeakerVolume 50"},
      {3, 50, 1, 0, 0, "SetSpeakerVolume 50"},
      {3, 50, 0, 255, 0, nullptr},
      {2, 50, 1, 255, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.percent));
    control_->calls.clear();
    control_->step = c.step;
    control_->max_volume = c.maximum;
    control_->max_result = c.max_result;
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(0, device_.SetAudioVolume(c.type, c.percent));
    EXPECT_EQ(c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{},
              control_->calls);
    EXPECT_EQ(c.max_result != 0 || c.maximum == 0 || c.type == 2,
              log.Contains("GetMaxVolume Fail.audio_device="));
  }
}

TEST_F(SdkImplAudioDeviceTest, VolumesReadBackInPercent) {
  EXPECT_EQ(50, device_.GetAudioVolume(3));
  EXPECT_EQ(50, device_.GetAudioVolume(1));
  control_->max_result = -1;
  EXPECT_EQ(127, device_.GetAudioVolume(3)) << "no maximum: the device volume itself";
  control_->read_result = -1;
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, device_.GetAudioVolume(3));
  EXPECT_TRUE(log.Contains("GetAudioVolume Fail. audio_device=3, ret=-1"));
}

TEST_F(SdkImplAudioDeviceTest, OnlyEnablingABackgroundModeInitialisesItsDirection) {
  EXPECT_EQ(0, device_.EnableBackGroundRecording(true));
  EXPECT_EQ(0, device_.EnableBackGroundRecording(false));
  EXPECT_EQ(0, device_.EnableBackGroundPlayout(true));
  EXPECT_EQ(0, device_.EnableBackGroundPlayout(false));
  EXPECT_EQ((std::vector<std::string>{"InitRecording", "EnableBackGroundRecording 1",
                                      "EnableBackGroundRecording 0", "InitPlayout",
                                      "EnableBackGroundPlayout 1", "EnableBackGroundPlayout 0"}),
            control_->calls);
  EXPECT_EQ(0, device_.EnableAudioPlay(false));
  EXPECT_EQ("SetPlayoutDataEnabled 0", control_->calls.back());
  EXPECT_TRUE(device_.IsAudioCaptureActive());
  EXPECT_EQ(0, device_.MuteAllRemoteAudio(true));
  EXPECT_TRUE(webrtc::KivGlobalConfig::IsAllRemoteAudioMuted());
  device_.MuteAllRemoteAudio(false);
}

TEST(SdkImplAudioDeviceWithoutControlTest, EachOperationAnswersItsRefusal) {
  SdkImplAudioDevice device([] { return static_cast<AudioDeviceCtl*>(nullptr); });
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(SDK_RESULT_NO_AUDIO_DEVICE_CTL, device.EnableAudioPlay(true));
  EXPECT_EQ(SDK_RESULT_NO_AUDIO_DEVICE_CTL, device.ResetRoutingMode());
  EXPECT_EQ(SDK_RESULT_NO_AUDIO_DEVICE_CTL, device.ResetRecording());
  EXPECT_EQ(SDK_RESULT_NO_AUDIO_DEVICE_CTL, device.ResetPlayout());
  EXPECT_EQ(-1, device.EnableBackGroundRecording(true));
  EXPECT_EQ(-1, device.EnableBackGroundPlayout(true));
  EXPECT_FALSE(device.IsBackGroundRecording());
  EXPECT_FALSE(device.IsBackGroundPlayout());
  EXPECT_FALSE(device.IsAudioCaptureActive());
  EXPECT_FALSE(device.IsAudioRenderActive());
  EXPECT_FALSE(device.Playing());
  EXPECT_FALSE(device.Recording());
  for (const char* line : {"EnableAudioPlay---mAudioDeviceCtlInterface is null",
                           "ResetRoutingMode---mAudioDeviceCtlInterface is null",
                           "EnableBackGroundRecording::mAudioDeviceCtlInterface is null.",
                           "Playing---mAudioDeviceCtlInterface is null",
                           "Recording---mAudioDeviceCtlInterface is null"}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
}

}  // namespace
