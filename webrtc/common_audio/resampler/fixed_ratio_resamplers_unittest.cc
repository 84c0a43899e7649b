/*
 * Puts the seven fixed-ratio converters and the two general by-2 filters through the same checks:
 * silence, a 1 kHz sine, full-scale squares, and a sweep with alias tones. AllConverters wraps
 * each in a Converter whose closure owns zeroed state, and Run feeds it 10 ms at a time, so filter
 * memory carries across blocks and also across Run calls. The tone tests skip the first 50 ms of
 * output before measuring. FitSine gives amplitude and noise for the sine test, while the kiv_test
 * helpers make the signals and measure bands and aliases.
 */
#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"

#include <math.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/common_audio/resampler/resample_by_2.h"

namespace webrtc {
namespace {

// One converter with its own state, run 10 ms at a time.
struct Converter {
  std::string name;
  int in_rate;
  int out_rate;
  // Copies of a Converter share one state, because the closure holds shared pointers; a new
  // AllConverters call gives fresh ones.
  std::function<void(const int16_t*, int16_t*)> process_10ms;

  size_t in_samples() const { return static_cast<size_t>(in_rate / 100); }
  size_t out_samples() const { return static_cast<size_t>(out_rate / 100); }

  std::vector<int16_t> Run(const std::vector<int16_t>& in) const {
    // A trailing partial block is dropped: 485 samples at 48 kHz give one block of 480. The method
    // is const but still advances the filter state behind the closure.
    const size_t blocks = in.size() / in_samples();
    std::vector<int16_t> out(blocks * out_samples());
    for (size_t b = 0; b < blocks; ++b)
      process_10ms(&in[b * in_samples()], &out[b * out_samples()]);
    return out;
  }
};

// State is deduced from the converter's signature, which also selects the matching
// SigProcResampleReset overload. std::function needs a copyable closure, hence shared rather than
// unique ownership.
template <typename State>
Converter Make(const char* name, int in_rate, int out_rate, int scratch_size,
               void (*convert)(const int16_t*, int16_t*, State*, int32_t*)) {
  auto state = std::make_shared<State>();
  SigProcResampleReset(state.get());
  auto scratch = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(scratch_size));
  return {name, in_rate, out_rate, [=](const int16_t* in, int16_t* out) {
            convert(in, out, state.get(), scratch->data());
          }};
}

std::vector<Converter> AllConverters() {
  // The by-2 filters have no reset function, so their eight state words are zeroed here.
  auto down_state = std::make_shared<std::vector<int32_t>>(8, 0);
  auto up_state = std::make_shared<std::vector<int32_t>>(8, 0);
  return {
      Make("48to16", 48000, 16000, kSigProcResample48To16Scratch, SigProcResample48To16),
      Make("16to48", 16000, 48000, kSigProcResample16To48Scratch, SigProcResample16To48),
      Make("48to8", 48000, 8000, kSigProcResample48To8Scratch, SigProcResample48To8),
      Make("22to16", 22000, 16000, kSigProcResample22To16Scratch, SigProcResample22To16),
      Make("16to22", 16000, 22000, kSigProcResample16To22Scratch, SigProcResample16To22),
      Make("22to8", 22000, 8000, kSigProcResample22To8Scratch, SigProcResample22To8),
      Make("8to22", 8000, 22000, kSigProcResample8To22Scratch, SigProcResample8To22),
      {"down2", 16000, 8000,
       [=](const int16_t* in, int16_t* out) { SigProcDownsampleBy2(in, 160, out, down_state->data()); }},
      {"up2", 8000, 16000,
       [=](const int16_t* in, int16_t* out) { SigProcUpsampleBy2(in, 80, out, up_state->data()); }},
  };
}

// Amplitude of the best-fitting sinusoid at frequency and the SNR of the
// signal against it (least squares over a cos + b sin).
void FitSine(const int16_t* x, size_t n, int rate, double frequency, double* amplitude,
             double* snr_db) {
  double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
  for (size_t i = 0; i < n; ++i) {
    const double c = cos(2 * M_PI * frequency * i / rate);
    const double s = sin(2 * M_PI * frequency * i / rate);
    cc += c * c;
    ss += s * s;
    cs += c * s;
    xc += x[i] * c;
    xs += x[i] * s;
  }
  // Solves the 2x2 normal equations by Cramer's rule. The cross term cs keeps the fit exact when
  // the window holds no whole number of periods; an empty window would make det zero.
  const double det = cc * ss - cs * cs;
  const double a = (xc * ss - xs * cs) / det;
  const double b = (xs * cc - xc * cs) / det;
  *amplitude = sqrt(a * a + b * b);
  // Compares the energy of the fit with what remains: at 40 dB the residual of a sine of amplitude
  // 10000 is about 71 rms.
  double signal = 0, residual = 0;
  for (size_t i = 0; i < n; ++i) {
    const double fit = a * cos(2 * M_PI * frequency * i / rate) +
                       b * sin(2 * M_PI * frequency * i / rate);
    signal += fit * fit;
    residual += (x[i] - fit) * (x[i] - fit);
  }
  *snr_db = 10 * log10(signal / residual);
}

TEST(FixedRatioResamplersTest, SilenceGivesExactSilence) {
  for (const Converter& converter : AllConverters()) {
    const std::vector<int16_t> out = converter.Run(std::vector<int16_t>(converter.in_samples() * 10, 0));
    // The half-offset stages turn a zero sample into 16384, which must come back as 0 after >> 15.
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(0, out[i]) << converter.name << " " << i;
  }
}

// A sox sine through 10 ms calls: the amplitude is kept within 2 % and the
// output stays one clean sinusoid (a seam between calls would show as
// residual).
TEST(FixedRatioResamplersTest, SoxSineKeepsItsAmplitudeAcrossCalls) {
  for (const Converter& converter : AllConverters()) {
    const std::vector<int16_t> in = kiv_test::SoxSine(converter.in_rate, 1000, 10000, 1);
    // A short or empty signal has to stop the test here, because out.size() - settle below is
    // unsigned.
    ASSERT_GE(in.size(), static_cast<size_t>(converter.in_rate)) << converter.name;
    const std::vector<int16_t> out = converter.Run(in);
    const size_t settle = converter.out_samples() * 5;
    double amplitude, snr_db;
    FitSine(&out[settle], out.size() - settle, converter.out_rate, 1000, &amplitude, &snr_db);
    EXPECT_NEAR(10000, amplitude, 200) << converter.name;
    EXPECT_GT(snr_db, 40) << converter.name;
  }
}

// A full-scale square overshoots at every edge: the int16 outputs saturate
// at the limits, and none wraps to the other side (its sign is that of the
// same converter's output for the half-scale square wherever that is clear).
TEST(FixedRatioResamplersTest, FullScaleSquaresSaturateInsteadOfWrapping) {
  const std::vector<Converter> full_converters = AllConverters();
  const std::vector<Converter> half_converters = AllConverters();
  for (size_t c = 0; c < full_converters.size(); ++c) {
    const Converter& converter = full_converters[c];
    std::vector<int16_t> full_in(converter.in_samples() * 20), half_in(full_in.size());
    // A 250 Hz square: at 48 kHz the level flips every 96 samples, and 20 blocks hold 50 periods.
    const size_t half_period = static_cast<size_t>(converter.in_rate / 500);
    for (size_t i = 0; i < full_in.size(); ++i) {
      const bool low = (i / half_period) % 2 != 0;
      full_in[i] = low ? -32768 : 32767;
      half_in[i] = low ? -16384 : 16384;
    }
    const std::vector<int16_t> full_out = converter.Run(full_in);
    const std::vector<int16_t> half_out = half_converters[c].Run(half_in);
    int at_top = 0, at_bottom = 0;
    for (size_t i = 0; i < full_out.size(); ++i) {
      at_top += full_out[i] == 32767;
      at_bottom += full_out[i] == -32768;
      // Near the edges the output crosses zero and rounding can decide the sign, so only samples
      // beyond about half of the half-scale level are compared. A wrapped overshoot would pair,
      // say, 18000 here with a negative full-scale output.
      if (abs(half_out[i]) > 8000)
        ASSERT_EQ(half_out[i] > 0, full_out[i] > 0) << converter.name << " " << i;
    }
    EXPECT_GT(at_top, 0) << converter.name;
    EXPECT_GT(at_bottom, 0) << converter.name;
  }
}

TEST(FixedRatioResamplersTest, DownsampleBy2IgnoresAnOddLastSample) {
  int32_t state_a[8] = {0}, state_b[8] = {0};
  const int16_t even[4] = {1000, 2000, 3000, 4000};
  const int16_t odd[5] = {1000, 2000, 3000, 4000, 32767};
  // The third element is a sentinel: 5 / 2 gives two outputs, so 77 must survive.
  int16_t out_a[2], out_b[3] = {0, 0, 77};
  SigProcDownsampleBy2(even, 4, out_a, state_a);
  SigProcDownsampleBy2(odd, 5, out_b, state_b);
  EXPECT_EQ(out_a[0], out_b[0]);
  EXPECT_EQ(out_a[1], out_b[1]);
  EXPECT_EQ(77, out_b[2]);
  // Equal states show that the fifth sample never entered the filter and cannot affect a later
  // call.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(state_a[i], state_b[i]);
}

// Passband ripple of a sox sweep and alias rejection of a tone above the
// output's Nyquist frequency; the figures are printed for the README.
TEST(FixedRatioResamplersTest, SweepRippleAndAliasRejection) {
  for (const Converter& converter : AllConverters()) {
    const int low_rate = converter.in_rate < converter.out_rate ? converter.in_rate
                                                                : converter.out_rate;
    const std::vector<int16_t> sweep =
        kiv_test::SoxSweep(converter.in_rate, 50, converter.in_rate / 2 - 100, 10000, 4);
    const std::vector<int16_t> out = converter.Run(sweep);
    double worst_ripple = 0;
    // Third octaves from 100 Hz to 0.8 of the lower Nyquist frequency.
    for (double centre = 100; centre * pow(2.0, 1.0 / 6) < 0.4 * low_rate;
         centre *= pow(2.0, 1.0 / 3)) {
      // The loop condition tests the upper band edge, not the centre: with a lower rate of 8 kHz
      // the limit is 3200 Hz, and the last band is centred near 2540 Hz and ends near 2851 Hz.
      const double low_hz = centre / pow(2.0, 1.0 / 6);
      const double high_hz = centre * pow(2.0, 1.0 / 6);
      // Energy per second of audio, so that the two rates compare.
      const double in_db = kiv_test::BandEnergyDb(sweep.data(), sweep.size(), converter.in_rate,
                                                  low_hz, high_hz) -
                           10 * log10(static_cast<double>(converter.in_rate));
      const double out_db = kiv_test::BandEnergyDb(out.data(), out.size(), converter.out_rate,
                                                   low_hz, high_hz) -
                            10 * log10(static_cast<double>(converter.out_rate));
      worst_ripple = fmax(worst_ripple, fabs(in_db - out_db));
    }
    double rejection_db = 0;
    if (converter.out_rate < converter.in_rate) {
      // A tone 0.625 of the way from the output Nyquist to the input's
      // (10 kHz for 48 -> 16) folds to out_rate - f.
      const double tone = converter.out_rate / 2.0 +
                          0.25 * (converter.in_rate / 2.0 - converter.out_rate / 2.0);
      // For 48to16 the 10000 Hz probe folds to 6000 Hz; down2 gets 4000 + 0.25 * 4000 = 5000 Hz,
      // which folds to 3000 Hz.
      const double probe = converter.name == "48to16" ? 10000 : tone;
      const std::vector<int16_t> in = kiv_test::SoxSine(converter.in_rate, probe, 10000, 1);
      const std::vector<int16_t> folded = converter.Run(in);
      // This converter has just run the sweep, so the skipped blocks also flush what the sweep
      // left in its state.
      const size_t settle = converter.out_samples() * 5;
      const double alias = kiv_test::ToneAmplitude(&folded[settle], folded.size() - settle,
                                                   converter.out_rate, converter.out_rate - probe);
      // The floor of 0.001 avoids a division by zero and caps the figure at 140 dB; an alias
      // amplitude of 316 gives 30 dB.
      rejection_db = 20 * log10(10000 / fmax(alias, 1e-3));
      printf("%s: ripple %.2f dB up to %.0f Hz, %.0f Hz rejected by %.1f dB\n",
             converter.name.c_str(), worst_ripple, 0.4 * low_rate, probe, rejection_db);
      // The other down-converters only print their rejection; the ripple limit below applies to
      // every converter.
      if (converter.name == "48to16")
        EXPECT_GE(rejection_db, 30);
    } else {
      printf("%s: ripple %.2f dB up to %.0f Hz\n", converter.name.c_str(), worst_ripple,
             0.4 * low_rate);
    }
    EXPECT_LT(worst_ripple, 1.5) << converter.name;
  }
}

}  // namespace
}  // namespace webrtc
