#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_lines.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/modules/scripted_audio_device_ctl.h"
#include "ua/api/sdk_impl/modules/sdk_media_device_test_streams.h"
#include "ua/provider/modules/audio_device_ctl_access.h"
#include "ua/api/sdk_impl/sdkmediastream/fake_local_media.h"
#include "ua/api/sdk_impl/server_feature_switches.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {

using webrtc::KivGlobalConfig;

// The device test streams the factory made, and what each was asked.
struct DeviceTestLog {
  kiv_test::RecordedLines calls;
  int made = 0;
  int destroyed = 0;
  int start_result = 0;
  // Runs inside each call to the streams ("Create", "Start", "Stop",
  // "Level"), where the real ones may wait for the audio device.
  std::function<void(const std::string&)> inside;

  void Add(const std::string& call) { calls.Add(call); }
  void Inside(const std::string& call) {
    if (inside) inside(call);
  }
};
DeviceTestLog* g_device_tests = nullptr;

class ScriptedDeviceTestStreams : public MediaDeviceTestStreams {
 public:
  ~ScriptedDeviceTestStreams() override { ++g_device_tests->destroyed; }
  int StartRecordTest(int32_t playout, int32_t capture, AudioDeviceTestObserver*,
                      int32_t period) override {
    g_device_tests->Add("Start " + std::to_string(playout) + " " + std::to_string(capture) + " " +
                        std::to_string(period));
    g_device_tests->Inside("Start");
    return g_device_tests->start_result;
  }
  int StopRecordTest() override {
    g_device_tests->Add("Stop");
    g_device_tests->Inside("Stop");
    return 7;
  }
  int SetRecordTestLevel(int32_t level) override {
    g_device_tests->Add("Level " + std::to_string(level));
    g_device_tests->Inside("Level");
    return 0;
  }
  void SetPlayoutTestRepeats(int32_t) override {}
  int StartPlayoutTest(int32_t, const std::string&, AudioDeviceTestObserver*, int32_t) override {
    return 0;
  }
  int StopPlayoutTest() override { return 0; }
  int SetPlayoutTestLevel(int32_t) override { return 0; }
  int StartPlayingFileAsMicrophone(const std::string&, bool, bool, int) override { return 0; }
  int StopPlayingFileAsMicrophone() override { return 0; }
  int SetFileVolume(int) override { return 0; }
};

std::unique_ptr<MediaDeviceTestStreams> MakeScriptedStreams() {
  ++g_device_tests->made;
  g_device_tests->Inside("Create");
  return std::make_unique<ScriptedDeviceTestStreams>();
}

class AudioSettingsTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    g_device_tests = &device_tests_;
    worker_->Start();
    control_->devices = {{"first", "id-1"}, {"second", "id-2"}, {"third", "id-3"}};
    control_->recording = false;
    SetAudioDeviceCtlForTesting(control_.get());
    ASSERT_NE(nullptr, Create());
  }
  void TearDown() override {
    SdkCoreTest::TearDown();
    SetAudioDeviceCtlForTesting(nullptr);
    worker_->Stop();
    SetDeviceTestStreamsFactoryForTesting(nullptr);
    g_device_tests = nullptr;
    KivGlobalConfig::SetEarback(false);
    KivGlobalConfig::intelligent_denoise_ready_ = false;
    KivGlobalConfig::SetIntelligentDenoise(false);
    GetServerFeatureSwitches().g_enable_stereo_mode = false;
  }

  std::vector<std::string> DeviceTestCalls() { return device_tests_.calls.Lines(); }

  DeviceTestLog device_tests_;
  std::unique_ptr<rtc::Thread> worker_ = rtc::Thread::Create();
  rtc::scoped_refptr<ScriptedAudioDeviceCtl> control_ =
      new rtc::RefCountedObject<ScriptedAudioDeviceCtl>(worker_.get());
};

TEST_F(AudioSettingsTest, VolumesOutsideTheirRangeAreRefusedBeforeTheProvider) {
  struct Case {
    const char* operation;
    int (*set)(KivSDKInterfaceImpl*, int);
    int volume;
    int result;
  };
  const Case cases[] = {
      {"SetRecordingVolume", [](KivSDKInterfaceImpl* sdk, int v) { return sdk->SetRecordingVolume(v); }, 400, 0},
      {"SetRecordingVolume", [](KivSDKInterfaceImpl* sdk, int v) { return sdk->SetRecordingVolume(v); }, 0, 0},
      {"SetRecordingVolume", [](KivSDKInterfaceImpl* sdk, int v) { return sdk->SetRecordingVolume(v); }, 401, -1},
      {"SetRecordingVolume", [](KivSDKInterfaceImpl* sdk, int v) { return sdk->SetRecordingVolume(v); }, -1, -1},
      {"SetPlayoutVolume", [](KivSDKInterfaceImpl* sdk, int v) { return sdk->SetPlayoutVolume(v); }, 0, 0},
      {"SetPlayoutVolume", [](KivSDKInterfaceImpl* sdk, int v) { return sdk->SetPlayoutVolume(v); }, 400, 0},
      {"SetPlayoutVolume", [](KivSDKInterfaceImpl* sdk, int v) { return sdk->SetPlayoutVolume(v); }, 401, -1},
      {"SetPlayoutVolume", [](KivSDKInterfaceImpl* sdk, int v) { return sdk->SetPlayoutVolume(v); }, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.volume));
    kiv_test::CapturingLogSink log;
    const std::vector<std::string> before = script_.ArgsOf(c.operation);
    EXPECT_EQ(c.result, c.set(sdk_, c.volume));
    std::vector<std::string> expected = before;
    if (c.result == 0) expected.push_back(std::to_string(c.volume));
    EXPECT_EQ(expected, script_.ArgsOf(c.operation));
    EXPECT_EQ(c.result != 0, log.Contains(std::string("failed to ") + c.operation +
                                          ", the volume should be keep in [0,400]."));
  }
}

TEST_F(AudioSettingsTest, PitchReachesTheProviderClampedAndIsLoggedAsGiven) {
  struct Case {
    double pitch;
    const char* reaches;
  };
  const Case cases[] = {
      {0.1, "0.5"},  {3.0, "2"},  {1.25, "1.25"}, {0.5, "0.5"}, {2.0, "2"},
      {-std::numeric_limits<double>::infinity(), "0.5"},
      {std::numeric_limits<double>::quiet_NaN(), "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    kiv_test::CapturingLogSink log;
    const size_t before = script_.ArgsOf("SetPitchValue").size();
    EXPECT_EQ(0, sdk_->SetPitchValue(c.pitch));
    const std::vector<std::string> args = script_.ArgsOf("SetPitchValue");
    ASSERT_EQ(before + 1, args.size());
    EXPECT_EQ(c.reaches, args.back());
    std::ostringstream given;
    given << "SetPitchValue : " << c.pitch;
    EXPECT_TRUE(log.Contains(given.str()));
  }
}

TEST_F(AudioSettingsTest, AudioProfileKeepsTheEngineModeOnlyInStereoMode) {
  GetServerFeatureSwitches().g_enable_stereo_mode = false;
  sdk_->SetAudioProfile(16, 512);
  GetServerFeatureSwitches().g_enable_stereo_mode = true;
  sdk_->SetAudioProfile(16, 512);
  EXPECT_EQ((std::vector<std::string>{"1 512", "16 512"}), script_.ArgsOf("SetAudioProfile"));
}

TEST_F(AudioSettingsTest, EffectsAndSpeakerphoneReachTheProviderUnchanged) {
  EXPECT_EQ(0, sdk_->SetAudioEffectReverbMode(2));
  EXPECT_EQ(0, sdk_->SetAudioEffectVoiceChangerMode(4));
  EXPECT_EQ(0, sdk_->SetAudioEffectReverbParamType(3, 0.25f));
  EXPECT_EQ(0, sdk_->SetSpeakerphoneStatus(true));
  EXPECT_EQ(std::vector<std::string>{"2"}, script_.ArgsOf("SetAudioEffectReverbMode"));
  EXPECT_EQ(std::vector<std::string>{"4"}, script_.ArgsOf("SetAudioEffectVoiceChangerMode"));
  EXPECT_EQ(std::vector<std::string>{"3 0.25"}, script_.ArgsOf("SetAudioEffectReverbParamType"));
  EXPECT_EQ(std::vector<std::string>{"1"}, script_.ArgsOf("SetSpeakerStatus"));
}

TEST_F(AudioSettingsTest, SsrcQueriesAnswerWhatTheProviderRecorded) {
  EXPECT_EQ(0, sdk_->GetLastRemoteAudioSsrc());
  script_.last_remote_audio_ssrc = 0xF0000001u;
  script_.remote_call_ids[77] = "remote-77";
  // The SSRC keeps its 32 bits through the signed result.
  EXPECT_EQ(static_cast<int32_t>(0xF0000001u), sdk_->GetLastRemoteAudioSsrc());
  EXPECT_EQ("remote-77", sdk_->GetTextBySsrc(77));
  EXPECT_EQ("", sdk_->GetTextBySsrc(78));
}

TEST_F(AudioSettingsTest, WithoutProviderQueriesAnswerEmptyAndSettingsFail) {
  KivSDKInterfaceImpl::Destroy(sdk_);
  SetSdkMediaProviderFactory(nullptr);
  ASSERT_NE(nullptr, Create());
  EXPECT_EQ(0, sdk_->SetSpeakerphoneStatus(true));
  EXPECT_EQ(0, sdk_->GetLastRemoteAudioSsrc());
  EXPECT_EQ("", sdk_->GetTextBySsrc(77));
  // Nothing can apply a setting: no success is claimed.
  EXPECT_EQ(-1, sdk_->SetRecordingVolume(100));
  EXPECT_EQ(-1, sdk_->SetPitchValue(1.0));
  EXPECT_EQ(-1, sdk_->SetAudioEffectReverbMode(1));
}

TEST_F(AudioSettingsTest, DtxAndDenoiseSetTheirFlagsDenoiseOnlyWhenReady) {
  EXPECT_EQ(0, sdk_->EnableaAudioDTX(true));
  EXPECT_TRUE(KivGlobalConfig::IsAudioDtxEnabled());
  EXPECT_EQ(0, sdk_->EnableaAudioDTX(false));
  EXPECT_FALSE(KivGlobalConfig::IsAudioDtxEnabled());

  kiv_test::CapturingLogSink log;
  EXPECT_EQ(1, sdk_->EnableIntelligentDenoise(true));
  EXPECT_FALSE(KivGlobalConfig::GetIntelligentDenoise());
  EXPECT_TRUE(log.Contains("EnableIntelligentDenoise invalid because engine is not ready yet!"));
  KivGlobalConfig::intelligent_denoise_ready_ = true;
  EXPECT_EQ(0, sdk_->EnableIntelligentDenoise(true));
  EXPECT_TRUE(KivGlobalConfig::GetIntelligentDenoise());
}

TEST_F(AudioSettingsTest, EarBackWithoutDeviceTestFailsAndItsVolumeIsRefused) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->EnableEarBack(true));
  EXPECT_TRUE(log.Contains("EnableEarBack error !, mDeviceTestImpl is null!"));
  EXPECT_FALSE(KivGlobalConfig::GetEarback());
  EXPECT_EQ(nullptr, sdk_->CreateMediaDeviceTestInterface(nullptr));
  EXPECT_EQ(-1, sdk_->SetEarBackVolume(50));
  EXPECT_TRUE(log.Contains("SetEarBackVolume failed! Earback is not enabled!"));
}

TEST_F(AudioSettingsTest, EarBackMonitorsTheSecondCaptureDeviceAndTakesItsVolume) {
  SetDeviceTestStreamsFactoryForTesting(&MakeScriptedStreams);
  device_tests_.start_result = 5;
  kiv_test::CapturingLogSink log;

  EXPECT_EQ(-1, sdk_->SetEarBackVolume(50));  // not enabled yet
  EXPECT_EQ(5, sdk_->EnableEarBack(true));    // the device test's own result
  EXPECT_TRUE(KivGlobalConfig::GetEarback());
  EXPECT_EQ(1, device_tests_.made);
  EXPECT_EQ(0, sdk_->SetEarBackVolume(50));
  EXPECT_EQ(-1, sdk_->SetEarBackVolume(101));
  EXPECT_EQ(-1, sdk_->SetEarBackVolume(-1));
  EXPECT_TRUE(log.Contains("SetEarBackVolume failed, volume:101"));
  EXPECT_EQ(7, sdk_->EnableEarBack(false));
  EXPECT_FALSE(KivGlobalConfig::GetEarback());
  EXPECT_EQ(-1, sdk_->SetEarBackVolume(50));
  // The second device at its listed index; the stop restores the device
  // current before the test (none selected yet: the first listed).
  EXPECT_EQ((std::vector<std::string>{"Start 0 1 5000", "Level 50", "Stop"}), DeviceTestCalls());
  EXPECT_EQ("SetRecordingDeviceByName 0 first", control_->calls.back());
}

TEST_F(AudioSettingsTest, EarBackOnShortDeviceListsNeverReadsPastTheEnd) {
  SetDeviceTestStreamsFactoryForTesting(&MakeScriptedStreams);
  control_->devices = {{"virtual", "id-0"}};
  EXPECT_EQ(0, sdk_->EnableEarBack(true));
  control_->devices.clear();
  EXPECT_EQ(0, sdk_->EnableEarBack(true));
  // No device listed: the default one, not found in the cache.
  EXPECT_EQ((std::vector<std::string>{"Start 0 0 5000", "Start 0 65535 5000"}), DeviceTestCalls());
}

TEST_F(AudioSettingsTest, DeviceTestIsMadeOnceUntilDestroyed) {
  SetDeviceTestStreamsFactoryForTesting(&MakeScriptedStreams);
  MediaDeviceTestImpl* first = sdk_->CreateMediaDeviceTestInterface(nullptr);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, sdk_->CreateMediaDeviceTestInterface(nullptr));
  EXPECT_EQ(1, device_tests_.made);
  kiv_test::CapturingLogSink log;
  sdk_->DestroyMediaTest();
  EXPECT_EQ(1, device_tests_.destroyed);
  EXPECT_TRUE(log.Contains("DestroyMediaTest "));
  sdk_->DestroyMediaTest();  // nothing left: a second call changes nothing
  EXPECT_EQ(1, device_tests_.destroyed);
  MediaDeviceTestImpl* second = sdk_->CreateMediaDeviceTestInterface(nullptr);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2, device_tests_.made);
  // Its own release is the SDK core's DestroyMediaTest.
  second->Release();
  EXPECT_EQ(2, device_tests_.destroyed);
}

// Making and using the device test may wait for the audio device, so no lock
// is held meanwhile: another thread's DestroyMediaTest answers at once, and
// the call in progress keeps using the test it started with.
TEST_F(AudioSettingsTest, DeviceTestCallsHoldNoLockAgainstADestroyOnAnotherThread) {
  SetDeviceTestStreamsFactoryForTesting(&MakeScriptedStreams);
  struct Case {
    const char* waits_in;
    bool made_before;
    std::function<int(KivSDKInterfaceImpl*)> call;
    int result;
  };
  const Case cases[] = {
      {"Create", false,
       [](KivSDKInterfaceImpl* sdk) { return sdk->CreateMediaDeviceTestInterface(nullptr) ? 0 : -1; },
       0},
      {"Start", false, [](KivSDKInterfaceImpl* sdk) { return sdk->EnableEarBack(true); }, 0},
      {"Level", true, [](KivSDKInterfaceImpl* sdk) { return sdk->SetEarBackVolume(30); }, 0},
      {"Stop", true, [](KivSDKInterfaceImpl* sdk) { return sdk->EnableEarBack(false); }, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waits_in);
    sdk_->DestroyMediaTest();
    KivGlobalConfig::SetEarback(true);
    if (c.made_before) ASSERT_NE(nullptr, sdk_->CreateMediaDeviceTestInterface(nullptr));
    const int destroyed_before = device_tests_.destroyed;
    int destroyed_inside = -1;
    fake_local_media::ReleaseWatch destroy;
    destroy.callback = [this] { sdk_->DestroyMediaTest(); };
    device_tests_.inside = [&](const std::string& call) {
      if (call != c.waits_in) return;
      destroy.Run();
      destroyed_inside = device_tests_.destroyed;
    };
    EXPECT_EQ(c.result, c.call(sdk_));
    device_tests_.inside = nullptr;
    ASSERT_TRUE(destroy.thread.joinable());
    destroy.thread.join();
    EXPECT_TRUE(destroy.answered);
    // A test in use when destroyed goes once its call is over, never during
    // it; one still being made is not there yet to destroy.
    EXPECT_EQ(destroyed_before, destroyed_inside);
    const bool existed = std::string(c.waits_in) != "Create";
    EXPECT_EQ(destroyed_before + (existed ? 1 : 0), device_tests_.destroyed);
  }
}

}  // namespace
