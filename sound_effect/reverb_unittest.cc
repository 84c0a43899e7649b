/*
 * Checks the reverb through its public calls and by reading the derived core directly. The audio
 * tests feed 160-sample blocks at 16 kHz and tell dry from wet by timing, since the wet path stays
 * silent until the pre-delay and the shortest comb have passed. Tests that compare the whole list
 * of log lines clear the recorder just before the call in question.
 */
#include "sound_effect/reverb.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "sound_effect/effect_log_recorder.h"

namespace webrtc {
namespace {

struct ReverbDeleter {
  void operator()(Reverb* reverb) const { Reverb_Delete(reverb); }
};
using ReverbPtr = std::unique_ptr<Reverb, ReverbDeleter>;

double Corner(double semitones_from_a4) { return 440.0 * pow(2.0, semitones_from_a4 / 12.0); }

// The high-pass corner back from its filter coefficient a = exp(-2π·f/R).
double CornerOf(const ReverbOnePole& filter, int rate) {
  // Solves a1 = -exp(-2π·f/R) for f. The low-pass stores a1 in the same form, so this serves both
  // filters.
  return -log(-filter.a1) * rate / (2 * M_PI);
}

// The expected feedback follows from the reverberance: mode 3 has 80, so 1 - exp(-90.032 /
// 28.12663) = 0.95928. Mode 1's damping of 99 % gives 0.99 × 0.3 + 0.2 = 0.497.
TEST(ReverbTest, DerivedValuesAt16And48kHz) {
  struct Case {
    int mode;
    int type;  // -1: the preset as it is
    float value;
    float feedback, damping;
    double high_pass_hz, low_pass_hz;
  } cases[] = {
      {1, kReverbReverberance, 0, 0.3f, 0.497f, Corner(-45), Corner(27)},
      {1, kReverbReverberance, 100, 0.98f, 0.497f, Corner(-45), Corner(27)},
      {3, -1, 0, 0.95928f, 0.2f, Corner(3), Corner(51)},
      {4, -1, 0, 0.88168f, 0.35f, Corner(-21), Corner(51)},
      {5, -1, 0, 0.88168f, 0.35f, Corner(-45), Corner(3)},
      {9, -1, 0, 0.97146f, 0.35f, Corner(-45), Corner(3)},
  };
  // One table serves both rates, because feedback, damping and the corners in Hz do not depend on
  // the rate; only the filter coefficients do.
  for (int rate : {16000, 48000}) {
    for (const Case& c : cases) {
      ReverbPtr reverb(Reverb_Create(c.mode, static_cast<float>(rate)));
      ASSERT_TRUE(reverb);
      if (c.type >= 0)
        Reverb_ResetParamType(reverb.get(), c.type, c.value);
      const ReverbCore& core = reverb->core;
      SCOPED_TRACE(testing::Message() << "rate " << rate << " mode " << c.mode);
      EXPECT_NEAR(c.feedback, core.feedback, 1e-5);
      EXPECT_NEAR(c.damping, core.damping, 1e-6);
      EXPECT_NEAR(c.high_pass_hz, CornerOf(core.filter_set->high_pass, rate), 0.01);
      EXPECT_NEAR(c.low_pass_hz, CornerOf(core.filter_set->low_pass, rate), 0.5);
      EXPECT_NEAR(pow(10.0, reverb->wet_gain_db / 20) * 0.015, core.wet_gain, 1e-7);
    }
  }
}

TEST(ReverbTest, ParametersClampAndUnknownTypesAreLogged) {
  EffectLogRecorder log;
  ReverbPtr reverb(Reverb_Create(1, 16000));
  struct Case {
    int type;
    float value, stored;
  } cases[] = {{kReverbPreDelay, 500, 200}, {kReverbDryGain, -40, -20}, {kReverbRoomScale, -3, 0},
               {kReverbWetGain, 11, 10},    {kReverbToneHigh, 42, 42}, {kReverbHfDamping, 101, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, Reverb_ResetParamType(reverb.get(), c.type, c.value));
    // Lies outside every parameter's range, so a read that wrote nothing could not pass for a
    // stored value.
    float read = -1000;
    EXPECT_EQ(0, Reverb_GetParamType(reverb.get(), c.type, &read));
    EXPECT_FLOAT_EQ(c.stored, read) << "type " << c.type;
  }
  log.Clear();
  float untouched = 123;
  // 8 is the first index past the table. Unknown types still return 0, so the untouched 123 and
  // the log line are what tell them apart.
  EXPECT_EQ(0, Reverb_GetParamType(reverb.get(), 8, &untouched));
  EXPECT_FLOAT_EQ(123, untouched);
  EXPECT_EQ(std::vector<std::string>{"[audio]:Reverb_GetParamType: 8 not support \n"}, log.lines());
  log.Clear();
  EXPECT_EQ(0, Reverb_ResetParamType(reverb.get(), 8, 5));
  EXPECT_EQ(std::vector<std::string>{"[audio]:Reverb_ResetParamType: 8 not support \n"},
            log.lines());
}

TEST(ReverbTest, RefusedCallsAndModes) {
  EffectLogRecorder log;
  EXPECT_EQ(nullptr, Reverb_Create(0, 16000));
  EXPECT_TRUE(log.Contains("[audio]:Reverb Create:mode is erro!!! mode 0 \n"));
  EXPECT_EQ(nullptr, Reverb_Create(10, 16000));
  EXPECT_EQ(-1, Reverb_ResetPreMode(nullptr, 1));
  EXPECT_EQ(-1, Reverb_ResetParamType(nullptr, 0, 1));
  float value = 0;
  EXPECT_EQ(-1, Reverb_GetParamType(nullptr, 0, &value));
  Reverb_Delete(nullptr);
  EXPECT_TRUE(log.Contains("[audio]:Reverb Delete is erro handle is NULL \n"));
  ReverbPtr reverb(Reverb_Create(2, 16000));
  log.Clear();
  EXPECT_EQ(-2, Reverb_ResetPreMode(reverb.get(), 10));
  EXPECT_EQ(std::vector<std::string>{"[audio]:Reverb Reset PreMode:mode is erro!!! mode 10\n"},
            log.lines());
  EXPECT_EQ(2, reverb->mode);
  // One sample over the largest block; count stays -1 because a refused block writes no output
  // count.
  int16_t samples[1025] = {};
  int count = -1;
  Reverb_Process(reverb.get(), samples, 1025, samples, &count);
  EXPECT_EQ(-1, count);
}

TEST(ReverbTest, NoCombExceedsItsLineAt48kHzAtFullRoomScale) {
  for (int mode = 1; mode <= 9; ++mode) {
    ReverbPtr reverb(Reverb_Create(mode, 48000));
    Reverb_ResetParamType(reverb.get(), kReverbRoomScale, 100);
    for (int k = 0; k < ReverbFilterSet::kCombs; ++k)
      EXPECT_LE(reverb->core.filter_set->comb_size[k], ReverbFilterSet::kLineLength);
    // The largest comb: 1617 × 48000 / 44100, rounded.
    EXPECT_EQ(1760, reverb->core.filter_set->comb_size[7]);
  }
  // Above 48 kHz the sizes stop at the line's length instead of overrunning it.
  ReverbPtr fast(Reverb_Create(9, 96000));
  // Unclamped, the largest comb would be 1617 × 96000 / 44100 = 3520 samples.
  Reverb_ResetParamType(fast.get(), kReverbRoomScale, 100);
  EXPECT_EQ(ReverbFilterSet::kLineLength, fast->core.filter_set->comb_size[7]);
}

// Index of the first sample where the output leaves the dry path.
int WetOnset(Reverb* reverb, int16_t impulse) {
  // One second at 16 kHz. The search below starts at 1 because index 0 holds the dry impulse;
  // after it the input is zero, so a nonzero output can only be wet. The impulse has to be loud:
  // 30000 times mode 1's wet gain of 0.00377 is about 113 before the filters, and a small one
  // would vanish in the 16-bit output.
  std::vector<int16_t> in(16000, 0), out(16000);
  in[0] = impulse;
  int count = 0;
  for (size_t at = 0; at < in.size(); at += 160)
    Reverb_Process(reverb, &in[at], 160, &out[at], &count);
  for (int i = 1; i < 16000; ++i)
    if (out[i] != 0)
      return i;
  return -1;
}

TEST(ReverbTest, ShorterPreDelayDropsTheDifferenceAtOnce) {
  ReverbPtr reverb(Reverb_Create(1, 16000));
  EXPECT_EQ(320u, reverb->core.pre_delay_samples);
  EXPECT_EQ(320u, ReverbInputFifo_Size(&reverb->core.input));
  const int onset_20ms = WetOnset(reverb.get(), 30000);

  ReverbPtr fresh(Reverb_Create(1, 16000));
  // Dropping all 320 queued zeros takes effect at once, so the first wet sample comes at 296
  // instead of 616.
  Reverb_ResetParamType(fresh.get(), kReverbPreDelay, 0);
  EXPECT_EQ(0u, fresh->core.pre_delay_samples);
  EXPECT_EQ(0u, ReverbInputFifo_Size(&fresh->core.input));
  const int onset_0ms = WetOnset(fresh.get(), 30000);
  EXPECT_EQ(320, onset_20ms - onset_0ms);
  // The smallest comb at room scale 70 and 16 kHz is the first wet sample.
  EXPECT_EQ(fresh->core.filter_set->comb_size[0], onset_0ms);
}

TEST(ReverbTest, OutputIsTheScaledDryVoicePlusWetClamped) {
  ReverbPtr reverb(Reverb_Create(1, 16000));
  // Before the pre-delay has passed the wet path is silent.
  std::vector<int16_t> in(160), out(160);
  // A ramp from -16000 to 15800 covers both signs, as the expected cast truncates towards zero.
  for (int i = 0; i < 160; ++i)
    in[i] = static_cast<int16_t>(i * 200 - 16000);
  int count = 0;
  Reverb_Process(reverb.get(), in.data(), 160, out.data(), &count);
  EXPECT_EQ(160, count);
  const float dry = static_cast<float>(pow(10.0, -5.0 / 20));
  for (int i = 0; i < 160; ++i)
    EXPECT_EQ(static_cast<int16_t>(in[i] * dry), out[i]) << i;
  // With the dry gain at +10 dB a loud voice clamps at ±32767.
  Reverb_ResetParamType(reverb.get(), kReverbDryGain, 10);
  // +10 dB is a factor of 3.162, so 20000 would become about 63246. The three blocks end at sample
  // 480, still ahead of the first wet sample at 616.
  std::vector<int16_t> loud(160, 20000), quiet(160, -20000);
  Reverb_Process(reverb.get(), loud.data(), 160, out.data(), &count);
  EXPECT_EQ(32767, out[0]);
  Reverb_Process(reverb.get(), quiet.data(), 160, out.data(), &count);
  EXPECT_EQ(-32767, out[0]);
}

TEST(ReverbTest, TailDecaysLongerWithMoreReverberance) {
  auto tail_energy = [](float reverberance) {
    ReverbPtr reverb(Reverb_Create(1, 16000));
    Reverb_ResetParamType(reverb.get(), kReverbDryGain, -20);
    Reverb_ResetParamType(reverb.get(), kReverbReverberance, reverberance);
    std::vector<int16_t> in(32000, 0), out(32000);
    for (int i = 0; i < 160; ++i)
      in[i] = 20000;
    int count = 0;
    for (size_t at = 0; at < in.size(); at += 160)
      Reverb_Process(reverb.get(), &in[at], 160, &out[at], &count);
    double energy = 0;
    // Energy is summed from one second on, long after the 160-sample burst, so the dry path adds
    // nothing.
    for (size_t i = 16000; i < out.size(); ++i)
      energy += out[i] * static_cast<double>(out[i]);
    return energy;
  };
  // By then the longest comb has gone round over 30 times: 0.3 to the 30th is about 2e-16, while
  // 0.98 to the 30th is still 0.55.
  EXPECT_EQ(0, tail_energy(0));  // feedback 0.3 dies out within a second
  EXPECT_GT(tail_energy(100), 1e6);
}

}  // namespace
}  // namespace webrtc
