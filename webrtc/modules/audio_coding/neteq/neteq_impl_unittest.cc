#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/test/fake_audio_decoder.h"
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

constexpr int64_t kStartMs = 1000000;

const bool kNetEqImplTraceHooks = kiv_test::InstallTraceRecordingHooks();

RtpHeaderInfo Header(uint8_t payload_type, uint16_t sequence_number, uint32_t timestamp, uint32_t ssrc = 1) {
  RtpHeaderInfo header;
  header.payload_type = payload_type;
  header.sequence_number = sequence_number;
  header.timestamp = timestamp;
  header.ssrc = ssrc;
  return header;
}

struct NetEqFixture {
  explicit NetEqFixture(NetEqConfig config = NetEqConfig()) {
    clock.SetTimeNanos(kStartMs * 1000000);
    config.sample_rate_hz = config.sample_rate_hz == 16000 ? 8000 : config.sample_rate_hz;
    neteq = NetEq::Create(config, CreateAudioDecoderFactory());
    EXPECT_EQ(0, neteq->RegisterPayloadType(AudioDecoderKind::kPcmU, "pcmu", 0));
  }
  int InsertPcmu(uint16_t sequence_number, uint32_t timestamp, uint32_t ssrc = 1) {
    return InsertPcmu(Header(0, sequence_number, timestamp, ssrc));
  }
  int InsertPcmu(const RtpHeaderInfo& header) {
    std::vector<uint8_t> payload(160);
    for (size_t i = 0; i < payload.size(); ++i)
      payload[i] = static_cast<uint8_t>(i * 37);  // Not silence.
    return neteq->InsertPacket(header, payload.data(), payload.size(), 0);
  }
  int Pull() {
    bool muted = false;
    return neteq->GetAudio(&frame, &muted);
  }
  int BufferedPackets() const {
    int current = 0, maximum = 0;
    neteq->PacketBufferStatistics(&current, &maximum);
    return current;
  }
  int BufferMaximum() const {
    int current = 0, maximum = 0;
    neteq->PacketBufferStatistics(&current, &maximum);
    return maximum;
  }

  rtc::ScopedFakeClock clock;
  std::unique_ptr<NetEq> neteq;
  AudioFrame frame;
};

TEST(NetEqImplTest, AnUnsupportedRateRunsAt8000) {
  kiv_test::CapturingLogSink log;
  NetEqConfig config;
  config.sample_rate_hz = 44100;
  NetEqFixture f(config);
  EXPECT_EQ(1, log.CountExact("Sample rate 44100 Hz not supported. Changing to 8000 Hz."));
  EXPECT_EQ(8000, f.neteq->last_output_sample_rate_hz());
  ASSERT_EQ(0, f.Pull());
  EXPECT_EQ(80u, f.frame.samples_per_channel_);
}

TEST(NetEqImplTest, InsertPathLogsAndRefusals) {
  NetEqFixture f;
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, f.neteq->InsertPacket(Header(0, 1, 0), nullptr, 0, 0));
  EXPECT_EQ(1, log.CountExact("InsertPacketInternal: payload is empty"));
  EXPECT_EQ(0, f.BufferedPackets());
  ASSERT_EQ(0, f.InsertPcmu(1, 0));
  EXPECT_EQ(1, log.Count("NetEQPackets IN buf.len=1, ssrc=1, new_seq=1, targetLevel="));
  ASSERT_EQ(0, f.Pull());
  EXPECT_EQ(1, log.Count("NetEQPackets OUT packetNum=1, packet_seq=1, operation=0, decodedLen=160"));
  NetEqNetworkStatistics stats;
  f.neteq->NetworkStatistics(&stats);
  EXPECT_EQ(1, log.Count("#neteq ser 0 target_ms "));
  EXPECT_EQ(1, log.Count(" current_real_ms  "));
  EXPECT_EQ(1u, stats.ssrc);
  // An unknown payload type, and one NetEq cannot play out at (L16 at 44.1 kHz).
  EXPECT_EQ(-1, f.neteq->InsertPacket(Header(99, 2, 160), reinterpret_cast<const uint8_t*>("x"), 1, 0));
  ASSERT_TRUE(f.neteq->RegisterPayloadType(105, AudioSdpFormat("L16", 44100, 1)));
  const uint8_t l16[882] = {};
  log.Clear();
  EXPECT_EQ(-1, f.neteq->InsertPacket(Header(105, 3, 320), l16, sizeof(l16), 0));
  EXPECT_EQ(1, log.Count("decodes at 44100 Hz, which NetEq cannot play out"));
  EXPECT_EQ(0, f.Pull());
  EXPECT_EQ(8000, f.frame.sample_rate_hz_);
}

TEST(NetEqImplTest, ARedBlockNamingRedIsDroppedAsUnknown) {
  NetEqFixture f;
  ASSERT_EQ(0, f.neteq->RegisterPayloadType(AudioDecoderKind::kRed, "red", 127));
  kiv_test::CapturingLogSink log;
  // One block, the final header naming RED itself.
  std::vector<uint8_t> red = {127};
  red.insert(red.end(), 20, 0xFF);
  EXPECT_EQ(-1, f.neteq->InsertPacket(Header(127, 1, 160), red.data(), red.size(), 0));
  EXPECT_EQ(1, log.CountExact("SplitAudio unknown payload type"));
  EXPECT_EQ(0, f.Pull());
}

TEST(NetEqImplTest, NoPullForTwoSecondsShrinksTheBufferUntilPullsResume) {
  NetEqConfig config;
  config.max_packets_in_buffer = 200;
  NetEqFixture f(config);
  ASSERT_EQ(0, f.InsertPcmu(1, 0));
  EXPECT_EQ(200, f.BufferMaximum());  // Never pulled: nothing changes.
  ASSERT_EQ(0, f.Pull());
  f.clock.AdvanceTimeMillis(2500);
  ASSERT_EQ(0, f.InsertPcmu(2, 160));
  EXPECT_EQ(50, f.BufferMaximum());
  ASSERT_EQ(0, f.InsertPcmu(3, 320));
  EXPECT_EQ(50, f.BufferMaximum());
  ASSERT_EQ(0, f.Pull());
  ASSERT_EQ(0, f.InsertPcmu(4, 480));
  EXPECT_EQ(200, f.BufferMaximum());
}

TEST(NetEqImplTest, HeadersWithAnArrivalTimeReportTheDownlinkDelay) {
  NetEqFixture f;
  AudioChainStatsImpl* chain = AudioChainStatsImpl::Global();
  constexpr uint32_t kTimed = 0x7E57, kUntimed = 0x7E58;
  // Three seconds of packets that waited 30 and 40 ms in turn before NetEq.
  for (uint16_t seq = 0; seq < 150; ++seq) {
    RtpHeaderInfo header = Header(0, seq, seq * 160u, kTimed);
    header.arrival_time_ms = static_cast<uint32_t>(rtc::TimeMillis() - (seq % 2 ? 40 : 30));
    ASSERT_EQ(0, f.InsertPcmu(header));
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(0, f.Pull());
      f.clock.AdvanceTimeMillis(10);
    }
  }
  int32_t max_ms = 0, min_ms = 0, average_ms = 0;
  ASSERT_TRUE(chain->GetDownlinkSummary(kTimed, &max_ms, &min_ms, &average_ms));
  EXPECT_EQ(40, max_ms);
  EXPECT_EQ(30, min_ms);
  EXPECT_EQ(35, average_ms);
  // A header without the time reports nothing.
  for (uint16_t seq = 0; seq < 150; ++seq) {
    ASSERT_EQ(0, f.InsertPcmu(seq, seq * 160u, kUntimed));
    f.clock.AdvanceTimeMillis(20);
  }
  EXPECT_FALSE(chain->GetDownlinkSummary(kUntimed, &max_ms, &min_ms, &average_ms));
  chain->RemoveDownlink(kTimed);
}

TEST(NetEqImplTest, ANewSsrcFlushesTheBuffer) {
  NetEqFixture f;
  for (uint16_t i = 0; i < 3; ++i)
    ASSERT_EQ(0, f.InsertPcmu(i, i * 160u));
  EXPECT_EQ(3, f.BufferedPackets());
  ASSERT_EQ(0, f.InsertPcmu(100, 50000, 2));
  EXPECT_EQ(1, f.BufferedPackets());
  EXPECT_EQ(0, f.neteq->RemovePayloadType(77));  // Unknown: still 0.
  EXPECT_FALSE(f.neteq->SetMinimumDelay(10000));
  EXPECT_FALSE(f.neteq->SetMaximumDelay(-1));
  EXPECT_TRUE(f.neteq->SetSyncDesiredDelay(123456));
}

TEST(NetEqImplTest, LossExpandsFadesToNoiseMergesAndLongLossStartsOver) {
  NetEqFixture f;
  EXPECT_FALSE(f.neteq->GetPlayoutTimestamp());  // Before the first packet.
  kiv_test::CapturingLogSink log;
  uint16_t seq = 0;
  uint32_t ts = 0;
  auto play = [&](int packets) {
    for (int i = 0; i < packets; ++i) {
      ASSERT_EQ(0, f.InsertPcmu(seq++, ts));
      ts += 160;
      for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(0, f.Pull());
        f.clock.AdvanceTimeMillis(10);
      }
    }
  };
  play(50);
  EXPECT_EQ(AudioFrame::kNormalSpeech, f.frame.speech_type_);
  EXPECT_TRUE(f.neteq->GetPlayoutTimestamp());
  // The stream stops: concealment (1), then only noise (3).
  std::vector<AudioFrame::SpeechType> types;
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(0, f.Pull());
    types.push_back(f.frame.speech_type_);
    f.clock.AdvanceTimeMillis(10);
    seq++;
    ts += 80;
  }
  EXPECT_EQ(AudioFrame::kPLC, types.front());
  EXPECT_EQ(AudioFrame::kPLCCNG, types.back());
  // Packets again: the first is merged into the concealment.
  log.Clear();
  play(5);
  EXPECT_EQ(1, log.Count("operation=1, "));
  EXPECT_EQ(AudioFrame::kNormalSpeech, f.frame.speech_type_);
  // More than 100 expansions in a row: a packet then starts the stream over.
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(0, f.Pull());
    f.clock.AdvanceTimeMillis(10);
  }
  seq += 100;
  ts += 150 * 80;
  play(5);
  EXPECT_EQ(AudioFrame::kNormalSpeech, f.frame.speech_type_);
}

// Frames that never decode.
class FailingDecoder : public test::FakeAudioDecoder {
 public:
  FailingDecoder() : FakeAudioDecoder(8000) {}
  std::vector<EncodedAudioFrameResult> ParsePayload(rtc::Buffer&&, uint32_t timestamp) override {
    std::vector<EncodedAudioFrameResult> results;
    results.emplace_back(timestamp, 0, std::make_unique<test::FakeEncodedFrame>(160));
    return results;
  }
};

TEST(NetEqImplTest, ADecoderErrorStillGivesTenMillisecondsOfConcealment) {
  NetEqFixture f;
  FailingDecoder decoder;
  ASSERT_EQ(0, f.neteq->RegisterExternalDecoder(&decoder, AudioDecoderKind::kArbitrary, "failing", 100));
  kiv_test::CapturingLogSink log;
  const uint8_t payload[10] = {1};
  for (uint16_t i = 0; i < 10; ++i) {
    ASSERT_EQ(0, f.neteq->InsertPacket(Header(100, i, i * 160u), payload, sizeof(payload), 0));
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(0, f.Pull());
      EXPECT_EQ(80u, f.frame.samples_per_channel_);
      f.clock.AdvanceTimeMillis(10);
    }
  }
  const uint64_t errors = static_cast<NetEqImpl*>(f.neteq.get())->decoder_error_pulls();
  EXPECT_GE(errors, 5u);
  EXPECT_EQ(1, log.CountExact("Decode error"));  // Logged once for the burst.
}

TEST(NetEqImplTest, SidPacketsPlayAsComfortNoise) {
  NetEqFixture f;
  ASSERT_TRUE(f.neteq->RegisterPayloadType(13, AudioSdpFormat("cn", 8000, 1)));
  uint16_t seq = 0;
  uint32_t ts = 0;
  for (int i = 0; i < 20; ++i, ++seq, ts += 160) {
    ASSERT_EQ(0, f.InsertPcmu(seq, ts));
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(0, f.Pull());
      f.clock.AdvanceTimeMillis(10);
    }
  }
  EXPECT_EQ(AudioFrame::kNormalSpeech, f.frame.speech_type_);
  const uint8_t sid[] = {40, 128, 128, 128};  // Level and reflection coefficients.
  for (int i = 0; i < 5; ++i, ++seq, ts += 800) {
    ASSERT_EQ(0, f.neteq->InsertPacket(Header(13, seq, ts), sid, sizeof(sid), 0));
    for (int k = 0; k < 10; ++k) {
      ASSERT_EQ(0, f.Pull());
      f.clock.AdvanceTimeMillis(10);
    }
  }
  EXPECT_EQ(AudioFrame::kCNG, f.frame.speech_type_);
  EXPECT_EQ(AudioFrame::kVadUnknown, f.frame.vad_activity_);  // The VAD is off by default.
  EXPECT_FALSE(f.neteq->GetPlayoutTimestamp());  // None during comfort noise.
}

TEST(NetEqImplTest, MissingPacketsReachTheNackList) {
  NetEqFixture f;
  f.neteq->EnableNack(100);
  // A burst ahead of playout with 20 and 21 missing: both are more than two
  // packets older than the newest (the tracker's threshold), so both are asked for.
  for (uint16_t seq = 0; seq < 25; ++seq) {
    if (seq != 20 && seq != 21)
      ASSERT_EQ(0, f.InsertPcmu(seq, seq * 160u));
    if (seq < 2) {
      ASSERT_EQ(0, f.Pull());
      f.clock.AdvanceTimeMillis(10);
    }
  }
  EXPECT_EQ((std::vector<uint16_t>{20, 21}), f.neteq->GetNackList(0));
  f.neteq->DisableNack();
  EXPECT_TRUE(f.neteq->GetNackList(0).empty());
}

TEST(NetEqImplTest, InsertAndPullAreTraceEvents) {
  ASSERT_TRUE(kNetEqImplTraceHooks);
  NetEqFixture f;
  kiv_test::RecordedTraceEvents events;
  ASSERT_EQ(0, f.InsertPcmu(1, 0));
  ASSERT_EQ(0, f.Pull());
  EXPECT_EQ((std::vector<std::string>{"B webrtc NetEqImpl::InsertPacket", "E webrtc NetEqImpl::InsertPacket",
                                      "B webrtc NetEqImpl::GetAudio", "E webrtc NetEqImpl::GetAudio"}),
            events.TextsNamed("NetEqImpl::"));
}

TEST(NetEqImplTest, AnUnknownPlayoutModeKeepsTheStreamPlaying) {
  NetEqFixture f;
  kiv_test::CapturingLogSink log;
  f.neteq->SetPlayoutMode(7);
  EXPECT_EQ(1, log.CountExact("SetPlayoutMode: unknown playout mode 7"));
  EXPECT_EQ(NetEqConfig::kPlayoutOn, f.neteq->PlayoutMode());
  ASSERT_EQ(0, f.InsertPcmu(1, 0));
  ASSERT_EQ(0, f.Pull());
  EXPECT_EQ(80u, f.frame.samples_per_channel_);
}

}  // namespace
}  // namespace webrtc
