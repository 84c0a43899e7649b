// Two of our peer connections on production code, each over the provider's
// peer connection factory (the real media engine on a virtual audio device
// of its own), exchange descriptions and connect across ICE, DTLS and SRTP on
// an interface of the test's own network namespace. A gated tone played as
// each side's microphone is heard on the other side's playout tap: its
// frequency and level (sox) and its onset after the sender's capture tap.

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <string>

#include "gtest/gtest.h"
#include "test/pc_call/gathering_namespace.h"
#include "test/pc_call/peer_connection_side.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/voice_interop/voice_engine_peer.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/pc/scopedconnectmode.h"
#include "webrtc/voice_engine/include/voe_file.h"

namespace kiv_test {
namespace {

constexpr int kFileRate = 16000;  // The microphone file: raw 16-bit PCM at 16 kHz.
constexpr double kToneAmplitude = 8192;  // -12 dBFS peak.
constexpr int16_t kOnsetThreshold = 1000;
// The device taps by type.
constexpr int kPublishTap = 0;
constexpr int kSubscribeTap = 1;
// Packets each way before the microphones start: the transport carries audio.
constexpr int64_t kFlowingPackets = 25;
// A pump on time hands a block every 10 ms, give or take a scheduler tick.
constexpr int64_t kOnTimePauseUs = 25000;

// One side's audio: its device module with the capture and playout taps
// recorded, and the provider's factory over it.
class VoiceSide {
 public:
  VoiceSide() : side_([this](rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling) {
          return MakeFactory(network, worker, signaling);
        }) {}
  // The factory goes with the side's peer connection, before the threads
  // it runs on.
  ~VoiceSide() {
    provider_ = nullptr;
    if (!adm_) return;
    adm_->RegistDataOberver(kPublishTap, &published_, false);
    adm_->RegistDataOberver(kSubscribeTap, &played_, false);
  }

  PeerConnectionSide& side() { return side_; }
  const TapRecording& published() const { return published_; }
  const TapRecording& played() const { return played_; }
  bool ok() const { return provider_ && side_.pc(); }

  // Plays |microphone| as the microphone of the whole engine (the transmit
  // mixer's file), on the worker thread as the service does.
  bool PlayAsMicrophone(webrtc::InStream* microphone) {
    return side_.worker()->Invoke<bool>(RTC_FROM_HERE, [&] {
      webrtc::VoEFile* file = webrtc::VoEFile::GetInterface(provider_->voice_engine()->voice_engine());
      const int result = file->StartPlayingFileAsMicrophone(-1, microphone, false,
                                                            webrtc::kFileFormatPcm16kHzFile);
      file->Release();
      return result == 0;
    });
  }

 private:
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> MakeFactory(rtc::Thread* network,
                                                                        rtc::Thread* worker,
                                                                        rtc::Thread* signaling) {
    adm_ = worker->Invoke<rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>>(RTC_FROM_HERE, [] {
      rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm =
          webrtc::AudioDeviceModuleImpl::Create(0, webrtc::AudioDeviceModuleImpl::kVirtualAudioLayer);
      return adm && adm->Init() == 0 ? adm : nullptr;
    });
    if (!adm_ || adm_->RegistDataOberver(kPublishTap, &published_, true) != 0 ||
        adm_->RegistDataOberver(kSubscribeTap, &played_, true) != 0)
      return nullptr;
    provider_ = CreateProviderPeerConnectionFactory(network, worker, signaling, adm_.get());
    if (!provider_ || !provider_->voice_engine()) return nullptr;
    return provider_->media_factory();
  }

  TapRecording published_;
  TapRecording played_;
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm_;
  rtc::scoped_refptr<ProviderPeerConnectionFactory> provider_;
  PeerConnectionSide side_;
};

struct Heard {
  double peak_hz = 0;
  double level_db = 0;  // played minus sent RMS
  int64_t onset_delay_us = -1;
  int64_t longest_pump_pause_us = 0;
};

// What |to| heard of |from|'s tone: a second from half a second after the
// onset, and the onset against the sender's capture tap.
Heard Measure(const VoiceSide& from, const VoiceSide& to, const std::string& wav) {
  Heard heard;
  if (!WriteTapAfterOnset(to.played(), kOnsetThreshold, 0.5, 1.5, wav)) return heard;
  heard.peak_hz = SoxPeakFrequency(wav);
  heard.level_db = SoxStats(wav)["RMS lev dB"] - 20 * log10(kToneAmplitude / sqrt(2.0) / 32768);
  heard.onset_delay_us =
      to.played().OnsetMicros(kOnsetThreshold) - from.published().OnsetMicros(kOnsetThreshold);
  heard.longest_pump_pause_us =
      std::max(from.published().LongestPauseBeforeOnsetMicros(kOnsetThreshold, 10.0),
               to.played().LongestPauseBeforeOnsetMicros(kOnsetThreshold, 10.0));
  return heard;
}

TEST(PcVoiceCallTest, TwoPeerConnectionsHearEachOthersToneInTimeAtItsLevel) {
  GatheringNamespace net;
  if (!net.ok()) GTEST_SKIP() << net.error();
  webrtc::ScopedConnectMode mode(2);
  ScopedRouteProbe probe(GatheringNamespace::kRouteProbe);
  ScopedTempDir dir;
  // The microphones outlive the engines that read them.
  webrtc::test::MemoryInStream offerer_microphone(
      GatedTonePcm(kFileRate, 0.5, 3.0, 1000, kToneAmplitude), false);
  webrtc::test::MemoryInStream answerer_microphone(
      GatedTonePcm(kFileRate, 0.5, 3.0, 440, kToneAmplitude), false);
  {
    VoiceSide offerer;
    VoiceSide answerer;
    ASSERT_TRUE(offerer.ok() && answerer.ok());
    ASSERT_TRUE(offerer.side().AddAudioStream());
    ASSERT_TRUE(answerer.side().AddAudioStream());
    ASSERT_EQ("", offerer.side().CreateAndSetLocal(true));
    const std::string offer = offerer.side().GatheredDescription();
    ASSERT_EQ("", answerer.side().SetRemote("offer", offer));
    ASSERT_EQ("", answerer.side().CreateAndSetLocal(false));
    const std::string answer = answerer.side().GatheredDescription();
    ASSERT_EQ("", offerer.side().SetRemote("answer", answer));
    ASSERT_TRUE(offerer.side().WaitForConnected());
    ASSERT_TRUE(answerer.side().WaitForConnected());

    // Silence flows both ways through the call-level streams before the
    // tones start.
    int64_t offerer_received = 0, answerer_received = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
          offerer_received = offerer.side().PacketsReceived();
          answerer_received = answerer.side().PacketsReceived();
          return offerer_received >= kFlowingPackets && answerer_received >= kFlowingPackets;
        },
        30000))
        << "received: offerer " << offerer_received << ", answerer " << answerer_received;
    ASSERT_TRUE(offerer.PlayAsMicrophone(&offerer_microphone));
    ASSERT_TRUE(answerer.PlayAsMicrophone(&answerer_microphone));
    ASSERT_TRUE(answerer.played().WaitForSamplesAfterOnset(kOnsetThreshold, 2 * kFileRate, 30000))
        << "the offerer's tone did not reach the answerer";
    ASSERT_TRUE(offerer.played().WaitForSamplesAfterOnset(kOnsetThreshold, 2 * kFileRate, 30000))
        << "the answerer's tone did not reach the offerer";

    const struct {
      const char* direction;
      const VoiceSide& from;
      const VoiceSide& to;
      double tone_hz;
    } directions[] = {{"offerer_to_answerer", offerer, answerer, 1000},
                      {"answerer_to_offerer", answerer, offerer, 440}};
    for (const auto& d : directions) {
      SCOPED_TRACE(d.direction);
      const Heard heard = Measure(d.from, d.to, dir.File(std::string(d.direction) + ".wav"));
      RecordProperty(std::string(d.direction) + "_peak_hz", std::to_string(heard.peak_hz));
      RecordProperty(std::string(d.direction) + "_level_db", std::to_string(heard.level_db));
      RecordProperty(std::string(d.direction) + "_onset_ms",
                     std::to_string(heard.onset_delay_us / 1000));
      EXPECT_NEAR(d.tone_hz, heard.peak_hz, 15);
      EXPECT_NEAR(0, heard.level_db, 3.0);
      EXPECT_GT(heard.onset_delay_us, 0);
      // Measured in real time, the onset holds the call to its bound only
      // while both device pumps kept their 10 ms schedule up to the tone: a
      // starved machine delays the blocks themselves.
      if (heard.longest_pump_pause_us <= kOnTimePauseUs) {
        EXPECT_LT(heard.onset_delay_us, 300000) << "onset delay";
      } else {
        printf("%s: onset delay %lld ms not held to 300 ms: a device pump paused %lld ms\n",
               d.direction, static_cast<long long>(heard.onset_delay_us / 1000),
               static_cast<long long>(heard.longest_pump_pause_us / 1000));
      }
    }
  }
}

}  // namespace
}  // namespace kiv_test
