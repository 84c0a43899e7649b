/*
 * Checks the gain tables, the curve built from them, the speech detector and the compressor that
 * joins them, first on exact values and then on generated noise, speech and tones. MakeDigital
 * prepares a state as initialisation followed by the gain table, and Compress runs a signal
 * through it frame by frame. That state is passed by pointer and keeps its envelopes and last
 * gain, so one test can settle it on quiet noise before a loud tone arrives.
 */
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/modules/audio_processing/agc/agc_digital.h"
#include "webrtc/modules/audio_processing/agc/agc_tables.h"

namespace webrtc {
namespace {

// 65536 is unity and gives 0 dB; a gain of 0 gives minus infinity.
double GainDb(int32_t q16) { return 20 * log10(q16 / 65536.0); }

TEST(AgcTablesTest, FollowTheirRules) {
  const AgcTables& t = GetAgcTables();
  EXPECT_EQ(256, t.generator[0]);
  EXPECT_EQ(485, t.generator[1]);
  EXPECT_EQ(786, t.generator[2]);
  EXPECT_EQ(46905, t.generator[127]);
  // The generator holds 256 * log2(1 + e^k), for example 485 for k = 1. The curve code
  // interpolates with the unsigned difference of neighbours, so the entries have to keep rising,
  // including the extended ones past 127.
  for (int k = 1; k < kAgcGeneratorEntriesExtended; ++k)
    EXPECT_GT(t.generator[k], t.generator[k - 1]) << k;
  EXPECT_EQ(4096, t.supplementary_gain[0]);
  EXPECT_EQ(12953, t.supplementary_gain[31]);
  EXPECT_EQ(1024, t.virtual_gain[0]);
  EXPECT_EQ(3072, t.virtual_gain[127]);
  EXPECT_EQ(1024, t.virtual_suppression[0]);
  EXPECT_EQ(102, t.virtual_suppression[127]);
  for (int i = 1; i < 128; ++i) {
    EXPECT_GT(t.virtual_gain[i], t.virtual_gain[i - 1]) << i;
    EXPECT_LT(t.virtual_suppression[i], t.virtual_suppression[i - 1]) << i;
  }
}

TEST(AgcTablesTest, EnergyThresholds) {
  struct Case {
    int db;
    int32_t expected;
  };
  // A higher number of dB means a lower threshold, by a factor of ten over 10 dB: 15 gives
  // 42440780 and 25 gives 4244080.
  const Case cases[] = {{20, 13420950}, {19, 16895980}, {21, 10660640}, {18, 21270780},
                        {22, 8468050},  {15, 42440780}, {25, 4244080}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, AgcEnergyThreshold(c.db)) << c.db;
}

TEST(AgcGainTableTest, DefaultCurveCompressesLoudAndLiftsQuiet) {
  int32_t table[kAgcGainTableSize];
  ASSERT_EQ(0, AgcGainTable(table, 9, 3, 1, 8));
  for (int i = 0; i < kAgcGainTableSize; ++i)
    printf("%d:%.2f ", i, GainDb(table[i]));
  printf("\n");
  // Entry 1 is full scale and gets minus the target, -3 dB. Entries lie 3 dB apart, so entry 0
  // falls to -6 dB and entry 2 reaches 0 dB. The plateau of 6 dB is the maximum gain for these
  // settings.
  EXPECT_NEAR(-6.0, GainDb(table[0]), 1.0);
  EXPECT_NEAR(0.0, GainDb(table[2]), 0.5);
  for (int i = 6; i < kAgcGainTableSize; ++i)
    EXPECT_NEAR(6.0, GainDb(table[i]), 1.0) << i;
  // Rising with the index, up to the ripple of the 2^x approximation on the
  // plateau (well under 0.01 dB).
  for (int i = 1; i < kAgcGainTableSize; ++i)
    EXPECT_GT(GainDb(table[i]), GainDb(table[i - 1]) - 0.01) << i;
}

TEST(AgcGainTableTest, RefusesCompressionTheCurveCannotHold) {
  // The index into the generator is (2 * compression + 1) / 3, truncated toward zero. That is why
  // -1 is still accepted, as index 0, while -2 gives -1 and 192 gives 128, both refused.
  struct Case {
    int16_t compression;
    int16_t target;
    uint8_t limiter;
    int16_t analog_target;
    int expected;
  };
  // 191 is the last compression whose curve fits; it interpolates past the
  // 128 generator entries. Extreme but accepted settings saturate, not wrap.
  const Case cases[] = {{192, 3, 1, 8, -1}, {-2, 3, 1, 8, -1},  {191, 3, 1, 8, 0},
                        {191, 0, 0, 4, 0},  {0, 31, 1, 4, 0},    {121, 31, 0, 121, 0},
                        {90, 0, 1, 45, 0},  {-1, 0, 0, 4, 0}};
  for (const Case& c : cases) {
    int32_t table[kAgcGainTableSize];
    EXPECT_EQ(c.expected, AgcGainTable(table, c.compression, c.target, c.limiter, c.analog_target))
        << c.compression << " " << c.target;
    // The entries of a refused call are not looked at, because the table was never filled. In an
    // accepted one a negative gain would betray a wrapped value.
    if (c.expected == 0) {
      for (int i = 1; i < kAgcGainTableSize; ++i)
        EXPECT_GE(table[i], 0) << c.compression << " entry " << i;
    }
  }
}

// The digital part set up as the instance does for a configuration.
AgcDigitalState MakeDigital(int16_t mode, int16_t compression, int16_t target, uint8_t limiter,
                            int16_t analog_target) {
  AgcDigitalState state;
  // Initialisation has to come before the table, because it clears `gain_table`. The state is
  // returned by value, so a test can copy it and run two equal compressors side by side.
  EXPECT_EQ(0, AgcDigitalInit(&state, mode));
  EXPECT_EQ(0, AgcGainTable(state.gain_table, compression, target, limiter, analog_target));
  return state;
}

// Runs `signal` frame by frame through the compressor (one band).
std::vector<int16_t> Compress(AgcDigitalState* state, const std::vector<int16_t>& signal,
                              int rate) {
  const size_t frame = rate == 8000 ? 80 : 160;
  // A tail shorter than one frame is dropped, so the output can be shorter than the signal;
  // callers measure both over out.size(). The state is not reset here, and a second call continues
  // where the first ended.
  std::vector<int16_t> out(signal.size() / frame * frame);
  for (size_t start = 0; start < out.size(); start += frame) {
    const int16_t* in = &signal[start];
    int16_t* o = &out[start];
    EXPECT_EQ(0, AgcDigitalProcess(state, &in, 1, &o, rate, 0));
  }
  return out;
}

TEST(AgcVadTest, SilenceGivesTheLowestLevelAndLowersTheRatio) {
  // The level rises by 2048 per doubling of the energy, and 0 counts as 1. The top value follows
  // from 31 doublings: -32768 + 31 * 2048 = 30720.
  EXPECT_EQ(-32768, AgcVadLevel(0));
  EXPECT_EQ(-32768, AgcVadLevel(1));
  EXPECT_EQ(-30720, AgcVadLevel(2));
  EXPECT_EQ(30720, AgcVadLevel(0x80000000u));
  // After quiet noise, silent frames pull the ratio down to its floor region.
  AgcVadState vad;
  AgcVadInit(&vad);
  const std::vector<int16_t> noise = kiv_test::SoxPinkNoise(16000, -60, 3);
  ASSERT_FALSE(noise.empty());
  int16_t ratio = 0;
  for (size_t s = 0; s + 160 <= noise.size(); s += 160)
    ratio = AgcVadProcess(&vad, &noise[s], 160);
  const std::vector<int16_t> silence(160, 0);
  int16_t previous = ratio;
  // Each silent frame must lower the ratio until it rests at -2048; the equality in the check
  // allows for frames after that floor is reached.
  for (int i = 0; i < 10; ++i) {
    ratio = AgcVadProcess(&vad, silence.data(), 160);
    EXPECT_TRUE(ratio < previous || ratio == -2048) << i << ": " << ratio;
    previous = ratio;
  }
  EXPECT_LT(ratio, -1000);
  EXPECT_GE(ratio, -2048);
}

TEST(AgcVadTest, SpeechAfterQuietRaisesTheRatioAtBothRates) {
  for (int rate : {8000, 16000}) {
    const size_t frame = rate / 100;
    const std::vector<int16_t> noise = kiv_test::SoxPinkNoise(rate, -60, 3);
    const std::vector<int16_t> speech = kiv_test::EspeakSpeech(rate, "one two three four five");
    ASSERT_FALSE(noise.empty());
    ASSERT_FALSE(speech.empty());
    AgcVadState vad;
    AgcVadInit(&vad);
    int16_t quiet_ratio = 0;
    // The detector hears 300 frames of quiet noise first, so the speech that follows is judged
    // against an adapted background and not against the initial state.
    for (size_t s = 0; s + frame <= noise.size(); s += frame)
      quiet_ratio = AgcVadProcess(&vad, &noise[s], frame);
    int16_t peak_ratio = -2048;
    for (size_t s = 0; s + frame <= speech.size(); s += frame)
      peak_ratio = std::max(peak_ratio, AgcVadProcess(&vad, &speech[s], frame));
    EXPECT_LT(quiet_ratio, 500) << rate;
    EXPECT_GT(peak_ratio, 1500) << rate;
    // More than 250 frames have been processed by now, so an exact 250 shows that the counter
    // stops there.
    EXPECT_EQ(250, vad.counter);
  }
}

TEST(AgcDigitalTest, RefusesUnknownRates) {
  AgcDigitalState state = MakeDigital(kAgcModeFixedDigital, 12, 3, 1, 12);
  // The output is filled with 7, so any write by a refused call would show. 160 samples are enough
  // for the accepted rates too, since 32000 and 48000 also take 160 per band.
  std::vector<int16_t> in(160, 1000), out(160, 7);
  const int16_t* i = in.data();
  int16_t* o = out.data();
  EXPECT_EQ(-1, AgcDigitalProcess(&state, &i, 1, &o, 44100, 0));
  EXPECT_EQ(-1, AgcDigitalProcess(&state, &i, 1, &o, 0, 0));
  EXPECT_EQ(std::vector<int16_t>(160, 7), out);
  for (uint32_t rate : {8000u, 16000u, 32000u, 48000u})
    EXPECT_EQ(0, AgcDigitalProcess(&state, &i, 1, &o, rate, 0)) << rate;
}

TEST(AgcDigitalTest, InPlaceMatchesSeparateOutputAndBandsShareTheGain) {
  const std::vector<int16_t> speech = kiv_test::EspeakSpeech(16000, "gain control");
  ASSERT_GE(speech.size(), 16000u);
  AgcDigitalState a = MakeDigital(kAgcModeAdaptiveDigital, 9, 3, 1, 8);
  // The copy is made after the table is filled, so both states start equal and any later
  // difference comes from the buffers alone.
  AgcDigitalState b = a;
  for (size_t s = 0; s + 160 <= speech.size(); s += 160) {
    // a: two identical bands into separate outputs; b: one band in place.
    const int16_t* in[2] = {&speech[s], &speech[s]};
    int16_t out0[160], out1[160];
    int16_t* out[2] = {out0, out1};
    // The gain is computed from the first band and applied to the others, so two identical bands
    // must come out identical, sample for sample.
    ASSERT_EQ(0, AgcDigitalProcess(&a, in, 2, out, 32000, 0));
    int16_t inplace[160];
    std::copy(&speech[s], &speech[s] + 160, inplace);
    int16_t* io = inplace;
    ASSERT_EQ(0, AgcDigitalProcess(&b, &io, 1, &io, 32000, 0));
    ASSERT_TRUE(std::equal(out0, out0 + 160, out1)) << s;
    ASSERT_TRUE(std::equal(out0, out0 + 160, inplace)) << s;
  }
}

TEST(AgcDigitalTest, SlowReleaseFollowsSpeechAndStopsForSteadyInput) {
  struct Case {
    int32_t ratio;
    int16_t mode;
    int16_t deviation;
    int16_t low_level;
    int32_t expected;
  };
  // 512 and 6048 both halve the full release; -32.5 becomes -33 because the arithmetic shift
  // rounds down. In fixed digital mode neither the deviation nor the low-level flag has an effect,
  // while in the adaptive modes the flag stops the release even at a deviation of 9000.
  const Case cases[] = {
      {2048, kAgcModeFixedDigital, 0, 0, -65},       {1025, kAgcModeFixedDigital, 0, 0, -65},
      {1024, kAgcModeFixedDigital, 0, 0, -65},       {512, kAgcModeFixedDigital, 0, 0, -33},
      {-1, kAgcModeFixedDigital, 0, 0, 0},           {2048, kAgcModeFixedDigital, 0, 1, -65},
      {2048, kAgcModeAdaptiveDigital, 3999, 0, 0},   {2048, kAgcModeAdaptiveAnalog, 3999, 0, 0},
      {2048, kAgcModeAdaptiveDigital, 4000, 0, 0},   {2048, kAgcModeAdaptiveDigital, 6048, 0, -33},
      {2048, kAgcModeAdaptiveDigital, 8095, 0, -65}, {2048, kAgcModeAdaptiveDigital, 8096, 0, -65},
      {2048, kAgcModeAdaptiveDigital, 9000, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, AgcSlowEnvelopeDecay(c.ratio, c.mode, c.deviation, c.low_level))
        << c.ratio << " mode " << c.mode << " deviation " << c.deviation;
  }
}

TEST(AgcDigitalTest, GateScalesTheGainAboveTheLowestEntry) {
  struct Case {
    int32_t gate;
    int32_t factor;
  };
  // The factor moves in steps of 32: 2468 is 32 below the end and gives 179, while 2469 is only 31
  // below and stays at 178. A gate of 1 gives 178 + 78 = 256, so the slope joins the constant part
  // without a jump.
  const Case cases[] = {{-100, 256}, {0, 256}, {1, 256}, {2468, 179}, {2469, 178},
                        {2499, 178}, {2500, 178}, {9000, 178}, {2500 - 32 * 40, 218}};
  for (const Case& c : cases)
    EXPECT_EQ(c.factor, AgcGateFactor(c.gate)) << c.gate;
}

// The instance's fixed digital settings for compression 9 and target 3.
AgcDigitalState MakeFixedDigital() { return MakeDigital(kAgcModeFixedDigital, 12, 3, 1, 12); }

// Speech scaled so its RMS (or its peak) sits at `dbfs`.
std::vector<int16_t> ScaledSpeech(int rate, double dbfs, bool by_peak) {
  std::vector<int16_t> speech =
      kiv_test::EspeakSpeech(rate, "the quick brown fox jumps over the lazy dog");
  if (speech.empty())
    return speech;
  // Starting at 1 keeps the logarithm below finite for an all-zero signal.
  int peak = 1;
  for (int16_t x : speech)
    peak = std::max(peak, abs(x));
  const double level = by_peak ? 20 * log10(peak / 32768.0)
                               : kiv_test::RmsDbfs(speech.data(), speech.size());
  // Speech measured at -20 dBFS and wanted at -30 is multiplied by 10^(-10 / 20), about 0.316. The
  // clamp matters when scaling by RMS, where single peaks can pass 16 bits.
  const double scale = pow(10.0, (dbfs - level) / 20);
  for (int16_t& x : speech)
    x = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, lrint(x * scale) * 1.0)));
  return speech;
}

TEST(AgcDigitalTest, FixedDigitalLiftsQuietSpeechByTheCompressionGain) {
  for (int rate : {8000, 16000}) {
    const std::vector<int16_t> speech = ScaledSpeech(rate, -30, false);
    ASSERT_FALSE(speech.empty());
    AgcDigitalState state = MakeFixedDigital();
    const std::vector<int16_t> out = Compress(&state, speech, rate);
    // The 9 dB expected below follow from the settings: the analog target of 12 less the target of
    // 3, with (0 * 2 + 1) / 3 = 0 added. The wide tolerance allows for the envelopes and the gate,
    // which move the gain during speech.
    const double gain = kiv_test::RmsDbfs(out.data(), out.size()) -
                        kiv_test::RmsDbfs(speech.data(), out.size());
    printf("fixed digital, %d Hz, -30 dBFS speech: gain %.2f dB\n", rate, gain);
    EXPECT_NEAR(9.0, gain, 3.0) << rate;
  }
}

TEST(AgcDigitalTest, FixedDigitalKeepsLoudSpeechPeaksNearTheTarget) {
  for (int rate : {8000, 16000}) {
    const std::vector<int16_t> speech = ScaledSpeech(rate, -1, true);
    ASSERT_FALSE(speech.empty());
    AgcDigitalState state = MakeFixedDigital();
    const std::vector<int16_t> out = Compress(&state, speech, rate);
    // The first millisecond of a frame ramps from the previous frame's gain,
    // so a sharp onset there may rise above the limited level; it is reported
    // beside the peak of the rest.
    const size_t frame = rate / 100;
    int peak = 0, onset_peak = 0;
    for (size_t n = 0; n < out.size(); ++n) {
      // The first tenth of a frame is its first sub-frame, 8 or 16 samples, so the two peaks split
      // exactly where the compressor's gain ramp from the previous frame ends.
      int& p = n % frame < frame / 10 ? onset_peak : peak;
      p = std::max(p, abs(out[n]));
    }
    const double peak_dbfs = 20 * log10(peak / 32768.0);
    printf("fixed digital, %d Hz, -1 dBFS peak speech: output peak %.2f dBFS, %.2f dBFS in the "
           "first millisecond of a frame\n",
           rate, peak_dbfs, 20 * log10(onset_peak / 32768.0));
    // With a target of 3, the limiter part of the curve aims at 3 dB below full scale. The range
    // leaves room on both sides, and the last check demands that no sample reaches full scale,
    // onsets included.
    EXPECT_GE(peak_dbfs, -6.0) << rate;
    EXPECT_LE(peak_dbfs, -2.0) << rate;
    EXPECT_LT(std::max(peak, onset_peak), 32767) << rate;
  }
}

TEST(AgcDigitalTest, FullScaleAfterQuietSaturatesCleanlyThenIsLimited) {
  for (int rate : {8000, 16000}) {
    const size_t frame = rate / 100;
    const size_t millisecond = frame / 10;
    AgcDigitalState state = MakeFixedDigital();
    // Half a second of quiet noise lets the gain climb. The assertion that follows makes sure it
    // is above 6 dB, a factor of two, without which the tone would not have to saturate.
    Compress(&state, kiv_test::SoxPinkNoise(rate, -50, 0.5), rate);
    ASSERT_GT(GainDb(state.gain), 6.0);
    const std::vector<int16_t> tone = kiv_test::SoxSine(rate, 1000, 32767, 0.03);
    ASSERT_GE(tone.size(), 3 * frame);
    const std::vector<int16_t> out = Compress(&state, tone, rate);
    // No wrapped sample: the sign of every loud sample survives. The first
    // millisecond still carries the quiet frame's gain and saturates; from the
    // second the limiter holds each sub-frame near full scale.
    int saturated = 0;
    for (size_t n = 0; n < out.size(); ++n) {
      // A wrapped product changes sign: 32767 doubled is 65534, which reads as -2 in 16 bits.
      // Samples up to 1000 are skipped, since close to a zero crossing truncation alone can cost
      // the sign.
      if (abs(tone[n]) > 1000) {
        ASSERT_EQ(tone[n] > 0, out[n] > 0) << rate << " sample " << n;
      }
      if (n < millisecond)
        saturated += out[n] == 32767 || out[n] == -32768;
    }
    // One millisecond is a full period of the 1000 Hz tone, so each slice contains its peaks. The
    // output may fall to half of the input but not below, which would mean that the limiter had
    // cut by more than 6 dB.
    for (size_t start = millisecond; start + millisecond <= out.size(); start += millisecond) {
      int in_peak = 0, out_peak = 0;
      for (size_t n = start; n < start + millisecond; ++n) {
        in_peak = std::max(in_peak, abs(tone[n]));
        out_peak = std::max(out_peak, abs(out[n]));
      }
      ASSERT_GT(out_peak, in_peak / 2) << rate << " at " << start;
    }
    EXPECT_GT(saturated, 0) << rate;
  }
}

}  // namespace
}  // namespace webrtc
