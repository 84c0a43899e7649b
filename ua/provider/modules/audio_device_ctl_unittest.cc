#include "ua/provider/modules/audio_device_ctl.h"

#include <stdio.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/background_audio_engine.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/voice_engine_background_audio.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/thread.h"

namespace {

constexpr uint16_t kNone = AudioDeviceCtl::kNoPreferredIndex;

std::unique_ptr<rtc::Thread> StartedWorker() {
  std::unique_ptr<rtc::Thread> worker(new rtc::Thread(rtc::SocketServer::CreateDefault()));
  worker->SetName("WorkerThread", nullptr);
  EXPECT_TRUE(worker->Start());
  return worker;
}

// A module whose recording devices are a script: name, id and whether the
// name query fails; it records the index selected.
class ScriptedDeviceModule : public webrtc::AudioDeviceModuleImpl {
 public:
  struct Device {
    std::string name;
    std::string id;
    bool query_fails = false;
  };
  explicit ScriptedDeviceModule(std::vector<Device> devices)
      : AudioDeviceModuleImpl(1, 0), devices_(std::move(devices)) {}

  int32_t Init() override { return 0; }
  int16_t RecordingDevices() override { return static_cast<int16_t>(devices_.size()); }
  int32_t RecordingDeviceName(uint16_t index, char* name, char* guid) override {
    if (index >= devices_.size() || devices_[index].query_fails) return -1;
    snprintf(name, webrtc::AudioDeviceGeneric::kAdmMaxDeviceNameSize, "%s", devices_[index].name.c_str());
    snprintf(guid, webrtc::AudioDeviceGeneric::kAdmMaxGuidSize, "%s", devices_[index].id.c_str());
    return 0;
  }
  int32_t SetRecordingDevice(uint16_t index) override {
    selected_ = index;
    return 0;
  }
  int selected() const { return selected_; }

 private:
  const std::vector<Device> devices_;
  int selected_ = -1;
};

class AudioDeviceCtlTest : public ::testing::Test {
 protected:
  AudioDeviceCtlTest() : worker_(StartedWorker()) {}
  ~AudioDeviceCtlTest() override { ctl_ = nullptr; }

  void MakeOverRealModule() {
    ctl_ = new rtc::RefCountedObject<AudioDeviceCtl>(worker_.get());
    ASSERT_TRUE(ctl_->CreateAudioDeviceModule());
  }

  std::unique_ptr<rtc::Thread> worker_;
  rtc::scoped_refptr<AudioDeviceCtl> ctl_;
};

TEST_F(AudioDeviceCtlTest, ShowsTheVirtualDeviceAndSelectsItByNameOrId) {
  MakeOverRealModule();
  EXPECT_EQ(1, ctl_->RecordingDevices());
  EXPECT_EQ(1, ctl_->PlayoutDevices());
  std::string name = "unchanged", id = "unchanged";
  EXPECT_EQ(0, ctl_->RecordingDeviceName(0, &name, &id));
  EXPECT_EQ("nexo_device", name);
  EXPECT_EQ("nexo_device_unique_id", id);
  name = id = "unchanged";
  EXPECT_EQ(-1, ctl_->PlayoutDeviceName(1, &name, &id));
  EXPECT_EQ("unchanged", name);  // set only on success
  EXPECT_EQ("unchanged", id);

  struct Case {
    bool recording;
    bool by_id;
    uint16_t preferred;
    std::string key;
    int32_t expected;
    std::string line;  // a warning that must appear; empty: none
  };
  const Case cases[] = {
      {true, false, kNone, "nexo_device", 0, ""},
      {true, false, 3, "nexo_device", 0, ""},
      {false, false, 0, "nexo_device", 0, ""},
      {true, false, 0, "x", kRecordingDeviceNotFound,
       "the specific recording device not found, index:0, name:x"},
      {false, false, 7, "x", kPlayoutDeviceNotFound,
       "the specific playout device not found, index:7, name:x"},
      {true, false, kNone, "", 0, ""},
      {false, true, kNone, "", 0, ""},
      {true, true, 2, "nexo_device_unique_id", 0,
       "the specific recording device guid:nexo_device_unique_id current index is:0"},
      {false, true, 2, "nexo_device_unique_id", 0,
       "the specific playout device with guid:nexo_device_unique_id current index is:0"},
      {true, true, 0, "nexo_device_unique_id", 0, ""},
      {true, true, 0, "nope", kRecordingDeviceNotFound,
       "the specific recording device not found, index:0, id:nope"},
      {false, true, 0, "nope", kPlayoutDeviceNotFound,
       "the specific playout device not found, index:0, id:nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " preferred " + std::to_string(c.preferred));
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    int32_t result;
    if (c.recording)
      result = c.by_id ? ctl_->SetRecordingDeviceById(c.preferred, c.key)
                       : ctl_->SetRecordingDeviceByName(c.preferred, c.key);
    else
      result = c.by_id ? ctl_->SetPlayoutDeviceById(c.preferred, c.key)
                       : ctl_->SetPlayoutDeviceByName(c.preferred, c.key);
    EXPECT_EQ(c.expected, result);
    if (c.line.empty())
      EXPECT_EQ(0, log.Count("the specific"));
    else
      EXPECT_EQ(1, log.Count(c.line));
  }
}

TEST_F(AudioDeviceCtlTest, VolumesAndResetsAreRefusedAndThePumpsShowInPlayingAndRecording) {
  MakeOverRealModule();
  uint32_t volume = 0;
  uint16_t step = 0;
  bool available = true;
  EXPECT_EQ(-1, ctl_->SpeakerVolumeIsAvailable(&available));
  EXPECT_EQ(-1, ctl_->SetSpeakerVolume(10));
  EXPECT_EQ(-1, ctl_->SpeakerVolume(&volume));
  EXPECT_EQ(-1, ctl_->MaxSpeakerVolume(&volume));
  EXPECT_EQ(-1, ctl_->MinSpeakerVolume(&volume));
  EXPECT_EQ(-1, ctl_->SpeakerVolumeStepSize(&step));
  EXPECT_EQ(-1, ctl_->MicrophoneVolumeIsAvailable(&available));
  EXPECT_EQ(-1, ctl_->SetMicrophoneVolume(10));
  EXPECT_EQ(-1, ctl_->MicrophoneVolume(&volume));
  EXPECT_EQ(-1, ctl_->MaxMicrophoneVolume(&volume));
  EXPECT_EQ(-1, ctl_->MinMicrophoneVolume(&volume));
  EXPECT_EQ(-1, ctl_->MicrophoneVolumeStepSize(&step));
  EXPECT_EQ(-1, ctl_->ResetRecording());
  EXPECT_EQ(-1, ctl_->ResetPlayout());

  EXPECT_FALSE(ctl_->Playing());
  EXPECT_FALSE(ctl_->Recording());
  EXPECT_EQ(0, ctl_->InitPlayout());
  EXPECT_TRUE(ctl_->PlayoutIsInitialized());
  EXPECT_EQ(0, ctl_->InitRecording());
  EXPECT_TRUE(ctl_->RecordingIsInitialized());
  EXPECT_EQ(0, ctl_->StartPlayout());
  EXPECT_EQ(0, ctl_->StartRecording());
  EXPECT_TRUE(ctl_->Playing());
  EXPECT_TRUE(ctl_->Recording());
  EXPECT_EQ(0, ctl_->StopPlayout());
  EXPECT_EQ(0, ctl_->StopRecording());
  EXPECT_FALSE(ctl_->Playing());
  EXPECT_FALSE(ctl_->Recording());
}

TEST_F(AudioDeviceCtlTest, SelectionAmongDuplicateNamesFollowsThePreferredIndex) {
  rtc::scoped_refptr<ScriptedDeviceModule> module(new rtc::RefCountedObject<ScriptedDeviceModule>(
      std::vector<ScriptedDeviceModule::Device>{{"a", "id0"},
                                                {"dup", "id1"},
                                                {"dup", "id2"},
                                                {"solo", "id3"},
                                                {"solo", "id4", true}}));
  ctl_ = new rtc::RefCountedObject<AudioDeviceCtl>(
      worker_.get(), [module](int32_t, int) { return module; });
  ASSERT_TRUE(ctl_->CreateAudioDeviceModule());
  struct Case {
    bool by_id;
    uint16_t preferred;
    std::string key;
    int32_t expected;
    int selected;  // -1: nothing selected
  };
  const Case cases[] = {
      {false, 2, "dup", 0, 2},
      {false, 1, "dup", 0, 1},
      {false, 0, "dup", kRecordingDeviceNotFound, -1},
      {false, kNone, "dup", kRecordingDeviceNotFound, -1},
      // The failing query at index 4 does not count as a second "solo".
      {false, 0, "solo", 0, 3},
      {true, 1, "id3", 0, 3},
      {true, 4, "id4", kRecordingDeviceNotFound, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " preferred " + std::to_string(c.preferred));
    module->SetRecordingDevice(0xFFFF);
    const int32_t result = c.by_id ? ctl_->SetRecordingDeviceById(c.preferred, c.key)
                                   : ctl_->SetRecordingDeviceByName(c.preferred, c.key);
    EXPECT_EQ(c.expected, result);
    EXPECT_EQ(c.selected == -1 ? 0xFFFF : c.selected, module->selected());
  }
}

// A voice engine that records what it was asked.
class ScriptedEngine : public BackgroundAudioEngine {
 public:
  int CreateChannel() override {
    calls.push_back("create " + std::to_string(next_channel));
    channels[next_channel] = {};
    return next_channel++;
  }
  int DeleteChannel(int channel) override {
    calls.push_back("delete " + std::to_string(channel));
    channels.erase(channel);
    return 0;
  }
  int StartBackgroundSend(int channel, int flag) override {
    calls.push_back("send " + std::to_string(channel) + " flag " + std::to_string(flag));
    channels[channel].sending = true;
    return 0;
  }
  int StopSend(int channel) override {
    calls.push_back("stop send " + std::to_string(channel));
    channels[channel].sending = false;
    return 0;
  }
  int StartPlayout(int channel) override {
    calls.push_back("play " + std::to_string(channel));
    channels[channel].playing = true;
    return 0;
  }
  int StopPlayout(int channel) override {
    calls.push_back("stop play " + std::to_string(channel));
    channels[channel].playing = false;
    return 0;
  }
  bool Sending(int channel) override {
    return channels.count(channel) && channels[channel].sending;
  }
  bool Playing(int channel) override {
    return channels.count(channel) && channels[channel].playing;
  }
  void EnableRecordedData(bool enable) override {
    calls.push_back(std::string("recorded data ") + (enable ? "on" : "off"));
  }
  void EnablePlayoutData(bool enable) override {
    calls.push_back(std::string("playout data ") + (enable ? "on" : "off"));
  }

  struct Channel {
    bool sending = false;
    bool playing = false;
  };
  std::map<int, Channel> channels;
  std::vector<std::string> calls;
  int next_channel = 5;
};

TEST_F(AudioDeviceCtlTest, BackgroundModesShareOneChannelThatEndsWithBoth) {
  ScriptedEngine engine;
  ctl_ = new rtc::RefCountedObject<AudioDeviceCtl>(worker_.get(), nullptr, nullptr,
                                                   [&engine] { return &engine; });
  EXPECT_EQ(0, ctl_->EnableBackGroundRecording(false));  // nothing to stop
  EXPECT_EQ(0, ctl_->EnableBackGroundRecording(true));
  EXPECT_EQ(0, ctl_->EnableBackGroundPlayout(true));
  EXPECT_EQ(5, ctl_->background_channel());
  EXPECT_TRUE(ctl_->IsBackGroundRecording());
  EXPECT_TRUE(ctl_->IsBackGroundPlayout());
  EXPECT_EQ(0, ctl_->EnableBackGroundRecording(false));
  EXPECT_EQ(5, ctl_->background_channel());
  EXPECT_FALSE(ctl_->IsBackGroundRecording());
  EXPECT_TRUE(ctl_->IsBackGroundPlayout());
  EXPECT_EQ(0, ctl_->EnableBackGroundPlayout(false));
  EXPECT_EQ(-1, ctl_->background_channel());
  EXPECT_FALSE(ctl_->IsBackGroundPlayout());
  EXPECT_EQ(0, ctl_->EnableBackGroundPlayout(true));  // a new channel
  EXPECT_EQ(6, ctl_->background_channel());
  ctl_->SetRecordedDataEnabled(false);
  ctl_->SetPlayoutDataEnabled(true);
  EXPECT_EQ((std::vector<std::string>{"create 5", "send 5 flag 0", "play 5", "stop send 5",
                                      "stop play 5", "delete 5", "create 6", "play 6",
                                      "recorded data off", "playout data on"}),
            engine.calls);
  EXPECT_EQ(1u, engine.channels.size());  // the ended channel is gone from the engine
}

// The same modes over a real voice engine: its channel sends (capture only,
// flag 0) and plays, the queries ask the engine, and the ended channel is
// gone from it. Without the audio state the data switches leave a line.
TEST(VoiceEngineBackgroundAudioTest, BackgroundModesDriveARealVoiceEngineChannel) {
  TestSharedVoiceEngine access(true);
  VoiceEngineBackgroundAudio engine([&access] { return access.base(); }, nullptr);
  rtc::scoped_refptr<AudioDeviceCtl> ctl(new rtc::RefCountedObject<AudioDeviceCtl>(
      access.WorkerThread(), nullptr, nullptr, [&engine] { return &engine; }));
  ASSERT_EQ(0, ctl->EnableBackGroundRecording(true));
  const int channel = ctl->background_channel();
  ASSERT_GE(channel, 0);
  ASSERT_EQ(0, ctl->EnableBackGroundPlayout(true));
  EXPECT_EQ(channel, ctl->background_channel());
  EXPECT_TRUE(ctl->IsBackGroundRecording());
  EXPECT_TRUE(ctl->IsBackGroundPlayout());
  EXPECT_EQ(0, ctl->EnableBackGroundRecording(false));
  EXPECT_FALSE(ctl->IsBackGroundRecording());
  EXPECT_TRUE(ctl->IsBackGroundPlayout());
  EXPECT_EQ(0, ctl->EnableBackGroundPlayout(false));
  EXPECT_EQ(-1, ctl->background_channel());
  EXPECT_EQ(-1, access.WorkerThread()->Invoke<int>(
                    RTC_FROM_HERE, [&] { return access.base()->StartPlayout(channel); }))
      << "the channel was deleted";
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  ctl->SetRecordedDataEnabled(false);
  ctl->SetPlayoutDataEnabled(false);
  EXPECT_EQ(1, log.Count("SetRecordedDataEnabled, the voice engine gives no audio state"));
  EXPECT_EQ(1, log.Count("SetPlayoutDataEnabled, the voice engine gives no audio state"));

  VoiceEngineBackgroundAudio without_engine([] { return nullptr; }, nullptr);
  EXPECT_FALSE(without_engine.available());
  EXPECT_EQ(-1, without_engine.CreateChannel());
  EXPECT_FALSE(without_engine.Sending(0));
}

TEST_F(AudioDeviceCtlTest, WithoutVoiceEngineOrFactoryTheEngineOperationsRefuseWithALine) {
  ctl_ = new rtc::RefCountedObject<AudioDeviceCtl>(worker_.get());
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  EXPECT_EQ(-1, ctl_->EnableBackGroundRecording(true));
  EXPECT_EQ(-1, ctl_->EnableBackGroundPlayout(true));
  EXPECT_FALSE(ctl_->IsBackGroundRecording());
  ctl_->SetRecordedDataEnabled(false);
  EXPECT_EQ(-1, ctl_->background_channel());
  EXPECT_EQ(1, log.Count("EnableBackGroundRecording, no initialised voice engine"));
  EXPECT_EQ(1, log.Count("SetRecordedDataEnabled, no initialised voice engine"));
  EXPECT_EQ(kNoPeerConnectionFactory, ctl_->ResetRoutingMode());

  rtc::scoped_refptr<ProviderPeerConnectionFactory> factory(
      new rtc::RefCountedObject<ProviderPeerConnectionFactory>(nullptr, worker_.get(), nullptr,
                                                               nullptr));
  ctl_ = new rtc::RefCountedObject<AudioDeviceCtl>(worker_.get(), nullptr,
                                                   [factory] { return factory; });
  EXPECT_EQ(0, ctl_->ResetRoutingMode());
}

class CountingTap : public AudioDeviceDataObserver {
 public:
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnVolumeData(int, uint32_t, bool) override {}
};

TEST_F(AudioDeviceCtlTest, DataTapRegistrationAnswersZeroButRefusesNoObserver) {
  MakeOverRealModule();
  CountingTap tap;
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  EXPECT_EQ(-1, ctl_->RegistDataOberver(2, nullptr, false));
  EXPECT_EQ(1, log.Count("AudioDeviceCtl::RegistDataOberver, no observer for type 2"));
  EXPECT_EQ(0, ctl_->RegistDataOberver(2, &tap, false));
  EXPECT_EQ(0, ctl_->RegistDataOberver(99, &tap, true));  // the buffer ignores the type
  EXPECT_EQ(0, ctl_->UnRegistDataOberver(2));
  EXPECT_EQ(0, ctl_->UnRegistDataOberver(99));
}

}  // namespace
