#ifndef UA_API_SDK_IMPL_SDK_OVER_REAL_PROVIDER_H_
#define UA_API_SDK_IMPL_SDK_OVER_REAL_PROVIDER_H_

// Tests only: the SDK core over the real provider and its virtual audio
// device, a tap observer that keeps its blocks, and a voice engine channel
// that plays what it receives.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/video_tools.h"
#include "test/support/wav_file.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/media_provider_adapter.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/audio_device_ctl_access.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_codec.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/include/voe_network.h"

namespace sdk_test {

// Keeps the format, the samples and the largest absolute sample of the
// blocks it gets.
class BlockRecorder : public AudioObserver {
 public:
  // `on_block` runs after each block, on the audio thread.
  explicit BlockRecorder(std::function<void()> on_block = nullptr) : on_block_(std::move(on_block)) {}
  void OnAudioData(int type, const int16_t* samples, int64_t samples_per_channel, int64_t,
                   int64_t channels, int64_t sample_rate, int32_t) override {
    rtc::MutexLock hold(&mutex_);
    int peak = 0;
    for (int64_t i = 0; i < samples_per_channel * channels; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    blocks_.push_back({type, samples_per_channel, channels, sample_rate, peak,
                       std::vector<int16_t>(samples, samples + samples_per_channel * channels)});
    arrived_.notify_all();
    if (on_block_) on_block_();
  }
  struct Block {
    int type;
    int64_t samples_per_channel;
    int64_t channels;
    int64_t sample_rate;
    int peak;
    std::vector<int16_t> samples;
  };
  // Waits (real time: the device's pump runs in real time) for `count` blocks.
  std::vector<Block> WaitFor(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    rtc::MutexLock hold(&mutex_);
    while (blocks_.size() < count &&
           arrived_.wait_until(mutex_, deadline) != std::cv_status::timeout) {
    }
    return blocks_;
  }
  void Clear() {
    rtc::MutexLock hold(&mutex_);
    blocks_.clear();
  }

 private:
  const std::function<void()> on_block_;
  rtc::Mutex mutex_;
  std::condition_variable_any arrived_;
  std::vector<Block> blocks_ RTC_GUARDED_BY(mutex_);
};

// The SDK core over the real provider, its taps registered at creation.
class SdkOverRealProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KivSDKInterfaceImpl::SetLogRootPath(root_.path());
    SetSdkMediaProviderFactory(&CreateMediaProviderAdapter);
    sdk_ = KivSDKInterfaceImpl::Create(&listener_, "{}", nullptr, nullptr);
    ASSERT_NE(nullptr, sdk_);
    device_ = GetAudioDeviceCtl();
    ASSERT_NE(nullptr, device_);
  }
  void TearDown() override {
    if (sdk_) KivSDKInterfaceImpl::Destroy(sdk_);
    SetSdkMediaProviderFactory(nullptr);
  }

  kiv_test::ScopedTempDir root_;
  sdk_test::RecordingListener listener_;
  KivSDKInterfaceImpl* sdk_ = nullptr;
  AudioDeviceCtl* device_ = nullptr;

  // `seconds` of a sox-made 1 kHz tone at half scale, 16 kHz mono: what a
  // channel receives. Empty when sox made none.
  std::vector<int16_t> ReceivedTone(int seconds) {
    const std::string path = root_.path() + "/tone.wav";
    kiv_test::RunCommand("sox -n -r 16000 -c 1 -b 16 -e signed " + path + " synth " +
                         std::to_string(seconds) + " sine 1000 vol 0.5 2>&1");
    kiv_test::WavAudio pcm;
    return kiv_test::ReadWavFile(path, &pcm) ? pcm.samples : std::vector<int16_t>();
  }
};

// A channel of the provider's voice engine that plays out, with the voice
// engine's transport on the device module (what the call's audio state does
// once the media engine hands one over). It plays a file locally (mixed
// after the subscribe tap, as local sounds are) or what it receives as
// L16 RTP (remote audio, in the subscribe tap's mix).
class PlayingChannel {
 public:
  static constexpr int kL16PayloadType = 96;

  explicit PlayingChannel(AudioDeviceCtl* device) : device_(device) {
    SharedData* shared = SharedData::Instance();
    shared->GetWorkerThread()->Invoke<void>(RTC_FROM_HERE, [&] {
      base_ = shared->GetVoiceEngineBase();
      cricket::WebRtcVoiceEngine* engine = shared->GetVoiceEngine();
      if (!base_ || !engine) return;
      file_ = webrtc::VoEFile::GetInterface(engine->voice_engine());
      network_ = webrtc::VoENetwork::GetInterface(engine->voice_engine());
      webrtc::VoECodec* codec = webrtc::VoECodec::GetInterface(engine->voice_engine());
      channel_ = base_->CreateChannel();
      const webrtc::CodecInst l16 = {kL16PayloadType, "L16", 16000, 160, 1, 256000};
      // The transport goes on while the device is idle; the channel's
      // playout then starts the device.
      ok_ = channel_ >= 0 &&
            device_->CreateAudioDeviceModule()->RegisterAudioCallback(base_->audio_transport()) == 0 &&
            network_->RegisterExternalTransport(channel_, transport_) == 0 &&
            codec->SetRecPayloadType(channel_, l16) == 0 && base_->StartReceive(channel_) == 0 &&
            base_->StartPlayout(channel_) == 0;
      codec->Release();
    });
    ok_ = ok_ && device_->Playing();
  }
  ~PlayingChannel() {
    SharedData::Instance()->GetWorkerThread()->Invoke<void>(RTC_FROM_HERE, [&] {
      if (!file_) return;
      file_->StopPlayingFileLocally(channel_);
      base_->StopPlayout(channel_);
      device_->StopPlayout();
      device_->CreateAudioDeviceModule()->RegisterAudioCallback(nullptr);
      network_->DeRegisterExternalTransport(channel_);
      base_->DeleteChannel(channel_);
      network_->Release();
      file_->Release();
    });
  }
  bool ok() const { return ok_; }

  bool PlayFileLocally(const std::string& wav) {
    return SharedData::Instance()->GetWorkerThread()->Invoke<bool>(RTC_FROM_HERE, [&] {
      return file_->StartPlayingFileLocally(channel_, wav.c_str(), true, webrtc::kFileFormatWavFile) == 0;
    });
  }
  // Receives the next 10 ms of `pcm` (16 kHz mono, looped) as one packet.
  void ReceiveNext(const std::vector<int16_t>& pcm) {
    uint8_t packet[12 + 320] = {0x80, kL16PayloadType};
    packet[2] = static_cast<uint8_t>(sequence_ >> 8);
    packet[3] = static_cast<uint8_t>(sequence_);
    const uint32_t timestamp = 160u * sequence_;
    for (int i = 0; i < 4; ++i) packet[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
    packet[11] = 0x42;  // SSRC 0x42
    for (size_t i = 0; i < 160; ++i) {
      const int16_t sample = pcm[(160 * sequence_ + i) % pcm.size()];
      packet[12 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
      packet[13 + 2 * i] = static_cast<uint8_t>(sample);
    }
    ++sequence_;
    network_->ReceivedRTPPacket(channel_, packet, sizeof(packet));
  }

 private:
  class NullTransport : public webrtc::Transport {
   public:
    bool SendRtp(const uint8_t*, size_t, const webrtc::PacketOptions&) override { return true; }
    bool SendRtcp(const uint8_t*, size_t) override { return true; }
  };

  AudioDeviceCtl* const device_;
  NullTransport transport_;
  webrtc::VoEBase* base_ = nullptr;
  webrtc::VoEFile* file_ = nullptr;
  webrtc::VoENetwork* network_ = nullptr;
  int channel_ = -1;
  uint32_t sequence_ = 0;
  bool ok_ = false;
};

}  // namespace sdk_test

#endif  // UA_API_SDK_IMPL_SDK_OVER_REAL_PROVIDER_H_
