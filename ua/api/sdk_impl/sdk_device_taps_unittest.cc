// The SDK core's audio taps over the real provider and its virtual audio
// device: where they are registered, and what the device feeds them.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/poll_until.h"
#include "test/support/sox_tools.h"
#include "test/support/video_tools.h"
#include "test/support/wav_file.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/media_provider_adapter.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/api/sdk_impl/sdk_over_real_provider.h"
#include "ua/api/sdk_impl/sdk_report_test_support.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/audio_device_ctl_access.h"
#include "ua/provider/modules/audio_device_monitor.h"
#include "ua/provider/modules/collected_stats_report.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/audio/utility/remix_and_scale.h"
#include "webrtc/modules/audio_device/scripted_audio_transport.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_codec.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/include/voe_network.h"

namespace {

using sdk_test::BlockRecorder;
using sdk_test::PlayingChannel;
using sdk_test::SdkOverRealProviderTest;

TEST(SdkDeviceTapsTest, TheSdkCoreTapsTheDeviceBufferAndLetsGoAtDestruction) {
  kiv_test::ScopedTempDir root;
  KivSDKInterfaceImpl::SetLogRootPath(root.path());
  SetSdkMediaProviderFactory(&CreateMediaProviderAdapter);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  sdk_test::RecordingListener listener;
  KivSDKInterfaceImpl* sdk = KivSDKInterfaceImpl::Create(&listener, "{}", nullptr, nullptr);
  ASSERT_NE(nullptr, sdk);

  // Raw, publish and volume taps on the device buffer, in that order.
  std::vector<std::string> registered;
  for (const std::string& line : log.lines()) {
    const std::string text = kiv_test::CapturingLogSink::TextOf(line);
    if (text.rfind("RegistDataOberver audio_", 0) == 0)
      registered.push_back(text.substr(0, text.find(':')));
  }
  EXPECT_EQ((std::vector<std::string>{"RegistDataOberver audio_rawdata_observer_",
                                      "RegistDataOberver audio_pub_observer_",
                                      "RegistDataOberver audio_volume_observer_"}),
            registered);
  // The playout taps sit on the media engine's voice engine mixer.
  EXPECT_EQ(0, log.Count("RegistSubAudioDataObserver 1: no initialised voice engine"));
  EXPECT_EQ(0, log.Count("RegistSubAudioDataObserver 3: no initialised voice engine"));
  EXPECT_EQ(0, log.Count("RegistSubAudioDataObserver 1: no observer"));

  // The device's capture pump feeds the raw tap its silence in the format
  // the tap was asked for.
  BlockRecorder recorder;
  AudioDataConfig config;
  config.sample_rate = 16000;
  config.channels = 1;
  ASSERT_EQ(0, sdk->SetAudioConfig(RAW_DATA_OBSERVER, config));
  ASSERT_EQ(0, sdk->RegistAudioObserver(RAW_DATA_OBSERVER, &recorder));
  AudioDeviceCtl* device = GetAudioDeviceCtl();
  ASSERT_NE(nullptr, device);
  // The voice engine's transport, which the buffer needs before it serves
  // any capture tap.
  webrtc::ScriptedAudioTransport transport;
  ASSERT_EQ(0, device->CreateAudioDeviceModule()->RegisterAudioCallback(&transport));
  ASSERT_EQ(0, device->InitRecording());
  ASSERT_EQ(0, device->StartRecording());
  const std::vector<BlockRecorder::Block> blocks = recorder.WaitFor(5);
  EXPECT_EQ(0, device->StopRecording());
  ASSERT_GE(blocks.size(), 5u);
  for (const BlockRecorder::Block& block : blocks) {
    EXPECT_EQ(RAW_DATA_OBSERVER, block.type);
    EXPECT_EQ(16000, block.sample_rate);
    EXPECT_EQ(1, block.channels);
    EXPECT_EQ(160, block.samples_per_channel);
    EXPECT_EQ(0, block.peak);
  }
  sdk->UnRegistAudioObserver(RAW_DATA_OBSERVER);
  device->CreateAudioDeviceModule()->RegisterAudioCallback(nullptr);

  // The inner render tap sits on the device buffer only while an observer
  // is registered: attached before the registration, detached after.
  log.Clear();
  ASSERT_EQ(0, sdk->RegistAudioObserver(257, &recorder));
  ASSERT_EQ(0, sdk->UnRegistAudioObserver(257));
  std::vector<std::string> steps;
  for (const std::string& line : log.lines()) {
    const std::string text = kiv_test::CapturingLogSink::TextOf(line);
    for (const char* device_step :
         {"RegistDataOberver render_observer_inner_", "UnRegistDataOberver render_observer_inner_"}) {
      if (text.rfind(device_step, 0) == 0) steps.push_back(device_step);
    }
    for (const char* sdk_step :
         {"RegistAudioObserver---RENDER_DATA_OBSERVER_INNER", "UnRegistAudioObserver---ret=0"}) {
      if (text.find(sdk_step) != std::string::npos) steps.push_back(sdk_step);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"RegistDataOberver render_observer_inner_",
                                      "RegistAudioObserver---RENDER_DATA_OBSERVER_INNER",
                                      "UnRegistDataOberver render_observer_inner_",
                                      "UnRegistAudioObserver---ret=0"}),
            steps);

  log.Clear();
  KivSDKInterfaceImpl::Destroy(sdk);
  EXPECT_EQ(1, log.Count("UnRegistDataOberver audio_rawdata_observer_"));
  EXPECT_EQ(1, log.Count("UnRegistDataOberver audio_pub_observer_"));
  EXPECT_EQ(1, log.Count("UnRegistDataOberver audio_volume_observer_"));
  EXPECT_EQ(nullptr, GetAudioDeviceCtl());
  SetSdkMediaProviderFactory(nullptr);
}

std::vector<int16_t> Joined(const std::vector<BlockRecorder::Block>& blocks, size_t from) {
  std::vector<int16_t> samples;
  for (size_t i = from; i < blocks.size(); ++i)
    samples.insert(samples.end(), blocks[i].samples.begin(), blocks[i].samples.end());
  return samples;
}

// A tone a voice engine channel receives and plays reaches the subscribe tap
// in the format it was configured for, as sox reads it; the raw capture tap
// gets the virtual device's silence meanwhile.
TEST_F(SdkOverRealProviderTest, AReceivedToneReachesTheSubscribeTapInTheAskedFormat) {
  const std::vector<int16_t> tone = ReceivedTone(1);
  ASSERT_FALSE(tone.empty());
  PlayingChannel channel(device_);
  ASSERT_TRUE(channel.ok());
  struct Case {
    int rate, channels;
  };
  for (const Case& c : {Case{16000, 1}, Case{44100, 2}}) {
    SCOPED_TRACE(c.rate);
    AudioDataConfig config;
    config.sample_rate = c.rate;
    config.channels = c.channels;
    // Each playout block asks for the next packet: the channel receives in
    // real time, four packets ahead.
    BlockRecorder sub([&] { channel.ReceiveNext(tone); });
    for (int i = 0; i < 4; ++i) channel.ReceiveNext(tone);
    ASSERT_EQ(0, sdk_->SetAudioConfig(SUB_OBSERVER, config));
    ASSERT_EQ(0, sdk_->RegistAudioObserver(SUB_OBSERVER, &sub));
    const std::vector<BlockRecorder::Block> blocks = sub.WaitFor(150);
    ASSERT_EQ(0, sdk_->UnRegistAudioObserver(SUB_OBSERVER));
    ASSERT_GE(blocks.size(), 150u);
    for (const BlockRecorder::Block& block : blocks) {
      EXPECT_EQ(SUB_OBSERVER, block.type);
      EXPECT_EQ(c.rate, block.sample_rate);
      EXPECT_EQ(c.channels, block.channels);
      EXPECT_EQ(c.rate / 100, block.samples_per_channel);
    }
    // Past the first half second: the channel's playout settles.
    kiv_test::WavAudio heard;
    heard.sample_rate = c.rate;
    heard.channels = c.channels;
    heard.samples = Joined(blocks, 50);
    const std::string wav = root_.path() + "/sub" + std::to_string(c.rate) + ".wav";
    ASSERT_TRUE(kiv_test::WriteWavFile(wav, heard));
    EXPECT_EQ(c.rate, atoi(kiv_test::RunCommand("soxi -r " + wav).c_str()));
    EXPECT_EQ(c.channels, atoi(kiv_test::RunCommand("soxi -c " + wav).c_str()));
    EXPECT_NEAR(1000.0, kiv_test::SoxPeakFrequency(wav), 30.0);
    EXPECT_GT(kiv_test::SoxStats(wav)["RMS lev dB"], -15.0);
  }

  AudioDataConfig raw_config;
  raw_config.sample_rate = 16000;
  raw_config.channels = 1;
  BlockRecorder raw;
  ASSERT_EQ(0, sdk_->SetAudioConfig(RAW_DATA_OBSERVER, raw_config));
  ASSERT_EQ(0, sdk_->RegistAudioObserver(RAW_DATA_OBSERVER, &raw));
  ASSERT_EQ(0, device_->InitRecording());
  ASSERT_EQ(0, device_->StartRecording());
  const std::vector<BlockRecorder::Block> captured = raw.WaitFor(20);
  EXPECT_EQ(0, device_->StopRecording());
  sdk_->UnRegistAudioObserver(RAW_DATA_OBSERVER);
  ASSERT_GE(captured.size(), 20u);
  for (const BlockRecorder::Block& block : captured) EXPECT_EQ(0, block.peak);
}

// The playout volume reaches the output mixer: what the render tap sees at
// 50 is the 100 level scaled by the mixer's percent rule, within 0.1 dB.
TEST_F(SdkOverRealProviderTest, PlayoutVolumeScalesTheRenderTap) {
  const std::string tone = root_.path() + "/tone.wav";
  kiv_test::RunCommand("sox -n -r 48000 -c 1 -b 16 -e signed " + tone +
                       " synth 3 sine 1000 vol 0.5 2>&1");
  PlayingChannel channel(device_);
  ASSERT_TRUE(channel.ok());
  ASSERT_TRUE(channel.PlayFileLocally(tone));
  AudioDataConfig config;
  config.sample_rate = 48000;
  config.channels = 1;
  ASSERT_EQ(0, sdk_->SetAudioConfig(RENDER_DATA_OBSERVER_INNER, config));
  BlockRecorder render;
  ASSERT_EQ(0, sdk_->RegistAudioObserver(RENDER_DATA_OBSERVER_INNER, &render));
  // Two levels, each measured past the blocks the change may straddle.
  std::vector<int16_t> full, half;
  for (int volume : {100, 50}) {
    ASSERT_EQ(0, sdk_->SetPlayoutVolume(volume));
    render.Clear();
    const std::vector<BlockRecorder::Block> blocks = render.WaitFor(100);
    ASSERT_GE(blocks.size(), 100u);
    (volume == 100 ? full : half) = Joined(blocks, 50);
  }
  ASSERT_EQ(0, sdk_->UnRegistAudioObserver(RENDER_DATA_OBSERVER_INNER));
  std::vector<int16_t> expected = full;
  webrtc::ScaleWithPercent(expected.data(), expected.size(), 50);
  const double full_db = kiv_test::RmsDbfs(full.data(), full.size());
  EXPECT_GT(full_db, -15.0) << "the tone plays";
  EXPECT_NEAR(kiv_test::RmsDbfs(expected.data(), expected.size()),
              kiv_test::RmsDbfs(half.data(), half.size()), 0.1);
}

// The SDK's background playout asks the device control: a channel of the
// provider's voice engine plays out (what lets the service's recording tap
// hear the mix with no one else playing), and the device with it once a
// channel sends, here the background capture; a joined service with no call
// runs no playout pump. Off, the channel stops playing and the device with it.
TEST_F(SdkOverRealProviderTest, BackgroundPlayoutRunsTheDevicesPlayoutWhileAChannelSends) {
  ASSERT_FALSE(device_->Playing());
  ASSERT_EQ(0, sdk_->EnableBackGroundPlayout(true));
  EXPECT_TRUE(device_->IsBackGroundPlayout());
  EXPECT_FALSE(device_->Playing()) << "nothing sends, nothing else plays";
  ASSERT_EQ(0, sdk_->EnableBackGroundRecording(true));
  EXPECT_TRUE(device_->Playing());
  ASSERT_EQ(0, sdk_->EnableBackGroundRecording(false));
  EXPECT_FALSE(device_->Playing());
  ASSERT_EQ(0, sdk_->EnableBackGroundRecording(true));
  ASSERT_EQ(0, sdk_->EnableBackGroundPlayout(false));
  EXPECT_FALSE(device_->IsBackGroundPlayout());
  EXPECT_FALSE(device_->Playing());
  ASSERT_EQ(0, sdk_->EnableBackGroundRecording(false));
}

// The SDK's device operations over the virtual device: background capture
// runs the device's recording, the volume operations follow what the
// device answers, and the resets and routing reach the device control.
TEST_F(SdkOverRealProviderTest, DeviceOperationsReachTheVirtualDevice) {
  EXPECT_FALSE(sdk_->IsAudioCaptureActive());
  ASSERT_EQ(0, sdk_->EnableBackGroundRecording(true));
  EXPECT_TRUE(sdk_->IsBackGroundRecording());
  EXPECT_TRUE(sdk_->Recording());
  EXPECT_TRUE(sdk_->IsAudioCaptureActive());
  ASSERT_EQ(0, sdk_->EnableBackGroundRecording(false));
  EXPECT_FALSE(sdk_->IsBackGroundRecording());
  EXPECT_FALSE(sdk_->IsAudioCaptureActive());
  // The virtual device has no speaker volume: the maximum fails, the
  // percent passes through unscaled and the read back fails.
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, sdk_->SetAudioVolume(3, 50));
  EXPECT_TRUE(log.Contains("GetMaxVolume Fail.audio_device=3"));
  EXPECT_EQ(-1, sdk_->GetAudioVolume(3));
  EXPECT_TRUE(log.Contains("GetAudioVolume Fail. audio_device=3"));
  EXPECT_EQ(0, sdk_->ResetRoutingMode());
  // Nothing runs to reset: the device's own refusals.
  EXPECT_EQ(-1, sdk_->ResetRecording());
  EXPECT_EQ(-1, sdk_->ResetPlayout());
  EXPECT_EQ(0, sdk_->EnableAudioPlay(true));
}

// Device selection through the SDK core over the virtual device: one device
// each way, selected by name and by id, and the running side runs again
// afterwards.
TEST_F(SdkOverRealProviderTest, TheVirtualDeviceIsListedAndSelectedBothWays) {
  for (const bool capture : {true, false}) {
    SCOPED_TRACE(capture);
    const std::vector<AudioDeviceEntry> listed =
        capture ? sdk_->EnumerateAudioCaptureDevices() : sdk_->EnumerateAudioRenderDevices();
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("nexo_device", listed[0].name);
    EXPECT_EQ("nexo_device_unique_id", listed[0].id);
    ASSERT_EQ(0, capture ? device_->InitRecording() : device_->InitPlayout());
    ASSERT_EQ(0, capture ? device_->StartRecording() : device_->StartPlayout());
    EXPECT_EQ(0, capture ? sdk_->SetAudioCaptureDeviceByName("nexo_device", false)
                         : sdk_->SetAudioRenderDeviceByName("nexo_device", false));
    EXPECT_TRUE(capture ? device_->Recording() : device_->Playing());
    EXPECT_EQ(0, capture ? sdk_->SetAudioCaptureDeviceById("nexo_device_unique_id")
                         : sdk_->SetAudioRenderDeviceById("nexo_device_unique_id"));
    EXPECT_TRUE(capture ? device_->Recording() : device_->Playing());
    EXPECT_EQ("nexo_device",
              capture ? sdk_->GetCurrentAudioCaptureName() : sdk_->GetCurrentAudioRenderName());
    EXPECT_EQ("nexo_device_unique_id",
              capture ? sdk_->GetCurrentAudioCaptureId() : sdk_->GetCurrentAudioRenderId());
    EXPECT_EQ(0, capture ? sdk_->GetCurrentAudioCaptureIndex()
                         : sdk_->GetCurrentAudioRenderIndex());
    EXPECT_EQ(0, capture ? device_->StopRecording() : device_->StopPlayout());
  }
}

// What the device tests report, with the time of each record level.
class DeviceTestReports : public MediaDeviceTestObserver {
 public:
  void OnAudioDeviceRecordLevel(int level) override {
    Add([&] { record_levels.push_back(level); });
  }
  void OnAudioDevicePlayoutLevel(int level) override {
    Add([&] { playout_levels.push_back(level); });
  }
  void OnAudioDevicePlayoutEnd() override { Add([&] { ++ends; }); }
  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::seconds(20), done);
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> record_levels, playout_levels;
  int ends = 0;

 private:
  void Add(const std::function<void()>& add) {
    std::lock_guard<std::mutex> hold(mutex);
    add();
    changed.notify_all();
  }
};

// The record test over the virtual device reports the silence it captures
// once per default period (200 ms for period 0); the playout test of a sox
// tone plays both rounds, a level 0 at each end, then its end once.
TEST_F(SdkOverRealProviderTest, DeviceTestsRunOverTheVirtualDevice) {
  kiv_test::ScopedTempDir dir;
  const std::string tone = dir.File("t.wav");
  // 16-bit: the voice engine's WAV reader plays nothing else.
  kiv_test::RunCommand("sox -n -r 48000 -b 16 " + tone + " synth 1 sine 1000 2>&1");
  DeviceTestReports reports;
  MediaDeviceTestImpl* test = sdk_->CreateMediaDeviceTestInterface(&reports);
  ASSERT_NE(nullptr, test);
  EXPECT_EQ(test, sdk_->CreateMediaDeviceTestInterface(nullptr));

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, test->StartTestAudioRecord("", 0));
  ASSERT_TRUE(reports.WaitFor([&] { return reports.record_levels.size() >= 5; }));
  // Five reports take at least four periods, however loaded the machine.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(800));
  EXPECT_EQ(0, test->StopTestAudioRecord());
  {
    // The private engine's first captured blocks hold a start-up burst that
    // the meter lets decay over the first reports; the silence after it
    // reads 0.
    std::lock_guard<std::mutex> hold(reports.mutex);
    const std::vector<int>& levels = reports.record_levels;
    EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend())) << ::testing::PrintToString(levels);
    EXPECT_EQ(0, levels[3]);
    EXPECT_EQ(0, levels[4]);
  }

  ASSERT_EQ(0, test->StartTestAudioPlayout("nexo_device", 100, tone, 2));
  ASSERT_TRUE(reports.WaitFor([&] { return reports.ends > 0; }));
  EXPECT_EQ(0, test->StopTestAudioPlayout());
  {
    std::lock_guard<std::mutex> hold(reports.mutex);
    EXPECT_EQ(1, reports.ends);
    const std::vector<int>& levels = reports.playout_levels;
    EXPECT_GT(std::count_if(levels.begin(), levels.end(), [](int l) { return l > 0; }), 0);
    EXPECT_GE(std::count(levels.begin(), levels.end(), 0), 2) << "a 0 at each round's end";
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(0, levels.back());
  }
  // The selections run again afterwards.
  EXPECT_EQ("nexo_device", sdk_->GetCurrentAudioCaptureName());
  EXPECT_EQ(0, sdk_->SetAudioCaptureDeviceByName("nexo_device", true));
  EXPECT_TRUE(device_->Recording());
  EXPECT_EQ(0, sdk_->SetAudioRenderDeviceByName("nexo_device", true));
  EXPECT_TRUE(device_->Playing());
  // Left running: the SDK core's destruction ends it before the provider's
  // threads go.
  ASSERT_EQ(0, test->StartTestAudioRecord("", 0));
}

// A voice engine stand-in whose capture callback holds the device's
// capture pump after its first block, until resumed.
class StallingTransport : public webrtc::ScriptedAudioTransport {
 public:
  int32_t RecordedDataIsAvailable(const void* samples, size_t samples_per_channel,
                                  size_t bytes_per_sample, size_t channels, uint32_t rate,
                                  uint32_t delay_ms, int32_t clock_drift, uint32_t mic_level,
                                  bool key_pressed, uint32_t& new_mic_level) override {
    resume_.Wait(rtc::Event::kForever);
    return ScriptedAudioTransport::RecordedDataIsAvailable(samples, samples_per_channel,
                                                           bytes_per_sample, channels, rate,
                                                           delay_ms, clock_drift, mic_level,
                                                           key_pressed, new_mic_level);
  }
  void Resume() { resume_.Set(); }

 private:
  rtc::Event resume_{true, false};
};

// What the monitor hands its listener.
class DeviceEventRecorder : public AudioDeviceEventListener {
 public:
  void OnCollectAudioDeviceEvent(const AudioDeviceEventInfo& info) override {
    events.Add(std::to_string(info.eventType) + " " + std::to_string(info.audioMode));
  }
  kiv_test::RecordedLines events;
};

class SdkStalledCaptureTest : public SdkOverRealProviderTest {
 protected:
  void SetUp() override {
    report_ = std::make_unique<sdk_test::ScopedRecordingStatsReport>();
    SdkOverRealProviderTest::SetUp();
  }
  void TearDown() override {
    SdkOverRealProviderTest::TearDown();
    report_.reset();
  }
  std::unique_ptr<sdk_test::ScopedRecordingStatsReport> report_;
};

// The virtual device's capture pump held: the buffer's statistics find no
// capture callbacks, the monitor keeps the no-callback code (0) as a
// recording anomaly, and the SDK core's next statistics poll takes it once.
TEST_F(SdkStalledCaptureTest, AStalledCapturePumpsCodeReachesTheStatisticsPoll) {
  DeviceEventRecorder listener;
  AudioDeviceMonitor::GetInstance()->SetListener(&listener);
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> module = device_->CreateAudioDeviceModule();
  webrtc::AudioDeviceAnomalyThresholds thresholds;
  thresholds.capture_no_callback_seconds = 5;  // one statistics period
  module->ConfigAudioDeviceAnomalyThreshold(thresholds);
  StallingTransport transport;
  ASSERT_EQ(0, module->RegisterAudioCallback(&transport));
  ASSERT_EQ(0, device_->InitRecording());
  ASSERT_EQ(0, device_->StartRecording());
  // The anomaly report (event 4, recording) comes with the kept error; the
  // statistics periods are the device's own, 5 s of real time each.
  const bool reported = listener.events.WaitFor("4 1", 1, std::chrono::seconds(60));
  transport.Resume();
  EXPECT_EQ(0, device_->StopRecording());
  module->RegisterAudioCallback(nullptr);
  AudioDeviceMonitor::GetInstance()->SetListener(nullptr);
  ASSERT_TRUE(reported);

  // Each poll reports the device error state before its statistics event.
  for (int poll = 0; poll < 3; ++poll) sdk_->OnCollectStats("no-such-call", {});
  ASSERT_TRUE(listener_.WaitForCount("OnCollectStats  0", 3));
  EXPECT_EQ((std::vector<std::string>{"CollectAudioDeviceError 1 0 0"}), report_->lines.lines())
      << "recording (flag 1), code 0, taken once";
}

}  // namespace
