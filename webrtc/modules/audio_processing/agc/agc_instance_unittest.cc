/*
 * Drives the gain control through its public calls and checks both return values and the fields of
 * the instance. MakeAgc builds an initialised instance, and RunFrame passes one frame through
 * analysis and processing in the order the queue needs. Single-frame tests pin exact numbers for
 * configuration, frame lengths, the virtual microphone and block energies, while the last test
 * runs 25 seconds of speech per input level and measures the output spread.
 */
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "webrtc/modules/audio_processing/agc/agc_instance.h"

namespace webrtc {
namespace {


// An instance whose AgcInit returned -1 is still handed back, so tests can go on to use it;
// expected_init states which result is right.
AgcInstancePtr MakeAgc(int32_t min_level, int32_t max_level, int16_t mode, uint32_t rate,
               int expected_init = 0) {
  AgcInstancePtr agc(AgcCreate());
  EXPECT_NE(nullptr, agc);
  EXPECT_EQ(expected_init, AgcInit(agc.get(), min_level, max_level, mode, rate));
  return agc;
}

struct FrameResult {
  int result;
  int32_t level;
  uint8_t warning;
};

// One capture frame of one band in the system's order: analysis, then
// processing; the frame is changed in place.
FrameResult RunFrame(AgcInstance* agc, int16_t* frame, size_t samples, int32_t level_in,
                     int16_t echo = 0) {
  // The level starts as level_in, so a failed analysis reports the caller's own level.
  FrameResult r = {0, level_in, 0};
  int16_t* bands[1] = {frame};
  // The virtual level is dropped; the level reported to the test is the one from AgcProcess.
  if (agc->mode == kAgcModeAdaptiveDigital) {
    int32_t virtual_level = 0;
    r.result = AgcVirtualMic(agc, bands, 1, samples, level_in, &virtual_level);
  } else {
    r.result = AgcAnalyzeMic(agc, bands, 1, samples);
  }
  if (r.result != 0)
    return r;
  // Input and output point at the same buffer, so processing runs in place on the frame the
  // analysis may already have scaled.
  const int16_t* in[1] = {frame};
  r.result = AgcProcess(agc, in, 1, samples, bands, level_in, &r.level, echo, &r.warning);
  return r;
}

TEST(AgcInstanceTest, ConfigurationIsCheckedAndAppliedPerMode) {
  AgcInstancePtr raw(AgcCreate());
  EXPECT_EQ(-1, AgcSetConfig(raw.get(), kAgcDefaultConfig));

  AgcInstancePtr agc = MakeAgc(0, 255, kAgcModeAdaptiveAnalog, 16000);
  struct Case {
    AgcConfig config;
    int expected;
  };
  // The first two break the target range and the third the limiter range. A gain of 192 passes
  // both checks and is refused by the gain table.
  const Case cases[] = {{{32, 9, 1}, -1}, {{-1, 9, 1}, -1}, {{3, 9, 2}, -1},
                        {{3, 192, 1}, -1}, {{31, 90, 0}, 0}, {{0, 0, 1}, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, AgcSetConfig(agc.get(), c.config))
        << c.config.target_level_dbfs << " " << c.config.compression_gain_db << " "
        << int{c.config.limiter};
  }
  // These energies come from fixed arguments, so they hold whichever configuration was set last.
  // Neighbouring steps differ by 1 dB: 16895980 / 13420950 is about 1.259.
  EXPECT_EQ(13420950, agc->analog_target_level);
  EXPECT_EQ(16895980, agc->upper_limit);
  EXPECT_EQ(10660640, agc->lower_limit);
  EXPECT_EQ(42440780, agc->upper_secondary_limit);
  EXPECT_EQ(4244080, agc->lower_secondary_limit);
  ASSERT_EQ(0, AgcSetConfig(agc.get(), kAgcDefaultConfig));
  EXPECT_EQ(9, agc->compression_gain_db);
  // 4 + (5 * 9 + 5) / 11 = 4 + 4 = 8.
  EXPECT_EQ(8, agc->analog_target);

  AgcInstancePtr fixed = MakeAgc(0, 255, kAgcModeFixedDigital, 16000);
  ASSERT_EQ(0, AgcSetConfig(fixed.get(), {4, 9, 1}));
  // In fixed digital mode the target is added to the gain: 9 + 4 = 13. The 12 left by the defaults
  // in AgcInit is replaced, not added to.
  EXPECT_EQ(13, fixed->compression_gain_db);
  EXPECT_EQ(13, fixed->analog_target);

  AgcInstancePtr bad_mode(AgcCreate());
  EXPECT_EQ(-1, AgcInit(bad_mode.get(), 0, 255, 4, 16000));
}

TEST(AgcInstanceTest, OddRangeIsReportedYetProcesses) {
  struct Case {
    int32_t min_level;
    int32_t max_level;
  };
  // The first range is empty; the second maximum is 2^26, one above the largest accepted value.
  const Case cases[] = {{100, 100}, {0, 67108864}};
  for (const Case& c : cases) {
    AgcInstancePtr agc = MakeAgc(c.min_level, c.max_level, kAgcModeAdaptiveAnalog, 16000, -1);
    std::vector<int16_t> frame = kiv_test::SoxPinkNoise(16000, -30, 0.01);
    ASSERT_EQ(160u, frame.size());
    for (int i = 0; i < 60; ++i) {
      // RunFrame changes its buffer, so each round starts from a fresh copy.
      std::vector<int16_t> copy = frame;
      const FrameResult r = RunFrame(agc.get(), copy.data(), 160, c.max_level);
      EXPECT_EQ(0, r.result) << c.min_level << " " << c.max_level;
    }
  }
}

TEST(AgcInstanceTest, RefusesFramesThatDoNotFitTheRate) {
  struct Case {
    uint32_t rate;
    size_t samples;
    int expected;
  };
  // AgcInit accepts 44100, so MakeAgc still expects 0 there; the rate is refused only when a frame
  // arrives.
  const Case cases[] = {{8000, 80, 0},    {8000, 160, -1},  {16000, 160, 0}, {16000, 80, -1},
                        {32000, 160, 0},  {48000, 160, 0},  {44100, 160, -1}, {48000, 480, -1}};
  for (const Case& c : cases) {
    AgcInstancePtr agc = MakeAgc(0, 255, kAgcModeFixedDigital, c.rate);
    std::vector<int16_t> frame(c.samples, 100);
    const int16_t* in[1] = {frame.data()};
    int16_t* out[1] = {frame.data()};
    int32_t level = 0;
    uint8_t warning = 0;
    EXPECT_EQ(c.expected, AgcAddRender(agc.get(), frame.data(), c.samples)) << c.rate;
    EXPECT_EQ(c.expected, AgcProcess(agc.get(), in, 1, c.samples, out, 100, &level, 0, &warning))
        << c.rate << " " << c.samples;
  }
  // The instance is checked before anything else is touched, so the other null pointers are not
  // read.
  EXPECT_EQ(-1, AgcProcess(nullptr, nullptr, 1, 160, nullptr, 0, nullptr, 0, nullptr));
}

TEST(AgcInstanceTest, VirtualMicRestartsAtUnityWhenTheCallerMovesTheLevel) {
  // The range 0 and 0 is replaced by 0..255 in this mode, hence the success and the 318 and 12
  // below.
  AgcInstancePtr agc = MakeAgc(0, 0, kAgcModeAdaptiveDigital, 16000);
  EXPECT_EQ(127, agc->mic_level);
  EXPECT_EQ(12, agc->minimum_output_level);
  EXPECT_EQ(318, agc->maximum_level);
  agc->mic_level = 200;  // as if the adaptation had raised it
  std::vector<int16_t> frame = kiv_test::SoxPinkNoise(16000, -30, 0.01);
  ASSERT_EQ(160u, frame.size());
  std::vector<int16_t> scaled = frame;
  int16_t* bands[1] = {scaled.data()};
  int32_t level = 0;
  // 127 equals the reference level set by AgcInit, so no restart happens and the raised level of
  // 200 is applied.
  ASSERT_EQ(0, AgcVirtualMic(agc.get(), bands, 1, 160, 127, &level));
  EXPECT_EQ(200, level);
  EXPECT_NE(frame, scaled);

  std::vector<int16_t> unity = frame;
  bands[0] = unity.data();
  // 90 differs from the reference, so the level returns to 127, not to 90, and the frame must come
  // out unchanged.
  ASSERT_EQ(0, AgcVirtualMic(agc.get(), bands, 1, 160, 90, &level));
  EXPECT_EQ(127, level);
  EXPECT_EQ(127, agc->virtual_gain_index);
  EXPECT_EQ(frame, unity);
}

TEST(AgcInstanceTest, VirtualMicStepsDownOncePerSaturatingSample) {
  AgcInstancePtr agc = MakeAgc(0, 255, kAgcModeAdaptiveDigital, 16000);
  agc->mic_level = 255;
  // The reference must match the level passed below, or the call would restart at 127 and nothing
  // would clip.
  agc->mic_reference_level = 255;
  std::vector<int16_t> low(160, 20000), high(160, 20000);
  int16_t* bands[2] = {low.data(), high.data()};
  int32_t level = 0;
  ASSERT_EQ(0, AgcVirtualMic(agc.get(), bands, 2, 160, 255, &level));
  const int saturated = static_cast<int>(std::count(low.begin(), low.end(), 32767));
  EXPECT_GT(saturated, 10);
  // Clipped samples come out as 32767 and each costs one level. A sample of 20000 stops clipping
  // once the Q10 gain is 1677 or less, as 20000 * 1677 >> 10 = 32753.
  EXPECT_EQ(255 - saturated, level);
  // From there the gain fits: 20000·gain stays below full scale.
  EXPECT_LT(low[159], 32767);
  EXPECT_GT(low[159], 20000);
  EXPECT_EQ(low[159], high[159]);
}

// Quiet frames and tones with too few or too many zero crossings for their
// energy are low-level signals; the adaptive digital mode then holds its level.
TEST(AgcInstanceTest, VirtualMicFlagsLowLevelSignals) {
  struct Case {
    double frequency_hz;
    double amplitude;
    int16_t expected;
  };
  // Crossings per 10 ms: 130 Hz 2, 700 Hz 12, 900 Hz 16, 1300 Hz 24, 3000 Hz 40.
  const Case cases[] = {{0, 0, 1},      {130, 3000, 1},  {700, 3000, 0}, {900, 3000, 0},
                        {1300, 3000, 1}, {3000, 3000, 1}, {1300, 8, 1}};
  // An exact zero sample hides a crossing: 3000 Hz has 60 in 10 ms, but every third falls on a
  // zero sample, leaving 40. The 1300 Hz tone of amplitude 8 sums to only about 5100, under the
  // 11000 limit.
  for (const Case& c : cases) {
    // Undithered, so the crossings are exactly those of the sine.
    std::vector<int16_t> frame(160);
    for (size_t n = 0; n < frame.size(); ++n)
      frame[n] = static_cast<int16_t>(lrint(c.amplitude * sin(2 * M_PI * c.frequency_hz * n / 16000)));
    AgcInstancePtr agc = MakeAgc(0, 255, kAgcModeAdaptiveDigital, 16000);
    int16_t* bands[1] = {frame.data()};
    int32_t level = 0;
    ASSERT_EQ(0, AgcVirtualMic(agc.get(), bands, 1, 160, 127, &level));
    EXPECT_EQ(c.expected, agc->low_level_signal) << c.frequency_hz << " Hz " << c.amplitude;
  }
}

TEST(AgcInstanceTest, WideBandEnergyUsesTheFirstEightySamplesOfTheLowBand) {
  for (uint32_t rate : {32000u, 16000u}) {
    AgcInstancePtr agc = MakeAgc(0, 255, kAgcModeAdaptiveAnalog, rate);
    std::vector<int16_t> frame(160, 0);
    // Only the second half of the frame carries signal, so energy shows up only if the blocks
    // reach past sample 79.
    std::fill(frame.begin() + 80, frame.end(), 8000);
    int16_t* bands[1] = {frame.data()};
    ASSERT_EQ(0, AgcAnalyzeMic(agc.get(), bands, 1, 160));
    const int32_t* e = agc->block_energies[0];
    if (rate == 32000) {
      EXPECT_TRUE(std::all_of(e, e + 5, [](int32_t x) { return x == 0; }));
    } else {
      // At 16 kHz block 3 covers samples 96 to 127, all of them 8000.
      EXPECT_GT(e[3], 0);
    }
    // Peaks cover the whole frame at both rates; the last millisecond is samples 144 to 159.
    EXPECT_EQ(8000 * 8000, agc->envelopes[0][9]) << rate;
  }
}

// The virtual microphone and compressor together bring speech of different
// levels closer.
TEST(AgcInstanceTest, AdaptiveDigitalNarrowsTheSpreadOfSpeechLevels) {
  const std::vector<int16_t> sentence =
      kiv_test::EspeakSpeech(16000, "this is a test of the gain control, please hold the line");
  ASSERT_FALSE(sentence.empty());
  double rms_db[3];
  const double input_dbfs[3] = {-40, -30, -20};
  // Starting from 0.0 makes the sum a double; an int would overflow over a whole sentence.
  const double sentence_db = 20 * log10(sqrt(std::inner_product(
      sentence.begin(), sentence.end(), sentence.begin(), 0.0) / sentence.size()) / 32768.0);
  for (int k = 0; k < 3; ++k) {
    const double scale = pow(10.0, (input_dbfs[k] - sentence_db) / 20);
    AgcInstancePtr agc = MakeAgc(0, 255, kAgcModeAdaptiveDigital, 16000);
    int32_t level = 127;
    double energy = 0;
    size_t counted = 0;
    // The sentence repeats without a gap for 2500 frames of 10 ms.
    for (size_t n = 0; n + 160 <= 25 * 16000; n += 160) {
      int16_t frame[160];
      for (size_t i = 0; i < 160; ++i) {
        const double x = sentence[(n + i) % sentence.size()] * scale;
        // Speech peaks lie well above the RMS level, so scaled samples are clamped before the
        // cast.
        frame[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, x)));
      }
      const FrameResult r = RunFrame(agc.get(), frame, 160, level);
      ASSERT_EQ(0, r.result);
      // The recommendation becomes the next reported level; any value other than the stored
      // reference would restart the virtual microphone at 127.
      level = r.level;
      // Only the last 5 seconds count, after the adaptation has had 20 seconds to settle.
      if (n >= 20 * 16000) {
        for (int16_t x : frame)
          energy += static_cast<double>(x) * x;
        counted += 160;
      }
    }
    rms_db[k] = 10 * log10(energy / counted / (32768.0 * 32768.0));
    printf("adaptive digital: %.0f dBFS speech -> %.1f dBFS after 20 s, level %d\n",
           input_dbfs[k], rms_db[k], level);
  }
  const double spread = *std::max_element(rms_db, rms_db + 3) - *std::min_element(rms_db, rms_db + 3);
  printf("adaptive digital: 20 dB input spread -> %.1f dB\n", spread);
  // Inputs 20 dB apart must end up within 8 dB of each other.
  EXPECT_LE(spread, 8.0);
}

}  // namespace
}  // namespace webrtc
