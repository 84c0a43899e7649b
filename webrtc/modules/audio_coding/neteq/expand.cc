/*
 * Fills gaps in the audio by repeating the last pitch period of the signal history, blended with
 * shaped noise. The first call after a reset analyses the history for pitch lags, voicing, a noise
 * model and a muting slope; each call then emits one pitch period per channel, and later calls
 * reuse that analysis with fresh noise. Gains and filter states carry over between blocks, so the
 * signal fades smoothly from voiced to noisy to background noise. When real audio returns, one of
 * the two setters freezes the muting for the next block. The sync buffer is also written to, since
 * its tail is blended into the repeated period.
 */
#include "webrtc/modules/audio_coding/neteq/expand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/modules/audio_coding/neteq/dsp_helper.h"

namespace webrtc {

// The unvoiced and noise buffers get extra room in front, one filter order long, because the
// all-pole filters read their past output just before the first new sample. The overlap is 5
// samples at 8000 Hz and 30 at 48000 Hz.
Expand::Expand(BackgroundNoise* background_noise, SyncBuffer* sync_buffer,
               RandomVector* random_vector, StatisticsCalculator* statistics, int fs,
               size_t num_channels)
    : random_vector_(random_vector),
      sync_buffer_(sync_buffer),
      fs_hz_(fs),
      num_channels_(num_channels),
      background_noise_(background_noise),
      statistics_(statistics),
      overlap_length_(static_cast<size_t>(fs / 1600)),
      channel_parameters_(new ChannelParameters[num_channels]),
      vector0_(kMaxVectorLength),
      vector1_(kMaxVectorLength),
      voiced_(kMaxVectorLength),
      unvoiced_(kUnvoicedLpcOrder + kMaxVectorLength),
      mixed_(kMaxVectorLength),
      noise_(BackgroundNoise::kMaxLpcOrder + kMaxVectorLength) {
  SigProcInit();
  Reset();
}

Expand::~Expand() = default;

// Arms a new analysis for the next Process call. Gains, lag index and noise seed are left alone
// here, because that analysis sets them through InitializeForAnExpandPeriod.
void Expand::Reset() {
  first_expand_ = true;
  consecutive_expands_ = 0;
  max_lag_ = 0;
  for (size_t c = 0; c < num_channels_; ++c) {
    channel_parameters_[c].expand_vector0.Clear();
    channel_parameters_[c].expand_vector1.Clear();
  }
}

// Before the first block the mute factors still belong to an earlier period, so they are not
// consulted. Otherwise every channel must have reached 0.
bool Expand::Muted() const {
  if (first_expand_ || stop_muting_)
    return false;
  for (size_t c = 0; c < num_channels_; ++c) {
    if (channel_parameters_[c].mute_factor != 0)
      return false;
  }
  return true;
}

// With index 0 and direction 0, the next UpdateLagIndex stays at 0, so the next block repeats the
// newest period unmixed. The logged outage is in milliseconds: 480 samples at 8000 Hz give 60.
void Expand::SetParametersForNormalAfterExpand() {
  current_lag_index_ = 0;
  lag_index_direction_ = 0;
  stop_muting_ = true;
  statistics_->LogDelayedPacketOutageEvent(static_cast<int>(expand_duration_samples_) /
                                           (fs_hz_ / 1000));
}

// Index -1 with direction 1 also makes the next block use lag index 0. No outage is logged on this
// path.
void Expand::SetParametersForMergeAfterExpand() {
  current_lag_index_ = -1;
  lag_index_direction_ = 1;
  stop_muting_ = true;
}

// Gains are in Q14, so 16384 is 1.0: a period starts fully voiced and unmuted while the background
// noise starts silent and is raised later. Index -1 relies on UpdateLagIndex running before the
// lag is read.
void Expand::InitializeForAnExpandPeriod() {
  lag_index_direction_ = 1;
  current_lag_index_ = -1;
  stop_muting_ = false;
  random_vector_->set_seed_increment(1);
  consecutive_expands_ = 0;
  for (size_t c = 0; c < num_channels_; ++c) {
    channel_parameters_[c].current_voice_mix_factor = 16384;
    channel_parameters_[c].mute_factor = 16384;
    background_noise_->SetMuteFactor(c, 0);
  }
}

// Correlates the end of the input with earlier parts of itself at 4 kHz, which makes the coarse
// pitch search equally cheap at each rate. The input must hold at least 124 * factor samples plus
// the few that the filter taps reach back.
size_t Expand::Correlation(const int16_t* input, size_t input_length, int16_t* output) const {
  const int16_t* filter;
  size_t taps;
  size_t factor;
  switch (fs_hz_) {
    case 8000:
      filter = DspHelper::kDownsample8kHzTbl, taps = 3, factor = 2;
      break;
    case 16000:
      filter = DspHelper::kDownsample16kHzTbl, taps = 5, factor = 4;
      break;
    case 32000:
      filter = DspHelper::kDownsample32kHzTbl, taps = 7, factor = 8;
      break;
    default:
      filter = DspHelper::kDownsample48kHzTbl, taps = 7, factor = 12;
      break;
  }
  // 10 start lags + 54 lags + 60 correlated samples at 4 kHz.
  constexpr size_t kDownsampledLength = 124;
  int16_t downsampled[kDownsampledLength];
  const size_t input_span = kDownsampledLength * factor;
  SigProcDownsampleFast(input + input_length - input_span, input_span, downsampled,
                        kDownsampledLength, filter, taps, static_cast<int>(factor), 0);
  const int16_t max_value = SigProcMaxAbsValue16(downsampled, kDownsampledLength);
  // Brings the peak to 15 bits to keep precision for quiet input: a peak of 1000 has a norm of 21,
  // so the shift is -5, a left shift, giving 32000.
  SigProcShift16(downsampled, kDownsampledLength, downsampled,
                 static_cast<int16_t>(16 - SigProcNormW32(max_value)));

  int32_t correlation[kCorrelationValues];
  // The first sequence is the newest 60 samples and the second starts 10 earlier and steps back,
  // so output i belongs to lag 10 + i at 4 kHz.
  DspHelper::CrossCorrelationWithAutoShift(&downsampled[64], &downsampled[54], 60,
                                           kCorrelationValues, -1, correlation);
  const int32_t max_correlation = SigProcMaxAbsValue32(correlation, kCorrelationValues);
  // The shift leaves the largest magnitude below 8192, and the lower bound of 0 means small
  // correlations are not scaled up.
  SigProcShift32To16(output, kCorrelationValues, correlation,
                     std::max(18 - SigProcNormW32(max_correlation), 0));
  return kCorrelationValues;
}

// Derives everything that later blocks reuse and fills random_vector with the noise for the first
// block. It must run before UpdateLagIndex, since it puts the lag index back to -1.
void Expand::AnalyzeSignal(int16_t* random_vector) {
  const size_t fs_mult = static_cast<size_t>(fs_hz_ / 8000);
  const size_t signal_length = 256 * fs_mult;
  // The analysis temporaries: the history copy of channel 0.
  std::unique_ptr<int16_t[]> history(new int16_t[signal_length]());
  const AudioVector& channel0 = sync_buffer_->Channel(0);
  // A buffer shorter than the 32 ms window fills just the end of the copy; the front keeps its
  // zeros.
  const size_t available = std::min(signal_length, channel0.Size());
  channel0.CopyTo(available, channel0.Size() - available,
                  &history[signal_length - available]);
  const int16_t* h = history.get();

  InitializeForAnExpandPeriod();

  // Three pitch candidates from the correlation peaks (one guard value
  // beyond the 51 searched).
  int16_t correlation[kCorrelationValues];
  Correlation(h, signal_length, correlation);
  size_t correlation_lag[kNumCorrelationCandidates];
  int16_t correlation_peak[kNumCorrelationCandidates];
  DspHelper::PeakDetection(correlation, 51, kNumCorrelationCandidates,
                           static_cast<int>(fs_mult), correlation_lag, correlation_peak);

  // Refine each by the smallest distortion near it.
  const size_t distortion_length = kDistortionLength * fs_mult;
  size_t distortion_lag[kNumCorrelationCandidates];
  int32_t distortion_value[kNumCorrelationCandidates];
  int distortion_scale = 0;
  for (size_t k = 0; k < kNumCorrelationCandidates; ++k) {
    // The correlation starts at lag 10 of 4 kHz, which is 20 * fs_mult here, so that offset is
    // added back. At 16000 Hz an offset of 60 becomes lag 100, and lags 92 to 108 are searched.
    // The bounds keep the lag between 2.5 and 15 ms.
    correlation_lag[k] += 20 * fs_mult;
    const size_t min_index = std::max(20 * fs_mult, correlation_lag[k] - 4 * fs_mult);
    const size_t max_index = std::min(120 * fs_mult - 1, correlation_lag[k] + 4 * fs_mult);
    distortion_lag[k] = DspHelper::MinDistortion(&h[signal_length - distortion_length],
                                                 min_index, max_index, distortion_length,
                                                 &distortion_value[k]);
    // One shift, the largest that any candidate needs, is applied to all three so that their
    // distortions stay comparable.
    distortion_scale = std::max(16 - SigProcNormW32(distortion_value[k]), distortion_scale);
  }
  int16_t distortion_peak[kNumCorrelationCandidates];
  SigProcShift32To16(distortion_peak, kNumCorrelationCandidates, distortion_value,
                     distortion_scale);

  // The candidate with the best correlation to distortion ratio.
  int32_t ratio[kNumCorrelationCandidates];
  for (size_t k = 0; k < kNumCorrelationCandidates; ++k) {
    // The ratio is in Q16: a peak of 4000 over a distortion of 2000 gives 131072. Zero distortion
    // would divide by zero, so a nonzero peak then gets the maximum, while two zeros, as in
    // silence, score 0.
    if (distortion_peak[k] > 0) {
      ratio[k] = (correlation_peak[k] * 65536) / distortion_peak[k];
    } else if (correlation_peak[k] == 0) {
      ratio[k] = 0;
    } else {
      ratio[k] = INT32_MAX;
    }
  }
  const size_t best = SigProcMaxIndex32(ratio, kNumCorrelationCandidates);
  const size_t distortion_best = distortion_lag[best];
  const size_t correlation_best = correlation_lag[best];
  // The larger lag sizes the stored vectors, so that each of the playback lags, which lie between
  // the two, fits inside them.
  max_lag_ = std::max(distortion_best, correlation_best);

  // Keeps the compared stretch between 7.5 and 15 ms: at 8000 Hz a lag of 50 gives 60 samples and
  // a lag of 100 gives 110.
  const size_t correlation_length =
      std::max(std::min(distortion_best + 10, 120 * fs_mult), 60 * fs_mult);
  const size_t start_index = std::min(distortion_best, correlation_best);
  // Counts the lags from one estimate to the other, both included: 80 and 84 give 5, and equal
  // estimates give 1.
  const size_t correlation_lags = static_cast<size_t>(
      std::abs(static_cast<int16_t>(distortion_best - correlation_best)) + 1);

  for (size_t c = 0; c < num_channels_; ++c) {
    ChannelParameters& p = channel_parameters_[c];
    const int16_t max_abs = SigProcMaxAbsValue16(
        &h[signal_length - correlation_length - start_index - correlation_lags],
        correlation_length + start_index + correlation_lags - 1);
    // Bits of the largest square plus bits of the length, less the 31 available. With a peak of
    // 32767 and 60 samples that is 30 + 6 - 31 = 5, so each product loses 5 bits and the sum fits
    // int32_t.
    const int correlation_scale =
        std::max((31 - SigProcNormW32(max_abs * max_abs)) +
                     (31 - SigProcNormW32(static_cast<int32_t>(correlation_length))) - 31,
                 0);

    std::unique_ptr<int32_t[]> lag_correlation(new int32_t[correlation_lags]);
    const int16_t* tail = &h[signal_length - correlation_length];
    SigProcCrossCorrelation(lag_correlation.get(), tail, tail - start_index,
                            correlation_length, correlation_lags, correlation_scale, -1);
    const size_t best_index = SigProcMaxIndex32(lag_correlation.get(), correlation_lags);
    int32_t max_correlation = lag_correlation[best_index];
    const size_t best_lag = best_index + start_index;
    const int32_t energy1 =
        SigProcDotProductWithScale(tail, tail, correlation_length, correlation_scale);
    const int32_t energy2 = SigProcDotProductWithScale(
        tail - best_lag, tail - best_lag, correlation_length, correlation_scale);

    int16_t correlation_coefficient = 0;
    // Normalised correlation in Q14; it stays 0 when either stretch has no energy. The two shifts
    // must add up to an even number because the square root halves the exponent: 3 and 4 become 4
    // and 4, which the root turns into 4. Rounding can push the quotient past 1.0, hence the cap
    // at 16384.
    if (energy1 > 0 && energy2 > 0) {
      int shift1 = std::max(16 - SigProcNormW32(energy1), 0);
      const int shift2 = std::max(16 - SigProcNormW32(energy2), 0);
      if ((shift1 + shift2) & 1)
        shift1 += 1;
      const int16_t root = static_cast<int16_t>(
          SigProcSqrtFloor((energy1 >> shift1) * (energy2 >> shift2)));
      max_correlation = DspHelper::ShiftSigned(max_correlation, (shift1 + shift2) / 2 - 14);
      correlation_coefficient = static_cast<int16_t>(
          std::min(SigProcDiv32By16(max_correlation, root), int32_t{16384}));
    }

    // The two pitch vectors, the second scaled to the first's amplitude.
    const size_t expansion_length = max_lag_ + overlap_length_;
    const int16_t* vector1 = &h[signal_length - expansion_length];
    const int16_t* vector2 = vector1 - distortion_best;
    const int32_t e1 =
        SigProcDotProductWithScale(vector1, vector1, expansion_length, correlation_scale);
    const int32_t e2 =
        SigProcDotProductWithScale(vector2, vector2, expansion_length, correlation_scale);
    int16_t amplitude_ratio;
    p.expand_vector0.Clear();
    p.expand_vector0.PushBack(vector1, expansion_length);
    p.expand_vector1.Clear();
    // The older period is used only if the energies differ by less than a factor of four, that is,
    // the amplitudes by less than two. The gain is sqrt(e1 / e2) in Q13, so e1 = 2 * e2 gives
    // about 11585, or 1.41.
    if (e1 / 4 < e2 && e1 > e2 / 4) {
      const int scale2 = std::max(16 - SigProcNormW32(e2), 0);
      const int32_t ratio_q13 = SigProcDiv32By16(DspHelper::ShiftSigned(e1, scale2 - 13),
                                                 static_cast<int16_t>(e2 >> scale2));
      amplitude_ratio = static_cast<int16_t>(SigProcSqrtFloor(SigProcWrapShl32(ratio_q13, 13)));
      std::unique_ptr<int16_t[]> scaled(new int16_t[expansion_length]);
      SigProcAffineTransform(scaled.get(), vector2, amplitude_ratio, 4096, 13, expansion_length);
      p.expand_vector1.PushBack(scaled.get(), expansion_length);
    } else {
      // Otherwise the newest period serves as both vectors. The ratio becomes 0.5 for a signal
      // that has dropped sharply or has no older energy, and 2.0 for one that has risen sharply;
      // the muting code below reads the latter as an onset.
      p.expand_vector1.PushBack(vector1, expansion_length);
      amplitude_ratio = (e1 / 4 < e2 || e2 == 0) ? 4096 : 16384;
    }

    // The third lag is the mean rounded towards the correlation lag: 81 and 84 give 81, 82 and 83.
    // Stepping through the three makes successive blocks differ slightly in length.
    if (distortion_best == correlation_best) {
      expand_lags_[0] = expand_lags_[1] = expand_lags_[2] = distortion_best;
    } else {
      expand_lags_[0] = distortion_best;
      expand_lags_[1] = (distortion_best + correlation_best) / 2;
      expand_lags_[2] = distortion_best > correlation_best
                            ? (distortion_best + correlation_best - 1) / 2
                            : (distortion_best + correlation_best + 1) / 2;
    }

    // Unvoiced LPC model of the last 20 ms.
    const size_t lpc_length = kLpcAnalysisLength * fs_mult;
    // The zeros in front are what the autocorrelation reads when a lag reaches back before the 20
    // ms stretch.
    std::unique_ptr<int16_t[]> lpc_signal(new int16_t[kUnvoicedLpcOrder + lpc_length]());
    std::memcpy(&lpc_signal[kUnvoicedLpcOrder], &h[signal_length - lpc_length],
                lpc_length * sizeof(int16_t));
    int32_t auto_correlation[kUnvoicedLpcOrder + 1];
    DspHelper::CrossCorrelationWithAutoShift(&lpc_signal[kUnvoicedLpcOrder],
                                             &lpc_signal[kUnvoicedLpcOrder], lpc_length,
                                             kUnvoicedLpcOrder + 1, -1, auto_correlation);
    // Silent history leaves the earlier coefficients in place; the gain computed below is then 0,
    // so the noise excitation vanishes anyway.
    if (auto_correlation[0] > 0) {
      int16_t reflection[kUnvoicedLpcOrder];
      if (SigProcLevinsonDurbin(auto_correlation, p.ar_filter, reflection, kUnvoicedLpcOrder) !=
          1) {
        // Unstable: the identity filter.
        p.ar_filter[0] = 4096;
        std::fill(p.ar_filter + 1, p.ar_filter + kUnvoicedLpcOrder + 1, 0);
      }
    }

    // One noise vector serves all channels, so it is made once. The 30 extra samples cover a
    // correlation lag above the distortion lag, which can exceed it by at most 24 samples at 48000
    // Hz.
    if (c == 0) {
      const size_t noise_length =
          distortion_best < 40 ? 2 * distortion_best + 30 : distortion_best + 30;
      if (noise_length <= RandomVector::kRandomTableSize) {
        std::memcpy(random_vector, RandomVector::kRandomTable, noise_length * sizeof(int16_t));
      } else {
        std::memcpy(random_vector, RandomVector::kRandomTable,
                    RandomVector::kRandomTableSize * sizeof(int16_t));
        random_vector_->IncreaseSeedIncrement(2);
        random_vector_->Generate(noise_length - RandomVector::kRandomTableSize,
                                 &random_vector[RandomVector::kRandomTableSize]);
      }
    }

    // Excitation gain from the LPC residual of the last 128 samples.
    std::memcpy(p.ar_filter_state, &h[signal_length - kUnvoicedLpcOrder],
                kUnvoicedLpcOrder * sizeof(int16_t));
    constexpr size_t kResidualLength = 128;
    int16_t residual[kResidualLength];
    SigProcFilterMaQ12(&h[signal_length - kResidualLength], residual, p.ar_filter,
                       kUnvoicedLpcOrder + 1, kResidualLength);
    int32_t residual_max = SigProcMaxAbsValue16(residual, kResidualLength);
    // A sample of -32768 can be reported as 32767, so the peak is raised to 32768, which counts as
    // 16 bits instead of 15.
    if (residual_max == 32767)
      residual_max += 1;
    // Squares of b-bit samples summed 128 times need 2b + 7 bits; dropping 2b - 24 of them leaves
    // 31. A 16-bit peak gives a prescale of 8.
    const int prescale =
        std::max(0, 2 * SigProcSizeInBits(static_cast<uint32_t>(residual_max)) - 24);
    int32_t residual_energy =
        SigProcDotProductWithScale(residual, residual, kResidualLength, prescale);
    int up_shift = SigProcNormW32(residual_energy) - 3;
    // The shift must be odd so that adding 7 makes it even and the halving in ar_gain_scale is
    // exact. A residual of constant 32767 gives a shift of -1, a gain of 16383 and a scale of 12,
    // so a noise sample of 8192 comes out as 32766.
    if ((up_shift & 1) == 0)
      up_shift += 1;
    residual_energy = DspHelper::ShiftSigned(residual_energy, -up_shift);
    p.ar_gain = static_cast<int16_t>(SigProcSqrtFloor(residual_energy));
    p.ar_gain_scale = static_cast<int16_t>(13 + (up_shift + 7 - prescale) / 2);

    // Voicing from the correlation coefficient (a cubic fit).
    if (correlation_coefficient > 7875) {
      const int16_t x1 = correlation_coefficient;
      const int16_t x2 = static_cast<int16_t>((x1 * x1) >> 14);
      const int16_t x3 = static_cast<int16_t>((x1 * x2) >> 14);
      const int32_t sum = -5179 * 16384 + 19931 * x1 - 16422 * x2 + 5776 * x3;
      p.voice_mix_factor = static_cast<int16_t>(std::max(std::min(sum / 4096, 16384), 0));
    } else {
      p.voice_mix_factor = 0;
    }

    // Muting slope from the amplitude ratio of the two pitch periods.
    if (amplitude_ratio <= 12288) {
      p.mute_slope = SigProcDiv32By16((8192 - amplitude_ratio) * 128,
                                      static_cast<int16_t>(distortion_best));
      // Weakly voiced signals lose at least 0.005 per sample at 8000 Hz. Strongly voiced ones with
      // a ratio above 0.98 do not fade yet, which also removes the negative slope of a growing
      // signal.
      if (p.voice_mix_factor <= 13107) {
        p.mute_slope = std::max(static_cast<int32_t>(5243 / fs_mult), p.mute_slope);
      } else if (amplitude_ratio > 8028) {
        p.mute_slope = 0;
      }
      p.onset = false;
    } else {
      // For a rising signal, t is the slope that would fall from 1 to 1 / ratio within one lag: a
      // ratio of 2.0 and a lag of 80 give 6553. Half of it is used above a ratio of 1.8, an eighth
      // otherwise.
      const int32_t t = SigProcDiv32By16(
          (amplitude_ratio - 8192) << 12,
          static_cast<int16_t>((distortion_best * static_cast<size_t>(amplitude_ratio)) >> 8));
      p.mute_slope = amplitude_ratio > 14746 ? (t + 1) / 2 : (t + 4) / 8;
      p.onset = true;
    }
  }
}

// Steps first and then picks the direction for the next call, so from -1 the index runs 0, 1, 2,
// 1, 0, 1 and never leaves the lag array.
void Expand::UpdateLagIndex() {
  current_lag_index_ += lag_index_direction_;
  if (current_lag_index_ <= 0)
    lag_index_direction_ = 1;
  if (current_lag_index_ >= static_cast<int>(kNumLags) - 1)
    lag_index_direction_ = -1;
}

// Splits the request into pieces no longer than the random table and raises the seed increment
// before each.
void Expand::GenerateRandomVector(int16_t seed_increment, size_t length,
                                  int16_t* random_vector) {
  size_t done = 0;
  while (done < length) {
    const size_t piece = std::min(length - done, RandomVector::kRandomTableSize);
    random_vector_->IncreaseSeedIncrement(seed_increment);
    random_vector_->Generate(piece, &random_vector[done]);
    done += piece;
  }
}

// Emits one pitch period, so the output length varies from call to call with the lag in use.
int Expand::Process(AudioMultiVector* output) {
  int16_t random_vector[kNoiseSegmentCapacity] = {};
  const int fs_mult = fs_hz_ / 8000;
  if (first_expand_) {
    AnalyzeSignal(random_vector);
    first_expand_ = false;
    expand_duration_samples_ = 0;
  } else {
    // A length of max_lag_ is enough for any block, because no playback lag is longer.
    GenerateRandomVector(2, max_lag_, random_vector);
  }

  UpdateLagIndex();
  const size_t current_lag = expand_lags_[current_lag_index_];
  // The stored vectors end at the newest sample, so a shorter lag skips their start. With max_lag_
  // 84, a lag of 80 and an overlap of 5, reading 85 samples from position 4 ends exactly at 89.
  const size_t position = max_lag_ - current_lag;
  const size_t voiced_length = current_lag + overlap_length_;

  for (size_t c = 0; c < num_channels_; ++c) {
    ChannelParameters& p = channel_parameters_[c];
    int16_t* voiced = voiced_.data();
    p.expand_vector0.CopyTo(voiced_length, position, vector0_.data());
    // Lag index 0 plays the newest period alone, 1 mixes it 3:1 with the older one and 2 mixes
    // them equally, so repetitions are not identical.
    if (current_lag_index_ == 0) {
      std::memcpy(voiced, vector0_.data(), voiced_length * sizeof(int16_t));
    } else {
      p.expand_vector1.CopyTo(voiced_length, position, vector1_.data());
      if (current_lag_index_ == 1) {
        SigProcScaleAndAddVectorsWithRound(vector0_.data(), 3, vector1_.data(), 1, 2, voiced,
                                           voiced_length);
      } else {
        SigProcScaleAndAddVectorsWithRound(vector0_.data(), 1, vector1_.data(), 1, 1, voiced,
                                           voiced_length);
      }
    }

    // Smooth the start of the voiced vector into the history.
    if (p.mute_factor > 819 && p.current_voice_mix_factor > 8192) {
      int16_t scaled[kMaxSampleRate / 1600];
      for (size_t i = 0; i < overlap_length_; ++i)
        scaled[i] = SigProcLow16((p.mute_factor * voiced[i]) >> 14);
      DspHelper::FadeIntoHistory(&(*sync_buffer_)[c], scaled, overlap_length_, fs_hz_);
    }

    // Unvoiced part: the LPC model excited by the noise segment.
    int16_t* unvoiced = &unvoiced_[kUnvoicedLpcOrder];
    std::memcpy(unvoiced_.data(), p.ar_filter_state, kUnvoicedLpcOrder * sizeof(int16_t));
    // Half of the divisor for rounding; a scale of 0 or less must skip it, as the shift count
    // would be negative.
    const int32_t add = p.ar_gain_scale > 0 ? 1 << (p.ar_gain_scale - 1) : 0;
    SigProcAffineTransform(unvoiced, random_vector, p.ar_gain, add, p.ar_gain_scale,
                           current_lag);
    SigProcFilterArQ12(unvoiced, unvoiced, p.ar_filter, kUnvoicedLpcOrder + 1, current_lag);
    // Saved so that the next block's filter continues from this block's last outputs.
    std::memcpy(p.ar_filter_state, &unvoiced[current_lag - kUnvoicedLpcOrder],
                kUnvoicedLpcOrder * sizeof(int16_t));

    // Voiced/unvoiced mix, the voiced share falling towards its target.
    const int norm = SigProcNormW32(static_cast<int32_t>(max_lag_));
    // The step and fade_length use the same power of two: a max_lag_ of 80 has a norm of 24, so
    // the step is 256 >> 2 = 64 and the fall is divided by 64. Longer lags fade more slowly per
    // sample.
    int16_t mix_increment = static_cast<int16_t>(256 >> std::max(26 - norm, 0));
    if (stop_muting_)
      mix_increment = 0;
    const size_t fade_length = static_cast<size_t>(
        (p.current_voice_mix_factor - p.voice_mix_factor) >> std::max(norm - 18, 0));
    const size_t cross_fade_length = std::min(fade_length, current_lag);
    int16_t* mixed = mixed_.data();
    const int16_t* voiced_tail = &voiced[overlap_length_];
    DspHelper::CrossFade(voiced_tail, unvoiced, cross_fade_length, &p.current_voice_mix_factor,
                         mix_increment, mixed);
    if (cross_fade_length < current_lag) {
      // The whole-step count leaves a remainder: a fall of 1000 takes 15 steps of 64 and stops 40
      // short, so the target is set exactly. A frozen mix keeps its current share.
      if (mix_increment != 0)
        p.current_voice_mix_factor = p.voice_mix_factor;
      const int16_t unvoiced_share = static_cast<int16_t>(16384 - p.current_voice_mix_factor);
      SigProcScaleAndAddVectorsWithRound(
          voiced_tail + cross_fade_length, p.current_voice_mix_factor,
          unvoiced + cross_fade_length, unvoiced_share, 14, mixed + cross_fade_length,
          current_lag - cross_fade_length);
    }

    // Faster muting the longer the loss lasts.
    if (consecutive_expands_ == 3)
      p.mute_slope = std::max(p.mute_slope, static_cast<int32_t>(1049 / fs_mult));
    // The eighth block raises the slope to at least 0.002 per sample at 8000 Hz, which takes full
    // gain to zero in 500 samples. Dividing by fs_mult keeps the same speed in time at other
    // rates.
    if (consecutive_expands_ == 7)
      p.mute_slope = std::max(p.mute_slope, static_cast<int32_t>(2097 / fs_mult));

    // An onset plays its first period unmuted.
    if (consecutive_expands_ != 0 || !p.onset) {
      // Applies the gain reached by the previous block; the ramp then falls from there. The new
      // factor is computed as the ramp's end point, Q20 shifted to Q14, so that the next block
      // joins on.
      SigProcAffineTransform(mixed, mixed, p.mute_factor, 8192, 14, current_lag);
      if (!stop_muting_) {
        DspHelper::MuteSignal(mixed, p.mute_slope, current_lag);
        int16_t gain = SigProcLow16(
            16384 - (SigProcWrapAdd32(SigProcWrapMul32(static_cast<int32_t>(current_lag),
                                                       p.mute_slope),
                                      8192) >>
                     6));
        // Rounding can hold a small factor in place: 16300 * 10 + 8192 >> 14 is 10 again. Cutting
        // it to 0 from the fifth block on lets Muted() become true.
        gain = static_cast<int16_t>((gain * p.mute_factor + 8192) >> 14);
        // A gain stuck at a small value is cut.
        p.mute_factor = (consecutive_expands_ > 3 && gain >= p.mute_factor) ? 0 : gain;
      }
    }

    // Using the same slope, the background noise comes up as the repeated speech goes down. It is
    // added after the muting, so it is not attenuated with it.
    GenerateBackgroundNoise(random_vector, c, p.mute_slope,
                            consecutive_expands_ >= kMaxConsecutiveExpands, current_lag,
                            noise_.data());
    const int16_t* noise = &noise_[BackgroundNoise::kMaxLpcOrder];
    for (size_t i = 0; i < current_lag; ++i)
      mixed[i] = SigProcLow16(mixed[i] + noise[i]);

    if (c == 0)
      output->AssertSize(current_lag);
    (*output)[c].OverwriteAt(mixed, current_lag, 0);
  }

  // Saturating keeps the too-many-expands condition true for the rest of a long loss.
  consecutive_expands_ = std::min(consecutive_expands_ + 1, kMaxConsecutiveExpands);
  // Capped at two seconds of samples, which bounds the outage logged afterwards at 2000 ms.
  expand_duration_samples_ =
      std::min(expand_duration_samples_ + output->Size(), static_cast<size_t>(2 * fs_hz_));
  return 0;
}

// Writes the noise after the first kOrder elements of buffer, which hold the filter's past output.
// Without a noise estimate it writes zeros and leaves the stored state alone.
void Expand::GenerateBackgroundNoise(const int16_t* random_vector, size_t channel,
                                     int mute_slope, bool too_many_expands,
                                     size_t num_noise_samples, int16_t* buffer) {
  constexpr size_t kOrder = BackgroundNoise::kMaxLpcOrder;
  int16_t* noise = &buffer[kOrder];
  if (!background_noise_->initialized()) {
    std::fill(noise, noise + num_noise_samples, 0);
    return;
  }
  std::memcpy(buffer, background_noise_->FilterState(channel), kOrder * sizeof(int16_t));
  const int16_t shift = background_noise_->ScaleShift(channel);
  const int32_t dc = shift > 1 ? 1 << (shift - 1) : 0;
  SigProcAffineTransform(noise, random_vector, background_noise_->Scale(channel), dc, shift,
                         num_noise_samples);
  SigProcFilterArQ12(noise, noise, background_noise_->Filter(channel), kOrder + 1,
                     num_noise_samples);
  // Stored before any gain is applied; otherwise the fade would feed back into the filter on the
  // next block.
  background_noise_->SetFilterState(channel, &noise[num_noise_samples - kOrder], kOrder);

  int16_t mute = background_noise_->MuteFactor(channel);
  const NetEqConfig::BackgroundNoiseMode mode = background_noise_->mode();
  // After too many blocks the fade mode brings the noise down again: at 8000 Hz a step of -32
  // takes 32768 samples, about four seconds, from full level to silence.
  if (mode == NetEqConfig::kBgnFade && too_many_expands && mute > 0) {
    // Fade out at about -2^18 / fs_hz per sample in Q20.
    const int fade = fs_hz_ == 8000 ? -32 : fs_hz_ == 16000 ? -16 : fs_hz_ == 32000 ? -8 : -5;
    DspHelper::UnmuteSignal(noise, num_noise_samples, &mute, fade, noise);
  } else if (mute < 16384) {
    // The noise rises with the speech's muting slope unless muting has been stopped. In the off
    // mode the factor stays at the 0 set when the period began, so the constant gain below yields
    // silence.
    if (!stop_muting_ && mode != NetEqConfig::kBgnOff &&
        !(mode == NetEqConfig::kBgnFade && too_many_expands)) {
      DspHelper::UnmuteSignal(noise, num_noise_samples, &mute, mute_slope, noise);
    } else {
      SigProcAffineTransform(noise, noise, mute, 8192, 14, num_noise_samples);
    }
  }
  background_noise_->SetMuteFactor(channel, mute);
}

// The caller owns the returned object.
Expand* ExpandFactory::Create(BackgroundNoise* background_noise, SyncBuffer* sync_buffer,
                              RandomVector* random_vector, StatisticsCalculator* statistics,
                              int fs, size_t num_channels) const {
  return new Expand(background_noise, sync_buffer, random_vector, statistics, fs,
                    num_channels);
}

}  // namespace webrtc
