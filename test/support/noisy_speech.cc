/*
 * Makes a noisy speech signal of known parts and scores a noise suppressor's output against them.
 * MakeNoisySpeech scales the noise to the speech and adds the two; MeasureSuppression finds the
 * output's delay, sorts 10 ms frames by the level of the clean speech and takes each figure from
 * its own group of frames. This relies on speech, noise and mixed having the same length and
 * alignment.
 */
#include "test/support/noisy_speech.h"

#include <math.h>

#include <algorithm>
#include <string>

#include "test/support/audio_material.h"

namespace kiv_test {
namespace {

constexpr double kLeadSeconds = 2.0;  // noise alone before the speech

double Energy(const std::vector<double>& x, size_t start, size_t length) {
  double e = 0;
  for (size_t i = start; i < start + length && i < x.size(); ++i) e += x[i] * x[i];
  return e;
}

}  // namespace

NoisySpeech MakeNoisySpeech(int rate, bool pink) {
  NoisySpeech m;
  const std::vector<int16_t> spoken = EspeakSpeech(
      rate, "The quick brown fox jumps over the lazy dog. Noise suppression keeps the voice "
            "clear while the fan and the street hum along.");
  if (spoken.empty()) return m;
  const size_t lead = static_cast<size_t>(kLeadSeconds * rate);
  m.speech.assign(lead, 0.0);
  for (int16_t s : spoken) m.speech.push_back(0.5 * s);
  // The extra 0.1 s makes the noise outlast the speech; the surplus is cut off below.
  const double seconds = static_cast<double>(m.speech.size()) / rate + 0.1;
  const std::vector<int16_t> noise =
      pink ? SoxPinkNoise(rate, -30, seconds)
           : Sox(rate, {"synth", std::to_string(seconds), "whitenoise", "vol", "0.05"});
  if (noise.size() < m.speech.size()) return NoisySpeech();
  m.noise.assign(noise.begin(), noise.begin() + m.speech.size());

  const double speech_energy = Energy(m.speech, lead, m.speech.size() - lead);
  const double noise_energy = Energy(m.noise, lead, m.speech.size() - lead);
  // Energy goes with the square of amplitude, hence the root; 10^0.5 is 5 dB. Energies of 1000 and
  // 100 give a scale of 1.78, which lifts the noise to 316, a ratio of 3.16. The lead is left out
  // of both energies but its noise is scaled too.
  const double scale = sqrt(speech_energy / noise_energy / pow(10.0, 0.5));
  for (double& x : m.noise) x *= scale;
  for (size_t i = 0; i < m.speech.size(); ++i) {
    const double v = std::round(m.speech[i] + m.noise[i]);
    // Clamped before the cast, since converting an out-of-range double to int16_t is undefined.
    m.mixed.push_back(static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, v))));
  }
  return m;
}

namespace {

// The output's delay against the clean speech (0..40 ms), by correlation.
size_t FindDelay(const std::vector<double>& reference, const std::vector<double>& out, int rate) {
  size_t best = 0;
  double best_score = -1e300;
  // Tries delays up to rate / 25 samples, 640 at 16000 Hz. `reference` must be at least as long as
  // `out`, whose size alone bounds the inner loop; on a tie the smaller delay stays.
  for (size_t d = 0; d <= static_cast<size_t>(rate / 25); ++d) {
    double score = 0;
    for (size_t i = 0; i + d < out.size(); i += 2) score += reference[i] * out[i + d];
    if (score > best_score) {
      best_score = score;
      best = d;
    }
  }
  return best;
}

double SegmentalSnr(const std::vector<double>& clean, const std::vector<double>& test,
                    const std::vector<size_t>& frames, size_t n, size_t delay) {
  double sum = 0;
  for (size_t f : frames) {
    double signal = 0, error = 0;
    for (size_t i = f * n; i < (f + 1) * n; ++i) {
      signal += clean[i] * clean[i];
      const double e = test[i + delay] - clean[i];
      error += e * e;
    }
    // Each frame's ratio is limited to -10..35 dB so that single frames cannot dominate the mean:
    // a 40 dB frame counts as 35. The small constant avoids dividing by zero when the error is
    // nil.
    sum += std::max(-10.0, std::min(35.0, 10 * log10(signal / (error + 1e-9))));
  }
  return sum / frames.size();
}

}  // namespace

SuppressionFigures MeasureSuppression(const NoisySpeech& m, const std::vector<double>& out,
                                      int rate) {
  const size_t n = rate / 100;
  const size_t delay = FindDelay(m.speech, out, rate);
  std::vector<double> mixed(m.mixed.begin(), m.mixed.end());
  std::vector<size_t> active, loud;
  double noise_in = 0, noise_out = 0;
  // Counts only whole frames left after the shift, so reads at `i + delay` stay inside `out`.
  const size_t frames = (out.size() - delay) / n;
  for (size_t f = 100; f < frames; ++f) {  // the first second lets the estimates settle
    const double speech = Energy(m.speech, f * n, n);
    const double noise = Energy(m.noise, f * n, n);
    // Mean squares: below 1 the frame counts as noise alone, above 100 squared as speech; frames
    // between are left out of every figure.
    if (speech / n < 1.0) {
      noise_in += noise;
      noise_out += Energy(out, f * n + delay, n);
    } else if (speech / n > 100.0 * 100.0) {
      active.push_back(f);
      if (speech > noise * pow(10.0, 1.5)) loud.push_back(f);
    }
  }
  SuppressionFigures figures;
  figures.noise_attenuation_db = 10 * log10(noise_in / noise_out);
  // The input is scored with delay 0, as it is already aligned with the speech.
  figures.segmental_snr_gain_db =
      SegmentalSnr(m.speech, out, active, n, delay) - SegmentalSnr(m.speech, mixed, active, n, 0);
  double clean_energy = 0, out_energy = 0, cross = 0;
  for (size_t f : loud) {
    for (size_t i = f * n; i < (f + 1) * n; ++i) {
      clean_energy += m.speech[i] * m.speech[i];
      out_energy += out[i + delay] * out[i + delay];
      cross += m.speech[i] * out[i + delay];
    }
  }
  figures.loud_level_db = 10 * log10(out_energy / clean_energy);
  // Normalised, so a mere change of gain does not lower it; that shows in loud_level_db instead.
  figures.loud_correlation = cross / sqrt(clean_energy * out_energy);
  if (loud.empty()) figures.loud_level_db = figures.loud_correlation = NAN;
  return figures;
}

}  // namespace kiv_test
