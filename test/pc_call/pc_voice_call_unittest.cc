// Two of our peer connections on production code, each over the provider's
// peer connection factory (the real media engine on a virtual audio device
// of its own), exchange descriptions and connect across ICE, DTLS and SRTP on
// an interface of the test's own network namespace. A gated tone played as
// each side's microphone is heard on the other side's playout tap: its
// frequency and level (sox) and its onset after the sender's capture tap.
// A media-extension message one side sends reaches the provider's listener
// with the SSRC of the packet that carried it on the wire (tshark).

#include <math.h>
#include <stdio.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/pc_call/gathering_namespace.h"
#include "test/pc_call/peer_connection_side.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "test/voice_interop/voice_engine_peer.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "ua/provider/test_support/provider_harness.h"
#include "webrtc/api/media_extension_ring_buffer.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_observer_slot.h"
#include "webrtc/pc/scopedconnectmode.h"
#include "webrtc/voice_engine/include/voe_file.h"

namespace kiv_test {
namespace {

constexpr int kFileRate = 16000;  // The microphone file: raw 16-bit PCM at 16 kHz.
constexpr double kToneAmplitude = 8192;  // -12 dBFS peak.
constexpr int16_t kOnsetThreshold = 1000;
// Packets each way before the microphones start: the transport carries audio.
constexpr int64_t kFlowingPackets = 25;
// A pump on time hands a block every 10 ms, give or take a scheduler tick.
constexpr int64_t kOnTimePauseUs = 25000;
// Packets that crossed loopback on time leave the receiver's jitter buffer
// at 40-80 ms (measured in the sanitized build); a starved machine's late
// packets raise it, and the onset with it (1.6 s beside a 1.1 s onset
// under a busy loop at twice the cores, both pumps on time).
constexpr int64_t kOnTimeJitterBufferMs = 200;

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

// Connects the two sides' audio streams over ICE, DTLS and SRTP; the
// descriptions with their candidates in |offer| and |answer|.
void Connect(VoiceSide* offerer, VoiceSide* answerer, std::string* offer, std::string* answer) {
  ASSERT_TRUE(offerer->ok() && answerer->ok());
  ASSERT_TRUE(offerer->side().AddAudioStream());
  ASSERT_TRUE(answerer->side().AddAudioStream());
  ASSERT_EQ("", offerer->side().CreateAndSetLocal(true));
  *offer = offerer->side().GatheredDescription();
  ASSERT_EQ("", answerer->side().SetRemote("offer", *offer));
  ASSERT_EQ("", answerer->side().CreateAndSetLocal(false));
  *answer = answerer->side().GatheredDescription();
  ASSERT_EQ("", offerer->side().SetRemote("answer", *answer));
  ASSERT_TRUE(offerer->side().WaitForConnected());
  ASSERT_TRUE(answerer->side().WaitForConnected());
}

// Waits until each side received |packets| more than it had.
void AwaitFlowing(VoiceSide* offerer, VoiceSide* answerer, int64_t packets) {
  const int64_t offerer_before = std::max<int64_t>(0, offerer->side().PacketsReceived());
  const int64_t answerer_before = std::max<int64_t>(0, answerer->side().PacketsReceived());
  int64_t offerer_received = 0, answerer_received = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        offerer_received = offerer->side().PacketsReceived();
        answerer_received = answerer->side().PacketsReceived();
        return offerer_received >= offerer_before + packets &&
               answerer_received >= answerer_before + packets;
      },
      30000))
      << "received: offerer " << offerer_received << ", answerer " << answerer_received;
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
    std::string offer, answer;
    ASSERT_NO_FATAL_FAILURE(Connect(&offerer, &answerer, &offer, &answer));
    // Silence flows both ways before the tones start.
    ASSERT_NO_FATAL_FAILURE(AwaitFlowing(&offerer, &answerer, kFlowingPackets));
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
      int64_t jitter_buffer_ms;
    } directions[] = {{"offerer_to_answerer", offerer, answerer, 1000, answerer.side().JitterBufferMs()},
                      {"answerer_to_offerer", answerer, offerer, 440, offerer.side().JitterBufferMs()}};
    for (const auto& d : directions) {
      SCOPED_TRACE(d.direction);
      const Heard heard = Measure(d.from, d.to, dir.File(std::string(d.direction) + ".wav"));
      RecordProperty(std::string(d.direction) + "_peak_hz", std::to_string(heard.peak_hz));
      RecordProperty(std::string(d.direction) + "_level_db", std::to_string(heard.level_db));
      RecordProperty(std::string(d.direction) + "_onset_ms",
                     std::to_string(heard.onset_delay_us / 1000));
      RecordProperty(std::string(d.direction) + "_jitter_buffer_ms", std::to_string(d.jitter_buffer_ms));
      EXPECT_NEAR(d.tone_hz, heard.peak_hz, 15);
      EXPECT_NEAR(0, heard.level_db, 3.0);
      EXPECT_GT(heard.onset_delay_us, 0);
      // Measured in real time, the onset holds the call to its bound only
      // while both device pumps kept their 10 ms schedule up to the tone
      // and the packets came on time: a starved machine delays the blocks
      // themselves, or the packets, which the jitter buffer then waits for.
      if (heard.longest_pump_pause_us <= kOnTimePauseUs && d.jitter_buffer_ms <= kOnTimeJitterBufferMs) {
        EXPECT_LT(heard.onset_delay_us, 300000) << "onset delay";
      } else {
        printf("%s: onset delay %lld ms not held to 300 ms: a device pump paused %lld ms, "
               "the jitter buffer holds %lld ms\n",
               d.direction, static_cast<long long>(heard.onset_delay_us / 1000),
               static_cast<long long>(heard.longest_pump_pause_us / 1000),
               static_cast<long long>(d.jitter_buffer_ms));
      }
    }
  }
}

// The port of the host candidate on |address| in |sdp|; "" without one.
std::string HostPort(const std::string& sdp, const std::string& address) {
  std::istringstream lines(sdp);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 12, "a=candidate:") != 0) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() > 7 && w[4] == address && w[7] == "host") return w[5];
  }
  return "";
}

// One RTP packet on the wire that carries the media-extension data.
struct ExtensionPacket {
  std::string ssrc;  // decimal
  std::string data;  // hex
};

// The RTP packets of the capture on |ports| whose header extensions include
// id |id|, with that extension's data.
std::vector<ExtensionPacket> PacketsWithExtension(const TsharkCapture& capture,
                                                  const std::vector<std::string>& ports,
                                                  const std::string& id) {
  std::vector<std::string> rules;
  for (const std::string& port : ports) rules.push_back("udp.port==" + port + ",rtp");
  std::vector<ExtensionPacket> packets;
  for (const auto& row :
       capture.FieldTable("rtp.version == 2 && rtp.ext.rfc5285.id == " + id,
                          {"rtp.ssrc", "rtp.ext.rfc5285.id", "rtp.ext.rfc5285.data"}, rules)) {
    if (row.size() < 3) continue;
    // Several extensions of one packet: their ids and data in the same order.
    std::vector<std::string> ids, data;
    std::istringstream id_list(row[1]), data_list(row[2]);
    for (std::string item; std::getline(id_list, item, ',');) ids.push_back(item);
    for (std::string item; std::getline(data_list, item, ',');) data.push_back(item);
    for (size_t i = 0; i < ids.size() && i < data.size(); ++i) {
      if (ids[i] != id) continue;
      std::string hex = data[i];
      hex.erase(std::remove(hex.begin(), hex.end(), ':'), hex.end());
      packets.push_back({std::to_string(std::stoul(row[0], nullptr, 16)), hex});
    }
  }
  return packets;
}

// The provider's extension sink sits in the process-wide slot the RTP
// receivers report to: a message queued with SendMediaExtensionMsg goes out
// in the next audio packet of either side (the queue is the process's), in
// header extension 14, and reaches the provider's listener with its 8 bytes
// and the SSRC of that packet as tshark reads it on the loopback (SRTP
// leaves the RTP header and its extensions in clear). Other extension types
// are ignored. Once the provider is gone the slot is empty: a message sent
// then reaches no one (a sink left there would be used after it was freed).
TEST(PcVoiceCallTest, AMediaExtensionMessageReachesTheProvidersListenerWithItsPacketsSsrc) {
  GatheringNamespace net;
  if (!net.ok()) GTEST_SKIP() << net.error();
  if (!TsharkCapture::Available()) GTEST_SKIP() << "not installed: tshark";
  webrtc::ScopedConnectMode mode(2);
  ScopedRouteProbe probe(GatheringNamespace::kRouteProbe);
  ScopedTempDir dir;
  // Both peer connections' packets go to a local address: through loopback.
  TsharkCapture capture("lo", dir.File("lo.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();
  const uint8_t kMessage[8] = {0x6b, 0x69, 0x76, 0x00, 0x01, 0x7f, 0x80, 0xff};
  const uint8_t kAfterTheProvider[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  std::string offer, answer;
  ListenerEvent received;
  {
    ProviderHarness harness;
    VoiceSide offerer;
    VoiceSide answerer;
    ASSERT_NO_FATAL_FAILURE(Connect(&offerer, &answerer, &offer, &answer));
    ASSERT_NO_FATAL_FAILURE(AwaitFlowing(&offerer, &answerer, kFlowingPackets));

    ASSERT_EQ(0, harness.provider()->SendMediaExtensionMsg(kMessage, sizeof(kMessage), 1));
    ASSERT_TRUE(harness.listener().WaitFor("OnMediaExtensionMsgReceived", &received));
    EXPECT_TRUE(received.on_signaling_thread);
    webrtc::NotifyRtpPacketObserver(kMessage, 12, sizeof(kMessage), 1);
    harness.FlushSignalingThread();
    EXPECT_EQ(1u, harness.listener().Count("OnMediaExtensionMsgReceived"));

    harness.DestroyProvider();
    MediaExtensionRecord record = {};
    memcpy(record.data, kAfterTheProvider, sizeof(record.data));
    record.length = sizeof(record.data);
    record.repeat_count = 1;
    ASSERT_EQ(0, MediaExtensionRingBuffer::Instance()->Write(&record));
    // Both ways send every 20 ms: the next packets of either side took it.
    ASSERT_NO_FATAL_FAILURE(AwaitFlowing(&offerer, &answerer, 10));
    harness.FlushSignalingThread();
    EXPECT_EQ(1u, harness.listener().Count("OnMediaExtensionMsgReceived"));
  }
  ASSERT_TRUE(capture.Stop()) << capture.error();

  const std::vector<std::string> ports = {HostPort(offer, GatheringNamespace::kAddress),
                                          HostPort(answer, GatheringNamespace::kAddress)};
  ASSERT_NE("", ports[0]);
  ASSERT_NE("", ports[1]);
  const std::vector<ExtensionPacket> carried = PacketsWithExtension(capture, ports, "14");
  // One packet each, in the order sent.
  ASSERT_EQ(2u, carried.size());
  EXPECT_EQ(BytesHex(kMessage, sizeof(kMessage)), carried[0].data);
  EXPECT_EQ(BytesHex(kAfterTheProvider, sizeof(kAfterTheProvider)), carried[1].data);
  ASSERT_EQ(2u, received.args.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kMessage), sizeof(kMessage)),
            received.args[0]);
  EXPECT_EQ(carried[0].ssrc, received.args[1]);
  const std::vector<std::string> audio_ssrcs = {std::to_string(AudioSsrc(offer)),
                                                std::to_string(AudioSsrc(answer))};
  EXPECT_NE(audio_ssrcs.end(), std::find(audio_ssrcs.begin(), audio_ssrcs.end(), carried[0].ssrc))
      << carried[0].ssrc;
}

}  // namespace
}  // namespace kiv_test
