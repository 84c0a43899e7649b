#include "webrtc/modules/audio_device/audio_device_impl.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/live_threads.h"
#include "test/support/pump_until.h"
#include "webrtc/modules/audio_device/recording_data_observer.h"
#include "webrtc/modules/audio_device/scripted_audio_transport.h"
#include "webrtc/rtc_base/status_store.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// The position of the first line holding both texts, or -1.
int LineIndex(const std::vector<std::string>& lines, const std::string& first,
              const std::string& second) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(first) != std::string::npos && lines[i].find(second) != std::string::npos) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

class AudioDeviceModuleTest : public ::testing::Test {
 protected:
  AudioDeviceModuleTest() : module_(AudioDeviceModuleImpl::Create(3, 0)) {
    module_->RegisterAudioCallback(&transport_);
  }
  ~AudioDeviceModuleTest() override {
    module_->StopPlayout();
    module_->StopRecording();
  }

  ScriptedAudioTransport transport_;
  rtc::scoped_refptr<AudioDeviceModuleImpl> module_;
};

TEST_F(AudioDeviceModuleTest, OperationsBeforeInitAreRefusedWithoutTouchingTheDevice) {
  EXPECT_EQ(-1, module_->StartPlayout());
  EXPECT_EQ(-1, module_->StartRecording());
  EXPECT_EQ(-1, module_->InitPlayout());
  EXPECT_FALSE(module_->Playing());
  EXPECT_FALSE(module_->Initialized());
  EXPECT_EQ(0, kiv_test::LiveThreadsNamed("webrtc_nexo_aud"));
  // These work without Init.
  RecordingDataObserver::Log log;
  RecordingDataObserver tap("raw", &log);
  EXPECT_EQ(0, module_->RegistDataOberver(RAW_DATA_OBSERVER, &tap, false));
  EXPECT_EQ(0, module_->UnRegistDataOberver(RAW_DATA_OBSERVER));
  int layer = 0;
  EXPECT_EQ(-1, module_->ActiveAudioLayer(&layer));
  EXPECT_EQ(-1, module_->ResetRecording());
  ASSERT_EQ(0, module_->Init());
  EXPECT_TRUE(module_->Initialized());
  EXPECT_EQ(0, module_->Init());
}

TEST_F(AudioDeviceModuleTest, DeviceNamesAndLastError) {
  ASSERT_EQ(0, module_->Init());
  char name[128];
  char guid[128];
  EXPECT_EQ(0, module_->PlayoutDeviceName(0, name, guid));
  EXPECT_STREQ("nexo_device", name);
  EXPECT_STREQ("nexo_device_unique_id", guid);
  EXPECT_EQ(-1, module_->RecordingDeviceName(1, name, guid));
  EXPECT_EQ(0, module_->LastError());
  EXPECT_EQ(-1, module_->PlayoutDeviceName(0, nullptr, guid));
  EXPECT_EQ(1, module_->LastError());
  EXPECT_EQ(1, module_->PlayoutDevices());
  EXPECT_EQ(1, module_->RecordingDevices());
}

TEST_F(AudioDeviceModuleTest, SetPlayoutBufferRangeTable) {
  ASSERT_EQ(0, module_->Init());
  struct Case {
    AudioDeviceModuleImpl::BufferType type;
    uint16_t size_ms;
    int32_t expected;
  } cases[] = {
      {AudioDeviceGeneric::kFixedBufferSize, 9, -1},
      {AudioDeviceGeneric::kFixedBufferSize, 10, 0},
      {AudioDeviceGeneric::kFixedBufferSize, 250, 0},
      {AudioDeviceGeneric::kFixedBufferSize, 251, -1},
      {AudioDeviceGeneric::kAdaptiveBufferSize, 9, 0},
      {AudioDeviceGeneric::kAdaptiveBufferSize, 1000, 0},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink sink(rtc::LS_INFO);
    EXPECT_EQ(c.expected, module_->SetPlayoutBuffer(c.type, c.size_ms)) << c.size_ms;
    EXPECT_EQ(c.expected == -1, sink.Contains("size parameter is out of range")) << c.size_ms;
  }
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  module_->SetPlayoutBuffer(AudioDeviceGeneric::kFixedBufferSize, 9);
  EXPECT_TRUE(sink.Contains("SetPlayoutBuffer(fixed buffer, 9ms)"));
  ASSERT_EQ(0, module_->InitPlayout());
  EXPECT_EQ(-1, module_->SetPlayoutBuffer(AudioDeviceGeneric::kAdaptiveBufferSize, 20));
  EXPECT_TRUE(
      sink.Contains("unable to modify the playout buffer while playing side is initialized"));
}

TEST_F(AudioDeviceModuleTest, StereoIsRefusedOnceTheDirectionIsInitialised) {
  ASSERT_EQ(0, module_->Init());
  EXPECT_EQ(0, module_->SetStereoRecording(true));
  EXPECT_EQ(0, module_->SetStereoPlayout(true));
  ASSERT_EQ(0, module_->InitRecording());
  ASSERT_EQ(0, module_->InitPlayout());
  EXPECT_EQ(-1, module_->SetStereoRecording(true));
  EXPECT_EQ(-1, module_->SetStereoPlayout(false));
  uint32_t rate = 0;
  EXPECT_EQ(0, module_->RecordingSampleRate(&rate));
  EXPECT_EQ(48000u, rate);
  EXPECT_EQ(0, module_->PlayoutSampleRate(&rate));
  EXPECT_EQ(16000u, rate);
  EXPECT_EQ(-1, module_->SetRecordingSampleRate(16000));
}

TEST_F(AudioDeviceModuleTest, StartsBufferThenDeviceAndStopsDeviceThenBuffer) {
  metrics::Enable();
  metrics::Reset();
  ASSERT_EQ(0, module_->Init());
  ASSERT_EQ(0, module_->InitPlayout());
  ASSERT_EQ(0, module_->InitRecording());
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  ASSERT_EQ(0, module_->StartPlayout());
  ASSERT_EQ(0, module_->StartRecording());
  EXPECT_EQ("true", StatusStore::Instance()->GetString(true, StatusStore::kMicOpen, ""));
  EXPECT_EQ(0, module_->StartRecording());  // running: no second pump
  ASSERT_TRUE(kiv_test::PumpUntil([this] { return transport_.recorded_blocks > 0; }));
  EXPECT_EQ(1, kiv_test::LiveThreadsNamed("webrtc_audio_mo"));
  ASSERT_EQ(0, module_->StopPlayout());
  ASSERT_EQ(0, module_->StopRecording());
  EXPECT_EQ("false", StatusStore::Instance()->GetString(true, StatusStore::kMicOpen, ""));

  const std::vector<std::string> lines = sink.lines();
  const struct {
    const char* earlier_file;
    const char* earlier;
    const char* later_file;
    const char* later;
  } orders[] = {
      {"audio_device_buffer.cc", "StartPlayout", "audio_device_nexo.cc", "Started nexo playout! "},
      {"audio_device_buffer.cc", "StartRecording", "audio_device_nexo.cc", "Started nexo recording!"},
      {"audio_device_nexo.cc", "Stopped nexo playout! ", "audio_device_buffer.cc", "StopPlayout"},
      {"audio_device_nexo.cc", "Stopped nexo recording!", "audio_device_buffer.cc",
       "StopRecording"},
  };
  for (const auto& order : orders) {
    const int earlier = LineIndex(lines, order.earlier_file, order.earlier);
    const int later = LineIndex(lines, order.later_file, order.later);
    EXPECT_NE(-1, earlier) << order.earlier;
    EXPECT_LT(earlier, later) << order.earlier << " before " << order.later;
  }
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.StartPlayoutSuccess", 1));
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.StopRecordingSuccess", 1));
}

TEST_F(AudioDeviceModuleTest, ResetAudioDeviceIsRefusedWithALine) {
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  EXPECT_EQ(-1, module_->ResetAudioDevice());
  EXPECT_TRUE(sink.Contains("Should never be called"));
}

TEST_F(AudioDeviceModuleTest, ResetsAnswerMinusOneForTheVirtualDevice) {
  ASSERT_EQ(0, module_->Init());
  ASSERT_EQ(0, module_->InitPlayout());
  ASSERT_EQ(0, module_->StartPlayout());
  EXPECT_EQ(-1, module_->ResetPlayout());
  EXPECT_EQ(-1, module_->ResetRecording());
}

}  // namespace
}  // namespace webrtc
