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
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/test/packet_schedule.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

constexpr int64_t kStartMs = 1000000;

CodecInst Inst(int pltype, const char* name, int plfreq, int pacsize, size_t channels, int rate) {
  CodecInst inst = {pltype, "", plfreq, pacsize, channels, rate};
  strncpy(inst.plname, name, sizeof(inst.plname) - 1);
  return inst;
}

// The three streams the schedules run: PCMU 20 ms, Opus 16 kHz 40 ms on
// PT 120, Opus 48 kHz 20 ms on PT 121.
struct Codec {
  const char* label;
  CodecInst inst;
  AudioDecoderKind kind;
  int packet_ms;
};
const Codec kPcmu = {"PCMU", Inst(0, "PCMU", 8000, 160, 1, 64000), AudioDecoderKind::kPcmU, 20};
const Codec kOpus16 = {"opus16", Inst(120, "opus", 16000, 640, 1, 16000), AudioDecoderKind::kOpus16kHz, 40};
const Codec kOpus48 = {"opus48", Inst(121, "opus", 48000, 960, 1, 64000), AudioDecoderKind::kOpus, 20};

std::unique_ptr<AudioEncoder> MakeEncoder(const Codec& codec) {
  if (strcasecmp(codec.inst.plname, "opus") == 0)
    return std::make_unique<AudioEncoderOpus>(codec.inst);
  return std::make_unique<AudioEncoderPcmU>(codec.inst);
}

std::unique_ptr<NetEq> MakeNetEq(const Codec& codec) {
  NetEqConfig config;
  config.sample_rate_hz = codec.inst.plfreq;
  std::unique_ptr<NetEq> neteq = NetEq::Create(config, CreateAudioDecoderFactory());
  EXPECT_EQ(0, neteq->RegisterPayloadType(codec.kind, codec.inst.plname, static_cast<uint8_t>(codec.inst.pltype)));
  return neteq;
}

std::vector<test::ScheduledPacket> ToneSchedule(const Codec& codec, double seconds) {
  std::unique_ptr<AudioEncoder> encoder = MakeEncoder(codec);
  const std::vector<int16_t> tone = kiv_test::SoxSine(codec.inst.plfreq, 1000, 10000, seconds);
  EXPECT_FALSE(tone.empty());
  return test::EncodeSchedule(encoder.get(), tone, 0x1234, 100, 5000, kStartMs);
}

// The frequency of the strongest bin of the output (4096-point periodogram).
double StrongestHz(const std::vector<int16_t>& audio, size_t from, int rate) {
  const std::vector<double> power = kiv_test::PowerSpectrum(&audio[from], audio.size() - from, 4096);
  size_t best = 1;
  for (size_t k = 1; k < power.size(); ++k)
    if (power[k] > power[best])
      best = k;
  return static_cast<double>(best) * rate / 4096.0;
}

TEST(NetEqScheduleTest, EveryPullGivesTenMillisecondsThroughEveryImpairment) {
  for (const Codec& codec : {kPcmu, kOpus16, kOpus48}) {
    SCOPED_TRACE(codec.label);
    rtc::ScopedFakeClock clock;
    std::unique_ptr<NetEq> neteq = MakeNetEq(codec);
    test::Impairments impairments;
    impairments.loss = 0.1;
    impairments.jitter_ms = 60;
    impairments.duplicate = 0.05;
    impairments.seed = 7;
    const auto packets = test::Impair(ToneSchedule(codec, 10), impairments);
    const test::ScheduleOutcome outcome = test::RunSchedule(neteq.get(), packets, kStartMs, 10000, &clock);
    EXPECT_EQ(0, outcome.failed_pulls);
    EXPECT_EQ(0, outcome.wrong_length_pulls);
    EXPECT_EQ(1000u * static_cast<size_t>(codec.inst.plfreq / 100), outcome.audio.size());
    // The tone is heard (-13.3 dBFS sent), not silence.
    const size_t second = static_cast<size_t>(codec.inst.plfreq);
    EXPECT_GT(kiv_test::RmsDbfs(&outcome.audio[second], outcome.audio.size() - second), -17.0);
  }
}

TEST(NetEqScheduleTest, JitterFreeStreamHoldsThreePacketsWithoutStretching) {
  for (const Codec& codec : {kPcmu, kOpus16, kOpus48}) {
    SCOPED_TRACE(codec.label);
    rtc::ScopedFakeClock clock;
    std::unique_ptr<NetEq> neteq = MakeNetEq(codec);
    NetEqNetworkStatistics stats;
    test::RunSchedule(neteq.get(), ToneSchedule(codec, 8), kStartMs, 8000, &clock,
                      [&](int64_t t, const AudioFrame&) {
                        if (t == kStartMs + 1000)
                          neteq->NetworkStatistics(&stats);  // The rates restart here.
                      });
    neteq->NetworkStatistics(&stats);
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
                      if (t == kStartMs + 5000)
                        neteq->NetworkStatistics(&stats);
                    });
  neteq->NetworkStatistics(&stats);
  EXPECT_GE(stats.preferred_buffer_size_ms, 80);
  EXPECT_LE(stats.preferred_buffer_size_ms, 200);
  EXPECT_LT(stats.speech_expand_rate, 16384 / 100);
}

TEST(NetEqScheduleTest, RandomLossIsCountedAndTheToneSurvives) {
  struct Case {
    double loss;
    double level_tolerance_db;
  };
  const Case kCases[] = {{0.1, 1.0}, {0.2, 2.0}, {0.3, 3.0}};
  for (const Codec& codec : {kPcmu, kOpus16}) {
    SCOPED_TRACE(codec.label);
    const int rate = codec.inst.plfreq;
    const size_t steady_from = static_cast<size_t>(rate);  // Skip the first second.
    rtc::ScopedFakeClock clock;
    double clean_level = 0;
    {
      std::unique_ptr<NetEq> neteq = MakeNetEq(codec);
      const auto out = test::RunSchedule(neteq.get(), ToneSchedule(codec, 10), kStartMs, 10000, &clock);
      clean_level = kiv_test::RmsDbfs(&out.audio[steady_from], out.audio.size() - steady_from);
    }
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.loss);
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
      const double scheduled = 100.0 * static_cast<double>(dropped) / clean.size();
      EXPECT_NEAR(scheduled, 100.0 * stats.packet_loss_rate / 16384.0, 2.0);
      EXPECT_NEAR(1000.0, StrongestHz(out.audio, steady_from, rate), 2.0 * rate / 4096.0);
      EXPECT_NEAR(clean_level, kiv_test::RmsDbfs(&out.audio[steady_from], out.audio.size() - steady_from),
                  c.level_tolerance_db);
    }
  }
}

}  // namespace
}  // namespace webrtc
