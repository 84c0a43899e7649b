// NetEq driven by packet schedules on the fake clock: real encoders, seeded
// loss, jitter and duplicates, and the outcomes measured on the output.

#include <string.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_decoder_opus.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/test/packet_schedule.h"
#include "webrtc/modules/audio_coding/neteq/test/schedule_streams.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

using test::kOpus16;
using test::kOpus48;
using test::kPcmu;
using test::ScheduleCodec;
using test::ToneSchedule;
constexpr int64_t kStartMs = test::kScheduleStartMs;

std::unique_ptr<AudioEncoder> MakeEncoder(const ScheduleCodec& codec) {
  return test::MakeScheduleEncoder(codec);
}
std::unique_ptr<NetEq> MakeNetEq(const ScheduleCodec& codec) {
  return test::MakeScheduleNetEq(codec);
}

// The frequency of the strongest bin of the output (4096-point periodogram).
double StrongestHz(const std::vector<int16_t>& audio, size_t from, int rate) {
  // The spectrum covers the audio from `from` to the end, so callers can leave out the start-up
  // phase.
  const std::vector<double> power = kiv_test::PowerSpectrum(&audio[from], audio.size() - from, 4096);
  size_t best = 1;
  // Bin 0 is skipped so that a constant offset cannot win over the tone.
  for (size_t k = 1; k < power.size(); ++k)
    if (power[k] > power[best])
      best = k;
  // One bin is rate / 4096 wide. At 8 kHz, 1000 Hz is exactly bin 512; at 48 kHz it falls between
  // bins, and bin 85 reads as 996 Hz.
  return static_cast<double>(best) * rate / 4096.0;
}

TEST(NetEqScheduleTest, EveryPullGivesTenMillisecondsThroughEveryImpairment) {
  for (const ScheduleCodec& codec : {kPcmu, kOpus16, kOpus48}) {
    SCOPED_TRACE(codec.label);
    // The clock is created inside the loop, so each codec starts from fresh time.
    rtc::ScopedFakeClock clock;
    std::unique_ptr<NetEq> neteq = MakeNetEq(codec);
    test::Impairments impairments;
    impairments.loss = 0.1;
    impairments.jitter_ms = 60;
    impairments.duplicate = 0.05;
    // A fixed seed makes a failure repeatable.
    impairments.seed = 7;
    const auto packets = test::Impair(ToneSchedule(codec, 10), impairments);
    const test::ScheduleOutcome outcome = test::RunSchedule(neteq.get(), packets, kStartMs, 10000, &clock);
    EXPECT_EQ(0, outcome.failed_pulls);
    EXPECT_EQ(0, outcome.wrong_length_pulls);
    // 10 s are 1000 pulls of a hundredth of a second each, which is 80 samples per pull at 8 kHz
    // and 80000 in total.
    EXPECT_EQ(1000u * static_cast<size_t>(codec.inst.plfreq / 100), outcome.audio.size());
    // The tone is heard (-13.3 dBFS sent), not silence.
    const size_t second = static_cast<size_t>(codec.inst.plfreq);
    // The first second is left out, and the limit leaves 3.7 dB for what concealment takes off the
    // level.
    EXPECT_GT(kiv_test::RmsDbfs(&outcome.audio[second], outcome.audio.size() - second), -17.0);
  }
}

TEST(NetEqScheduleTest, JitterFreeStreamHoldsThreePacketsWithoutStretching) {
  for (const ScheduleCodec& codec : {kPcmu, kOpus16, kOpus48}) {
    SCOPED_TRACE(codec.label);
    rtc::ScopedFakeClock clock;
    std::unique_ptr<NetEq> neteq = MakeNetEq(codec);
    NetEqNetworkStatistics stats;
    // The audio is not looked at here; the run serves to fill the statistics, which are read once
    // at one second to drop the start-up and again at the end.
    test::RunSchedule(neteq.get(), ToneSchedule(codec, 8), kStartMs, 8000, &clock,
                      [&](int64_t t, const AudioFrame&) {
                        if (t == kStartMs + 1000)
                          neteq->NetworkStatistics(&stats);  // The rates restart here.
                      });
    neteq->NetworkStatistics(&stats);
    // The target is three packets, not a fixed time: with the 40 ms packets of 16 kHz Opus it is
    // 120 ms.
    EXPECT_EQ(3 * codec.packet_ms, stats.preferred_buffer_size_ms);
    EXPECT_EQ(0, stats.expand_rate);
    EXPECT_EQ(0, stats.accelerate_rate);
  }
}

TEST(NetEqScheduleTest, UniformJitterSetsThePreferredBufferAndRarelyExpands) {
  rtc::ScopedFakeClock clock;
  std::unique_ptr<NetEq> neteq = MakeNetEq(kPcmu);
  test::Impairments impairments;
  impairments.jitter_ms = 60;
  impairments.seed = 3;
  NetEqNetworkStatistics stats;
  test::RunSchedule(neteq.get(), test::Impair(ToneSchedule(kPcmu, 30), impairments), kStartMs, 30000, &clock,
                    [&](int64_t t, const AudioFrame&) {
                      // The first five seconds give the delay estimate time to settle, so
                      // expansion during that phase does not count against the limit below.
                      if (t == kStartMs + 5000)
                        neteq->NetworkStatistics(&stats);
                    });
  neteq->NetworkStatistics(&stats);
  // The lower bound is the 60 ms of jitter plus one 20 ms packet. The upper one catches a target
  // that keeps growing.
  EXPECT_GE(stats.preferred_buffer_size_ms, 80);
  EXPECT_LE(stats.preferred_buffer_size_ms, 200);
  // The rate is a fraction of 16384, so the limit of 163 is about 1 %.
  EXPECT_LT(stats.speech_expand_rate, 16384 / 100);
}

TEST(NetEqScheduleTest, RandomLossIsCountedAndTheToneSurvives) {
  struct Case {
    double loss;
    double level_tolerance_db;
  };
  // Allows 1 dB of level change for each 10 % of loss, since concealment fades and more of it
  // lowers the average.
  const Case kCases[] = {{0.1, 1.0}, {0.2, 2.0}, {0.3, 3.0}};
  for (const ScheduleCodec& codec : {kPcmu, kOpus16, kOpus48}) {
    SCOPED_TRACE(codec.label);
    const int rate = codec.inst.plfreq;
    const size_t steady_from = static_cast<size_t>(rate);  // Skip the first second.
    rtc::ScopedFakeClock clock;
    // The reference level is measured per codec without loss, so codec gain and start-up do not
    // enter the comparison of the lossy runs.
    double clean_level = 0;
    {
      std::unique_ptr<NetEq> neteq = MakeNetEq(codec);
      const auto out = test::RunSchedule(neteq.get(), ToneSchedule(codec, 10), kStartMs, 10000, &clock);
      clean_level = kiv_test::RmsDbfs(&out.audio[steady_from], out.audio.size() - steady_from);
    }
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.loss);
      // Each lossy run has its own clock, nested inside the one that the clean run used, so its
      // schedule begins at the start time again.
      rtc::ScopedFakeClock run_clock;
      std::unique_ptr<NetEq> neteq = MakeNetEq(codec);
      test::Impairments impairments;
      impairments.loss = c.loss;
      impairments.seed = 11;
      size_t dropped = 0;
      const auto clean = ToneSchedule(codec, 10);
      const auto packets = test::Impair(clean, impairments, &dropped);
      NetEqNetworkStatistics stats;
      const auto out = test::RunSchedule(neteq.get(), packets, kStartMs, 10000, &run_clock,
                                         [&](int64_t t, const AudioFrame&) {
                                           if (t == kStartMs + 1000)
                                             neteq->NetworkStatistics(&stats);
                                         });
      neteq->NetworkStatistics(&stats);
      // Compares with the share actually dropped and not with the nominal loss, because a random
      // draw can miss its target: 52 of 500 packets would be 10.4 %.
      const double scheduled = 100.0 * static_cast<double>(dropped) / clean.size();
      // The reported rate is converted from a fraction of 16384 to percent, with a tolerance of
      // two percentage points.
      EXPECT_NEAR(scheduled, 100.0 * stats.packet_loss_rate / 16384.0, 2.0);
      // The tolerance is two bins: 3.9 Hz at 8 kHz and 23.4 Hz at 48 kHz.
      EXPECT_NEAR(1000.0, StrongestHz(out.audio, steady_from, rate), 2.0 * rate / 4096.0);
      EXPECT_NEAR(clean_level, kiv_test::RmsDbfs(&out.audio[steady_from], out.audio.size() - steady_from),
                  c.level_tolerance_db);
    }
  }
}

TEST(NetEqScheduleTest, CodecAndSsrcSwitchesKeepTheOutputGoing) {
  rtc::ScopedFakeClock clock;
  // The output starts at the PCMU rate, so the change to 16 kHz has to come from the Opus packets
  // themselves.
  NetEqConfig config;
  config.sample_rate_hz = 8000;
  std::unique_ptr<NetEq> neteq = NetEq::Create(config, CreateAudioDecoderFactory());
  ASSERT_EQ(0, neteq->RegisterPayloadType(kPcmu.kind, "pcmu", 0));
  ASSERT_EQ(0, neteq->RegisterPayloadType(kOpus16.kind, "opus", 120));
  // PCMU for 3 s, Opus 16 kHz on a new SSRC for 3 s, PCMU again on the first.
  std::vector<test::ScheduledPacket> packets = ToneSchedule(kPcmu, 3);
  std::unique_ptr<AudioEncoder> opus = MakeEncoder(kOpus16);
  // The new segment changes the SSRC, and it has its own sequence number and timestamp start, so
  // nothing in its numbering continues the first stream.
  auto second = test::EncodeSchedule(opus.get(), kiv_test::SoxSine(16000, 1000, 10000, 3), 0x9999, 7, 90000,
                                     kStartMs + 3000);
  std::unique_ptr<AudioEncoder> pcmu = MakeEncoder(kPcmu);
  auto third = test::EncodeSchedule(pcmu.get(), kiv_test::SoxSine(8000, 1000, 10000, 3), 0x1234, 400, 30000,
                                    kStartMs + 6000);
  // Segments are appended in order of their start times, which are 3 s apart.
  packets.insert(packets.end(), second.begin(), second.end());
  packets.insert(packets.end(), third.begin(), third.end());
  std::vector<int> rates;
  const test::ScheduleOutcome outcome =
      test::RunSchedule(neteq.get(), packets, kStartMs, 9000, &clock, [&](int64_t t, const AudioFrame& frame) {
        // Samples the rate in the middle of each second, half a second away from a switch. That
        // gives nine values in 9 s, three for each segment.
        if ((t - kStartMs) % 1000 == 500)
          rates.push_back(frame.sample_rate_hz_);
      });
  EXPECT_EQ(0, outcome.failed_pulls);
  EXPECT_EQ(0, outcome.wrong_length_pulls);
  EXPECT_EQ(0, outcome.insert_failures);
  EXPECT_EQ((std::vector<int>{8000, 8000, 8000, 16000, 16000, 16000, 8000, 8000, 8000}), rates);
  // Each segment is heard: at most 100 ms of concealment around a switch.
  int concealed = 0;
  for (AudioFrame::SpeechType type : outcome.speech_types)
    concealed += type != AudioFrame::kNormalSpeech;
  // A pull is 10 ms, so 30 pulls are 300 ms: 100 ms for the start and for each of the two
  // switches.
  EXPECT_LE(concealed, 30);
}

// A buzz (voiced for Opus's pitch analysis) then comfort noise: the voiced
// flag follows the decoder's pitch and holds its last value through SID pulls.
TEST(NetEqScheduleTest, VoicedFlagFollowsTheDecodedPitchAndHoldsThroughComfortNoise) {
  rtc::ScopedFakeClock clock;
  std::unique_ptr<NetEq> neteq = MakeNetEq(kOpus16);
  ASSERT_TRUE(neteq->RegisterPayloadType(98, AudioSdpFormat("cn", 16000, 1)));
  std::unique_ptr<AudioEncoder> encoder = MakeEncoder(kOpus16);
  const std::vector<int16_t> buzz = kiv_test::Sox(16000, {"synth", "3", "sawtooth", "140", "vol", "0.3"});
  ASSERT_FALSE(buzz.empty());
  std::vector<test::ScheduledPacket> packets = test::EncodeSchedule(encoder.get(), buzz, 0x1234, 100, 5000, kStartMs);
  // The buzz ends with a packet a reference decoder finds voiced (a few
  // frames of a buzz decode without pitch).
  AudioDecoderOpusImpl reference(1, 16000);
  // Holds the index one past the last voiced packet, which makes it directly usable as the new
  // size.
  size_t voiced_end = 0;
  // Packets go through one decoder in order, because Opus decoding depends on the state left by
  // earlier packets.
  for (size_t i = 0; i < packets.size(); ++i) {
    int16_t decoded[5760];
    AudioDecoder::SpeechType type;
    // A 40 ms packet at 16 kHz decodes to 640 samples. The buffer has room for 5760, the 120 ms
    // maximum of an Opus packet at 48 kHz.
    ASSERT_EQ(640, reference.Decode(packets[i].payload.data(), packets[i].payload.size(), 16000, sizeof(decoded),
                                    decoded, &type));
    if (reference.last_pitch() > 0)
      voiced_end = i + 1;
  }
  // Makes sure that cutting at the last voiced packet leaves more than half of the buzz for the
  // voiced count.
  ASSERT_GT(voiced_end, packets.size() / 2);
  // Ending on a voiced packet means the flag to be held is true. Had it been false, holding it
  // could not be told from clearing it.
  packets.resize(voiced_end);
  // SID packets every 100 ms after the last speech packet, for 2 s.
  const test::ScheduledPacket last = packets.back();
  for (int i = 1; i <= 20; ++i) {
    test::ScheduledPacket sid;
    sid.arrival_ms = last.arrival_ms + 100 * i;
    // The numbers follow on without a gap, so the pauses between SID packets do not look like
    // loss.
    sid.sequence_number = static_cast<uint16_t>(last.sequence_number + i);
    // The first SID starts right after the last 640-sample packet, and the next ones are 1600
    // samples, or 100 ms, apart: offsets 640, 2240, 3840.
    sid.timestamp = last.timestamp + 640 + 1600 * (i - 1);
    sid.payload_type = 98;
    sid.ssrc = last.ssrc;
    sid.payload = {40, 128, 128, 128};
    packets.push_back(sid);
  }
  int voiced_speech_pulls = 0, speech_pulls = 0, cng_pulls = 0;
  bool voiced_before_cng = false, voiced_changed_in_cng = false;
  // 5.5 s cover the buzz of at most 3 s and the 2 s of SID packets.
  test::RunSchedule(neteq.get(), packets, kStartMs, 5500, &clock, [&](int64_t, const AudioFrame& frame) {
    if (frame.speech_type_ == AudioFrame::kNormalSpeech) {
      ++speech_pulls;
      voiced_speech_pulls += frame.voiced_;
    }
    // Pulls other than comfort noise, concealment included, update the value, so the comparison is
    // with the last pull before the noise began.
    if (frame.speech_type_ != AudioFrame::kCNG) {
      voiced_before_cng = frame.voiced_;
    } else {
      ++cng_pulls;
      // Once set, this stays set, so a single changed pull fails the test even if the flag returns
      // later.
      voiced_changed_in_cng |= frame.voiced_ != voiced_before_cng;
    }
  });
  EXPECT_GT(voiced_speech_pulls, speech_pulls / 2);  // Most of the buzz decodes voiced (two thirds here).
  EXPECT_TRUE(voiced_before_cng);
  // Requires more than one second of comfort noise; otherwise the check that the flag holds could
  // pass with hardly a pull to test it.
  EXPECT_GT(cng_pulls, 100);
  EXPECT_FALSE(voiced_changed_in_cng);

  // G.711 reports no pitch: never voiced.
  rtc::ScopedFakeClock pcmu_clock;
  // A new instance on its own clock, so no voiced value is left over from the Opus stream.
  std::unique_ptr<NetEq> pcmu = MakeNetEq(kPcmu);
  int voiced_pulls = 0;
  test::RunSchedule(pcmu.get(), ToneSchedule(kPcmu, 2), kStartMs, 2000, &pcmu_clock,
                    [&](int64_t, const AudioFrame& frame) { voiced_pulls += frame.voiced_; });
  EXPECT_EQ(0, voiced_pulls);
}

}  // namespace
}  // namespace webrtc
