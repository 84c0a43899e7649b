// NsAnalyze: the noise spectrum and the speech probability of one block.

#include <math.h>

#include <algorithm>

#include "webrtc/modules/audio_processing/ns/ans_core.h"
#include "webrtc/modules/audio_processing/ns/ans_spectrum.h"

namespace webrtc {
namespace {

// Counted against block_index after NsAnalyze has raised it, so the start-up model runs for
// indices 0 to 49. Digital silence does not raise the index and so does not use up this time.
constexpr int kStartupBlocks = 50;
constexpr int kNormalizerBlocks = 200;
constexpr int kQuantileSettleCount = 200;

}  // namespace

// Three staggered quantile trackers of the log magnitude spectrum.
void AnsQuantileNoise(AnsCore* core, const float* lmagn, float* noise) {
  // Each tracker follows the lower quartile of the log magnitude per bin: a rise weighs 0.25 and a
  // fall 0.75, which balance when a quarter of the blocks lie below the estimate. The output may
  // be core->noise itself, as on the silent path of NsAnalyze.
  const size_t bins = core->num_bins;
  if (core->update_count < kQuantileSettleCount) ++core->update_count;
  for (size_t s = 0; s < kAnsTrackers; ++s) {
    float* density = core->quantile_density + s * bins;
    float* log_quantile = core->log_quantile + s * bins;
    // The step shrinks as a tracker's cycle goes on: 1/2 just after a restart, 1/201 at its end. A
    // fresh cycle can thus move quickly to a changed noise level and then settle.
    const float step = 1.f / (core->tracker_counter[s] + 1);
    for (size_t k = 0; k < bins; ++k) {
      // Where many blocks fall close to the estimate the density is high and the step small. With
      // density 50 delta is 0.8, with 1 or less it is 40, a cap that also avoids dividing by a
      // tiny density.
      const float delta = density[k] > 1.f ? 40.f / density[k] : 40.f;
      if (lmagn[k] > log_quantile[k]) {
        log_quantile[k] += 0.25f * delta * step;
      } else {
        log_quantile[k] -= 0.75f * delta * step;
      }
      if (fabsf(lmagn[k] - log_quantile[k]) < 0.01f) {
        density[k] = (core->tracker_counter[s] * density[k] + 50.f) * step;
      }
    }
    // A tracker publishes its estimate at the end of its 200-block cycle. The estimate itself is
    // kept; the counter restarts, which makes the steps large again. With the counters staggered,
    // a new quantile comes about every 67 blocks.
    if (core->tracker_counter[s] >= kQuantileSettleCount) {
      core->tracker_counter[s] = 0;
      if (core->update_count >= kQuantileSettleCount) {
        for (size_t k = 0; k < bins; ++k) core->quantile[k] = expf(log_quantile[k]);
      }
    }
    ++core->tracker_counter[s];
  }
  // Until 200 updates have been seen no tracker has published, so the last tracker's running
  // estimate is used on each block. Silent blocks count as updates too.
  if (core->update_count < kQuantileSettleCount) {
    const float* last = core->log_quantile + (kAnsTrackers - 1) * bins;
    for (size_t k = 0; k < bins; ++k) core->quantile[k] = expf(last[k]);
  }
  for (size_t k = 0; k < bins; ++k) noise[k] = core->quantile[k];
  if (core->flatten_noise) {
    // Policy 4: bins 3..99 (or up to the last bin) take their smallest value.
    const size_t end = std::min<size_t>(100, bins);
    float smallest = noise[3];
    for (size_t k = 3; k < end; ++k) smallest = std::min(smallest, noise[k]);
    for (size_t k = 3; k < end; ++k) noise[k] = smallest;
  }
}

namespace {

// Sums over bins k >= 5 of ln k, (ln k)², ln magn and ln k · ln magn.
struct PinkSums {
  float log_k = 0, log_k_squared = 0, log_magn = 0, log_k_log_magn = 0;
};

// A block whose mean magnitude lies more than 10 dB above the quietest block
// seen is a talker, not the noise: the start-up model leaves it out.
constexpr float kStartupNoisePowerMargin = 10.f;

// The squared magnitude ratio is compared with a power ratio: a mean of 40 against 10 gives 16 and
// is far above, 30 against 10 gives 9 and is not. `quietest` must not be 0, so NoteQuietness has
// to run first.
bool FarAbove(float mean, float quietest) {
  const float ratio = mean / quietest;
  return ratio * ratio > kStartupNoisePowerMargin;
}

// Keeps the quietest mean magnitude per bin seen. One far below the blocks
// the start-up model learned from shows those were a talker (a stream that
// starts with its first word, then pauses): the model forgets them.
void NoteQuietness(AnsCore* core, float mean) {
  // Zero stands for "no block seen yet", which cannot clash with a real mean since magnitudes have
  // a floor of 1.
  if (core->quietest_mean_magn != 0.f && mean >= core->quietest_mean_magn) return;
  // For example, blocks learned at a mean of 200 are dropped when digital silence reports 1, while
  // a fall from 30 to 10 keeps them. The count and the sums must be cleared together, because
  // UpdateStartupModel divides one by the other.
  if (core->quietest_mean_magn != 0.f && FarAbove(core->quietest_mean_magn, mean)) {
    core->startup_learned_blocks = 0;
    core->white_noise_level = 0.f;
    core->pink_numerator = 0.f;
    core->pink_exponent = 0.f;
    std::fill(core->parametric_noise, core->parametric_noise + kAnsMaxBins, 0.f);
  }
  core->quietest_mean_magn = mean;
}

// The white/pink noise model of the first 50 blocks, blended into `noise`.
// It is fitted to the blocks near the quietest one seen and stands for every
// block so far: a clean talker's first words (after digital silence, or
// louder than the sound he starts with) are not taken for the noise floor.
// While it has learned from no block there is no noise to model.
void UpdateStartupModel(AnsCore* core, const PinkSums& sums, float* noise) {
  const size_t bins = core->num_bins;
  const float mean = core->magn_sum / bins;
  // Must come before the test below: the first block then becomes its own quietest and is learned
  // from, and a much quieter block clears the old sums before it adds its own.
  NoteQuietness(core, mean);
  if (!FarAbove(mean, core->quietest_mean_magn)) {
    ++core->startup_learned_blocks;
    core->white_noise_level += mean * core->overdrive;
    // The number of bins from 5 up, the same range NsAnalyze sums over. Both must change together
    // or the line fit is wrong.
    const float n = static_cast<float>(bins - 5);
    const float d = sums.log_k_squared * n - sums.log_k * sums.log_k;
    // Least-squares fit of ln magn = a - b · ln k. This is the intercept a, and `exponent` below
    // is b, the negated slope. b is held to 0..1, from a flat spectrum to one falling as 1/k, so a
    // spectrum rising with frequency counts as flat.
    const float numerator =
        (sums.log_k_squared * sums.log_magn - sums.log_k * sums.log_k_log_magn) / d;
    core->pink_numerator += std::max(0.f, numerator);
    const float exponent = (sums.log_k * sums.log_magn - n * sums.log_k_log_magn) / d;
    core->pink_exponent += std::min(1.f, std::max(0.f, exponent));
  }

  // The model is scaled up by the number of non-silent blocks and the blend below divides by it
  // again, so parametric_noise holds a sum over blocks, not a mean.
  const float blocks = static_cast<float>(core->block_index + 1);
  const float learned = static_cast<float>(core->startup_learned_blocks);
  for (size_t k = 0; k < bins; ++k) {
    // Also keeps the divisions by `learned` below from dividing by zero.
    if (learned == 0.f) {
      core->parametric_noise[k] = 0.f;
    } else if (core->pink_exponent == 0.f) {
      core->parametric_noise[k] = core->white_noise_level / learned * blocks;
    } else {
      const float amplitude = expf(core->pink_numerator / learned) * blocks;
      // Bins below 5 were not part of the fit and take the value of bin 5, which also avoids a
      // power of zero at k = 0.
      const float f = static_cast<float>(std::max<size_t>(k, 5));
      core->parametric_noise[k] = amplitude / powf(f, core->pink_exponent / learned);
    }
    // The weight moves linearly from the model to the quantile estimate: at block_index 0 the
    // result is the model alone, at 25 half of each, at 49 it is 98 % quantile.
    noise[k] = (noise[k] * core->block_index +
                core->parametric_noise[k] * (kStartupBlocks - core->block_index) / blocks) /
               kStartupBlocks;
  }
}

// Geometric over arithmetic mean of the magnitudes without bin 0: close to 1 for a flat,
// noise-like spectrum, and small when a few bins dominate, as in voiced speech. The magnitude
// floor keeps the logarithm finite. It needs magn_sum of the current block.
void ComputeFlatness(AnsCore* core, const float* magn) {
  const size_t bins = core->num_bins;
  float log_sum = 0.f;
  for (size_t k = 1; k < bins; ++k) log_sum += logf(magn[k]);
  const float geometric = expf(log_sum / bins);
  const float arithmetic = (core->magn_sum - magn[0]) / bins;
  core->feature_flatness += 0.3f * (geometric / arithmetic - core->feature_flatness);
}

// The magnitude's variance left after projecting out the noise template.
void ComputeDifference(AnsCore* core, const float* magn) {
  // If the spectrum is a scaled and shifted copy of pause_magn, the covariance term cancels its
  // variance and the value is near 0; a shape unlike the noise leaves a remainder. Before the
  // template has learned anything it is all zeros, the covariance is 0 and the whole variance
  // remains.
  const size_t bins = core->num_bins;
  float pause_mean = 0.f;
  for (size_t k = 0; k < bins; ++k) pause_mean += core->pause_magn[k];
  pause_mean /= bins;
  const float magn_mean = core->magn_sum / bins;
  float covariance = 0.f, pause_variance = 0.f, magn_variance = 0.f;
  for (size_t k = 0; k < bins; ++k) {
    const float dm = magn[k] - magn_mean;
    const float dp = core->pause_magn[k] - pause_mean;
    covariance += dm * dp;
    pause_variance += dp * dp;
    magn_variance += dm * dm;
  }
  covariance /= bins;
  pause_variance /= bins;
  magn_variance /= bins;
  core->energy_accumulator += core->signal_energy;
  // Dividing by the average signal energy makes the feature largely independent of the input
  // level. The small constants keep both divisions finite.
  const float value = (magn_variance - covariance * covariance / (pause_variance + 0.0001f)) /
                      (core->difference_normalizer + 0.0001f);
  core->feature_difference += 0.3f * (value - core->feature_difference);
}

// Values outside the histogram are dropped, not put in the end bins. A flatness of 0.62 with width
// 0.05 lands in bin 12. The second check catches a quotient that rounds up to the bin count.
void AddToHistogram(float value, float width, int* histogram) {
  if (value >= 0.f && value < kAnsHistogramBins * width) {
    const size_t bin = static_cast<size_t>(value / width);
    if (bin < kAnsHistogramBins) ++histogram[bin];
  }
}

struct Peaks {
  float position = 0.f, second_position = 0.f;
  int weight = 0, second_weight = 0;
};

// Finds the two fullest bins, which may be neighbours. Counts 5, 9, 7 give 9 as the first peak and
// 7 as the second. On a tie for first place the lower bin stays first, and an empty histogram
// leaves weights and positions at 0.
Peaks FindPeaks(const int* histogram, float width) {
  Peaks peaks;
  for (size_t i = 0; i < kAnsHistogramBins; ++i) {
    const float centre = (i + 0.5f) * width;
    if (histogram[i] > peaks.weight) {
      peaks.second_weight = peaks.weight;
      peaks.second_position = peaks.position;
      peaks.weight = histogram[i];
      peaks.position = centre;
    } else if (histogram[i] > peaks.second_weight) {
      peaks.second_weight = histogram[i];
      peaks.second_position = centre;
    }
  }
  return peaks;
}

// Joins two peaks that are really one spread over near bins. With the flatness constants, 200
// counts at 0.625 and 120 at 0.675 are 0.05 apart and 120 exceeds half of 200, so they become 320
// counts at 0.65.
void MergePeaks(Peaks* peaks, float spacing, float ratio) {
  if (fabsf(peaks->second_position - peaks->position) < spacing &&
      peaks->second_weight > ratio * peaks->weight) {
    peaks->weight += peaks->second_weight;
    peaks->position = 0.5f * (peaks->position + peaks->second_position);
  }
}

// Re-learns the feature thresholds and weights from the window's histograms.
void ExtractThresholds(AnsCore* core) {
  const AnsThresholdConstants& c = core->threshold;
  AnsPriorModel& model = core->prior_model;

  // `average` is the mean over the low LRT range alone, while `complement` and `square` cover the
  // whole histogram. Together they give a variance-like measure of how much the LRT feature moved
  // during the window.
  float average = 0.f, complement = 0.f, square = 0.f;
  int average_count = 0;
  for (size_t i = 0; i < kAnsHistogramBins; ++i) {
    const float centre = (i + 0.5f) * c.lrt_bin_width;
    const int h = core->histogram_lrt[i];
    if (centre <= c.lrt_average_range) {
      average += h * centre;
      average_count += h;
    }
    complement += h * centre;
    square += h * centre * centre;
  }
  average = average_count > 0 ? average / average_count : 0.f;
  complement /= core->window_length;
  square /= core->window_length;
  const float fluctuation = square - average * complement;
  // An LRT that hardly moved suggests a window without speech, so the threshold goes to its
  // maximum, 1.0. Otherwise it is 1.2 times the average within 0.2 to 1.0; an average of 0.5 gives
  // 0.6.
  if (fluctuation < c.lrt_fluctuation_limit) {
    model.lrt_threshold = c.lrt_max;
  } else {
    model.lrt_threshold =
        std::min(c.lrt_max, std::max(c.lrt_min, c.lrt_difference_factor * average));
  }

  Peaks flatness = FindPeaks(core->histogram_flatness, c.flatness_bin_width);
  MergePeaks(&flatness, c.flatness_peak_spacing, c.flatness_second_peak_ratio);
  // Flatness is trusted only with a peak of at least 150 counts at 0.6 or higher. If not, the old
  // threshold stays and its weight becomes 0.
  const int use_flatness = (flatness.weight < c.smallest_flatness_weight ||
                            flatness.position < c.smallest_flatness_position) ? 0 : 1;
  if (use_flatness) {
    model.flatness_threshold = std::min(
        c.flatness_max, std::max(c.flatness_min, c.flatness_factor * flatness.position));
  }

  Peaks difference = FindPeaks(core->histogram_difference, c.difference_bin_width);
  MergePeaks(&difference, c.difference_peak_spacing, c.difference_second_peak_ratio);
  model.difference_threshold = std::min(
      c.difference_max,
      std::max(c.difference_min, c.lrt_difference_factor * difference.position));
  const int use_difference = (difference.weight < c.smallest_difference_weight ||
                              fluctuation < c.lrt_fluctuation_limit) ? 0 : 1;

  // The weights sum to 1: the LRT alone gets 1, with one more feature each gets 1/2, with both
  // each gets 1/3.
  const float u = 1.f + use_flatness + use_difference;
  model.lrt_weight = 1.f / u;
  model.flatness_weight = use_flatness / u;
  model.difference_weight = use_difference / u;

  std::fill(core->histogram_lrt, core->histogram_lrt + kAnsHistogramBins, 0);
  std::fill(core->histogram_flatness, core->histogram_flatness + kAnsHistogramBins, 0);
  std::fill(core->histogram_difference, core->histogram_difference + kAnsHistogramBins, 0);
}

// Runs once per non-silent block. The block that brings the countdown to 0 is not counted in the
// histograms but triggers the extraction, which empties them for the next window.
void LearnThresholds(AnsCore* core) {
  if (core->update_mode < 1) return;
  --core->countdown;
  if (core->countdown > 0) {
    AddToHistogram(core->feature_lrt_mean, core->threshold.lrt_bin_width, core->histogram_lrt);
    AddToHistogram(core->feature_flatness, core->threshold.flatness_bin_width,
                   core->histogram_flatness);
    AddToHistogram(core->feature_difference, core->threshold.difference_bin_width,
                   core->histogram_difference);
    return;
  }
  ExtractThresholds(core);
  core->countdown = core->window_length;
  if (core->update_mode == 1) {
    core->update_mode = 0;
  } else {
    // Moves the normalizer halfway to the mean energy of the window just ended, so it follows a
    // changing level without jumping.
    core->difference_normalizer =
        0.5f * (core->energy_accumulator / core->window_length + core->difference_normalizer);
    core->energy_accumulator = 0.f;
  }
}

float Indicator(float x) { return 0.5f * (tanhf(x) + 1.f); }

void ComputeSpeechProbability(AnsCore* core, const float* post_snr, const float* prior_snr) {
  const size_t bins = core->num_bins;
  float lrt_sum = 0.f;
  for (size_t k = 0; k < bins; ++k) {
    const float twice_prior = 2.f * prior_snr[k];
    // Log likelihood ratio of speech against noise in this bin. Adding 1 to post_snr undoes the
    // subtraction in NsAnalyze. With both SNRs at 1 it is 2 · 2 / 3 - ln 3, about 0.23; with both
    // at 0 it is 0.
    const float t = (post_snr[k] + 1.f) * twice_prior / (twice_prior + 1.f + 0.0001f) -
                    logf(twice_prior + 1.f);
    core->log_lrt_time_avg[k] += 0.5f * (t - core->log_lrt_time_avg[k]);
    lrt_sum += core->log_lrt_time_avg[k];
  }
  core->feature_lrt_mean = lrt_sum / bins;

  const AnsPriorModel& m = core->prior_model;
  // The slope is twice as steep on the noise side of the threshold, so the indicator drops quickly
  // there. With threshold 0.5, an LRT of 0.3 maps to about 0.04 but 0.7 to only about 0.83.
  const float lrt_x = (core->feature_lrt_mean < m.lrt_threshold ? 8.f : 4.f) *
                      (core->feature_lrt_mean - m.lrt_threshold);
  // With sign 1, as NsInit sets it, a flatness under the threshold speaks for speech; sign -1
  // reverses this. The steep side is the noise side in both cases.
  const bool steep_flatness = (m.flatness_sign == 1.f && core->feature_flatness > m.flatness_threshold) ||
                              (m.flatness_sign == -1.f && core->feature_flatness < m.flatness_threshold);
  const float flatness_x = m.flatness_sign * (steep_flatness ? 8.f : 4.f) *
                           (m.flatness_threshold - core->feature_flatness);
  const float difference_x = (core->feature_difference < m.difference_threshold ? 8.f : 4.f) *
                             (core->feature_difference - m.difference_threshold);
  const float combined = m.lrt_weight * Indicator(lrt_x) +
                         m.flatness_weight * Indicator(flatness_x) +
                         m.difference_weight * Indicator(difference_x);
  core->prior_speech_prob += 0.1f * (combined - core->prior_speech_prob);
  // The floor of 0.01 bounds the odds below at about 98, so strong evidence in a bin can still
  // bring its speech probability up at once.
  core->prior_speech_prob = std::min(1.f, std::max(0.01f, core->prior_speech_prob));

  const float odds = (1.f - core->prior_speech_prob) / (core->prior_speech_prob + 0.0001f);
  for (size_t k = 0; k < bins; ++k) {
    core->speech_prob[k] = 1.f / (1.f + odds * expf(-core->log_lrt_time_avg[k]));
  }
}

// Speech-probability-controlled recursive update; the smoothing factor
// carries from bin to bin.
void UpdateNoise(AnsCore* core, const float* magn, float* noise) {
  // Starts from noise_prev, not from the estimate in `noise`, which has by now served for the SNRs
  // and is overwritten. With prev 10 and magn 20, a speech probability of 0 gives 11, while 1
  // leaves 10 unchanged.
  float previous_gamma = 0.9f;
  for (size_t k = 0; k < core->num_bins; ++k) {
    const float q = core->speech_prob[k];
    const float prev = core->noise_prev[k];
    const float mix = q * prev + (1.f - q) * magn[k];
    const float candidate = previous_gamma * prev + (1.f - previous_gamma) * mix;
    const float gamma = q > 0.2f ? 0.99f : 0.9f;
    if (q < 0.2f) core->pause_magn[k] += 0.05f * (magn[k] - core->pause_magn[k]);
    // When the factor differs from the previous bin's, the smaller result wins, so the noise is
    // not raised too fast at the edge of speech. With prev 10, magn 20, q 0.5 and a previous
    // factor of 0.9, it is 10.05 rather than 10.5.
    noise[k] = gamma == previous_gamma
                   ? candidate
                   : std::min(candidate, gamma * prev + (1.f - gamma) * mix);
    previous_gamma = gamma;
  }
}

}  // namespace

void NsAnalyze(AnsCore* core, const float* block) {
  AnsShiftIn(*core, block, core->analysis_buffer);
  float windowed[kAnsMaxAnalysisLength];
  if (AnsWindowBlock(*core, core->analysis_buffer, windowed) == 0.f) {
    // Digital silence (the pauses of a pushed stream, a gate) is the
    // quietest noise there is: the quantile trackers take it, every
    // magnitude at its floor of 1, so that a talker whose pauses are exact
    // zeros is not learned as the noise, and it is the quietest block the
    // start-up model has seen. Nothing else moves.
    const float floor_lmagn[kAnsMaxBins] = {};
    AnsQuantileNoise(core, floor_lmagn, core->noise);
    if (core->block_index < kStartupBlocks) NoteQuietness(core, 1.f);
    return;
  }
  // Raised before use: the first non-silent block has index 0, which gives the old value no weight
  // in the running averages below.
  ++core->block_index;

  AnsSpectrum spectrum;
  AnsTransform(core, windowed, &spectrum);
  const float* magn = spectrum.magn;
  const size_t bins = core->num_bins;

  core->signal_energy = 0.f;
  core->magn_sum = 0.f;
  PinkSums pink;
  for (size_t k = 0; k < bins; ++k) {
    core->signal_energy +=
        spectrum.real[k] * spectrum.real[k] + spectrum.imag[k] * spectrum.imag[k];
    core->magn_sum += magn[k];
    if (core->block_index < kStartupBlocks && k >= 5) {
      const float log_k = logf(static_cast<float>(k));
      const float log_magn = logf(magn[k]);
      pink.log_k += log_k;
      pink.log_k_squared += log_k * log_k;
      pink.log_magn += log_magn;
      pink.log_k_log_magn += log_k * log_magn;
    }
  }
  core->signal_energy /= bins;

  float lmagn[kAnsMaxBins];
  for (size_t k = 0; k < bins; ++k) lmagn[k] = logf(magn[k]);
  float noise[kAnsMaxBins];
  AnsQuantileNoise(core, lmagn, noise);
  if (core->block_index < kStartupBlocks) UpdateStartupModel(core, pink, noise);
  // Running mean of the energy over the first 200 blocks; later changes come from LearnThresholds.
  // It must precede ComputeDifference, which divides by it.
  if (core->block_index < kNormalizerBlocks) {
    core->difference_normalizer =
        (core->difference_normalizer * core->block_index + core->signal_energy) /
        (core->block_index + 1);
  }

  float post_snr[kAnsMaxBins], prior_snr[kAnsMaxBins];
  for (size_t k = 0; k < bins; ++k) {
    post_snr[k] = magn[k] > noise[k] ? magn[k] / (noise[k] + 0.0001f) - 1.f : 0.f;
    // Decision-directed estimate: mostly the previous block's magnitude to noise ratio after its
    // gain, plus 2 % of the current SNR. Previous magnitude 30, noise 10, gain 0.5 and a current
    // SNR of 2 give 1.47 + 0.04 = 1.51.
    prior_snr[k] = 0.98f * (core->magn_prev_analyze[k] / (core->noise_prev[k] + 0.0001f)) *
                       core->gain_memory[k] +
                   (1.f - 0.98f) * post_snr[k];
  }
  ComputeFlatness(core, magn);
  ComputeDifference(core, magn);
  // The order matters: the features are fresh, except that the LRT mean counted here is still the
  // previous block's, and the thresholds must be settled before the speech probability, which
  // UpdateNoise then reads.
  LearnThresholds(core);
  ComputeSpeechProbability(core, post_snr, prior_snr);
  UpdateNoise(core, magn, noise);

  for (size_t k = 0; k < bins; ++k) {
    core->noise[k] = noise[k];
    core->magn_prev_analyze[k] = magn[k];
  }
}

}  // namespace webrtc
