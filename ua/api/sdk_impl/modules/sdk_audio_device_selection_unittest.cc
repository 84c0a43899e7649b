#include "ua/api/sdk_impl/modules/sdk_audio_device_selection.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/modules/scripted_audio_device_ctl.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {

class AudioDeviceSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    worker_->Start();
    control_->devices = {{"mic", "mic-id"}, {"", ""}, {"usb", "usb-id"}, {"usb", "usb-2"}};
    control_->recording = false;
  }
  void TearDown() override { worker_->Stop(); }

  std::unique_ptr<rtc::Thread> worker_ = rtc::Thread::Create();
  rtc::scoped_refptr<ScriptedAudioDeviceCtl> control_ =
      new rtc::RefCountedObject<ScriptedAudioDeviceCtl>(worker_.get());
  bool publishing_ = false;
  SdkAudioDeviceSelection capture_{SdkAudioDeviceSelection::kCapture,
                                   [this] { return control_.get(); },
                                   [this] { return publishing_; }};
};

TEST_F(AudioDeviceSelectionTest, AListingSkipsFailingIndexesAndLogsEachEntry) {
  kiv_test::CapturingLogSink log;
  const std::vector<AudioDeviceEntry> listed = capture_.Enumerate();
  ASSERT_EQ(3u, listed.size());
  EXPECT_EQ("usb-2", listed[2].id);
  EXPECT_TRUE(log.Contains("EnumerateAudioCaptureDevices---i=2,name=usb, id=usb-id"));
  EXPECT_FALSE(log.Contains("EnumerateAudioCaptureDevices---i=1,"));
}

TEST_F(AudioDeviceSelectionTest, SelectionsRestartOnlyWhatRanWasForcedOrIsNeeded) {
  struct Case {
    const char* name;
    bool list_first, recording, force, publishing;
    std::vector<std::string> calls;
    std::string current;
  };
  const Case cases[] = {
      {"usb", false, false, false, false,
       {"StopRecording", "SetRecordingDeviceByName 65535 usb"}, ""},
      {"usb", true, false, false, false, {"StopRecording", "SetRecordingDeviceByName 2 usb"}, "usb"},
      {"usb", true, false, true, false,
       {"StopRecording", "SetRecordingDeviceByName 2 usb", "InitRecording", "StartRecording"}, "usb"},
      {"mic", true, false, false, true,
       {"StopRecording", "SetRecordingDeviceByName 0 mic", "InitRecording", "StartRecording"}, "mic"},
      {"mic", true, true, false, false,
       {"StopRecording", "SetRecordingDeviceByName 0 mic", "InitRecording", "StartRecording"}, "mic"},
      {"", false, false, false, false, {"StopRecording", "SetRecordingDeviceByName 65535 "},
       "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.list_first) + std::to_string(c.force));
    SdkAudioDeviceSelection capture(SdkAudioDeviceSelection::kCapture,
                                    [this] { return control_.get(); },
                                    [&] { return c.publishing; });
    if (c.list_first) capture.Enumerate();
    control_->recording = c.recording;
    control_->calls.clear();
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(0, capture.SetByName(c.name, c.force));
    EXPECT_EQ(c.calls, control_->calls);
    EXPECT_EQ(!c.list_first, log.Contains("SetAudioCaptureDeviceByName--Set Default Audio "
                                          "Recording Device, name:" + std::string(c.name) +
                                          ", index:65535"));
    control_->recording = false;
    if (!c.current.empty() && c.current != "default") EXPECT_EQ(c.current, capture.CurrentName());
  }
}

TEST_F(AudioDeviceSelectionTest, EachFailingStepAnswersItsCodeAndKeepsTheCurrentDevice) {
  capture_.Enumerate();
  ASSERT_EQ(0, capture_.SetByName("mic", true));
  control_->recording = true;  // restarted on the new device
  struct Case {
    const char* step;
    int32_t code;
    const char* line;
  };
  const Case cases[] = {
      {"StopRecording", SDK_RESULT_AUDIO_DEVICE_STOP_FAILED, "--StopRecording Fail"},
      {"SetRecordingDeviceById", SDK_RESULT_AUDIO_DEVICE_SELECT_FAILED, "--SetRecordingDevice Fail"},
      {"InitRecording", SDK_RESULT_AUDIO_DEVICE_INIT_FAILED, "--InitRecording Fail"},
      {"StartRecording", SDK_RESULT_AUDIO_DEVICE_START_FAILED, "--StartRecording Fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    control_->failing = c.step;
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.code, capture_.SetById("usb-2"));
    EXPECT_TRUE(log.Contains(std::string("SetAudioCaptureDeviceById") + c.line));
    EXPECT_EQ("mic-id", capture_.CurrentId());
  }
  control_->failing.clear();
  EXPECT_EQ(0, capture_.SetById("usb-2"));
  EXPECT_EQ("usb-2", capture_.CurrentId());
  EXPECT_EQ("SetRecordingDeviceById 3 usb-2", control_->calls[control_->calls.size() - 3]);
}

TEST_F(AudioDeviceSelectionTest, APlayoutDeviceThatVanishedGivesWayToTheFirstListed) {
  SdkAudioDeviceSelection playout(SdkAudioDeviceSelection::kPlayout,
                                  [this] { return control_.get(); }, [] { return true; });
  playout.Enumerate();
  ASSERT_EQ(0, playout.SetByName("usb", false));
  EXPECT_EQ("StartPlayout", control_->calls.back()) << "a subscription needs playout";
  EXPECT_EQ("usb", playout.CurrentName());
  control_->devices = {{"speaker", "spk-id"}};
  EXPECT_EQ("speaker", playout.CurrentName());
  control_->devices.clear();
  EXPECT_EQ("", playout.CurrentName());
}

// The index is the one in the listing the application was given (a failing
// index is not listed, so the fourth device is the third listed).
TEST_F(AudioDeviceSelectionTest, TheCurrentIndexIsTheOneInTheListing) {
  capture_.Enumerate();
  EXPECT_EQ(0, capture_.CurrentIndex()) << "nothing selected: the first listed";
  ASSERT_EQ(0, capture_.SetById("usb-2"));
  EXPECT_EQ(2, capture_.CurrentIndex());
  ASSERT_EQ(0, capture_.SetByName("usb", false));
  EXPECT_EQ(1, capture_.CurrentIndex());
  control_->devices = {{"speaker", "spk-id"}};
  EXPECT_EQ(0, capture_.CurrentIndex()) << "the current device vanished";
  control_->devices.clear();
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, capture_.CurrentIndex());
  EXPECT_TRUE(log.Contains("GetCurrentAudioCaptureIndex: no device is listed"));
}

}  // namespace
