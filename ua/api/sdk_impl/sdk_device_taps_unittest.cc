// The SDK core's audio taps over the real provider and its virtual audio
// device: where they are registered, and what the device feeds them.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/media_provider_adapter.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/audio_device_ctl_access.h"
#include "webrtc/modules/audio_device/scripted_audio_transport.h"

namespace {

// Keeps the format and the largest absolute sample of the blocks it gets.
class BlockRecorder : public AudioObserver {
 public:
  void OnAudioData(int type, const int16_t* samples, int64_t samples_per_channel, int64_t,
                   int64_t channels, int64_t sample_rate, int32_t) override {
    std::lock_guard<std::mutex> hold(mutex_);
    int peak = 0;
    for (int64_t i = 0; i < samples_per_channel * channels; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    blocks_.push_back({type, samples_per_channel, channels, sample_rate, peak});
    arrived_.notify_all();
  }
  struct Block {
    int type;
    int64_t samples_per_channel;
    int64_t channels;
    int64_t sample_rate;
    int peak;
  };
  // Waits (real time: the device's pump runs in real time) for `count` blocks.
  std::vector<Block> WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(mutex_);
    arrived_.wait_for(hold, std::chrono::seconds(20), [&] { return blocks_.size() >= count; });
    return blocks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Block> blocks_;
};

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
  EXPECT_EQ(0, log.Count("RegistSubAudioDataObserver 1: the voice engine is not available yet"));
  EXPECT_EQ(0, log.Count("RegistSubAudioDataObserver 3: the voice engine is not available yet"));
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

}  // namespace
