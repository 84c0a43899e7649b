/*
 * Finds the pitch lag of one channel and rates how well the signal repeats over it, then leaves
 * the decision and the stretching to the subclass. Process searches a 4 kHz copy for the lag,
 * compares the two full-rate segments on either side of the 15 ms mark, and classes the signal as
 * speech or passive. The subclass then gets the whole interleaved input, so the channels share one
 * lag. Scratch buffers are members reused from call to call, so an instance handles one call at a
 * time.
 */
#include "webrtc/modules/audio_coding/neteq/time_stretch.h"

#include <algorithm>

#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/modules/audio_coding/neteq/dsp_helper.h"

namespace webrtc {

TimeStretch::TimeStretch(int sample_rate_hz, size_t num_channels,
                         const BackgroundNoise& background_noise)
    : sample_rate_hz_(sample_rate_hz),
      fs_mult_(sample_rate_hz / 8000),
      num_channels_(num_channels),
      background_noise_(background_noise),
      crossfade_periods_(num_channels, static_cast<size_t>(240 * fs_mult_)) {
  SigProcInit();
  crossfade_periods_.Clear();
  master_signal_.reserve(static_cast<size_t>(240 * fs_mult_));
}

TimeStretch::~TimeStretch() = default;

TimeStretch::ReturnCodes TimeStretch::Process(const int16_t* input, size_t input_length,
                                              bool fast_mode, AudioMultiVector* output,
                                              size_t* length_change_samples) {
  const size_t fs_mult_120 = static_cast<size_t>(fs_mult_ * 120);  // 15 ms.
  const size_t signal_length = input_length / num_channels_;
  const int16_t* signal = input;
  if (num_channels_ > 1) {
    // Stays within the 30 ms reserved in the constructor, so inputs up to that length do not
    // allocate here.
    master_signal_.resize(signal_length);
    for (size_t i = 0; i < signal_length; ++i)
      master_signal_[i] = input[i * num_channels_ + master_channel_];
    signal = master_signal_.data();
  }

  max_input_value_ = SigProcMaxAbsValue16(signal, signal_length);
  DspHelper::DownsampleTo4kHz(signal, signal_length, kDownsampledLength, sample_rate_hz_, true,
                              downsampled_input_);
  AutoCorrelation();

  size_t peak_index;
  int16_t peak_value;
  DspHelper::PeakDetection(auto_correlation_, kCorrelationLength, 1, fs_mult_, &peak_index,
                           &peak_value);
  // The search index counts from lag 10 at 4 kHz. One 4 kHz step is 2 * fs_mult_ samples at the
  // full rate, so at 16 kHz the smallest lag is 40 samples, or 2.5 ms.
  peak_index += kMinLag * 2 * static_cast<size_t>(fs_mult_);

  // Right shift that keeps a sum of peak_index squares within 31 bits. With a maximum of 10000 and
  // a lag of 100 the norms are 4 and 24, so the shift is 3 and the sum is at most 1.25e9.
  const int scaling = std::max(
      0, 31 - SigProcNormW32(max_input_value_ * max_input_value_) -
             SigProcNormW32(static_cast<int32_t>(peak_index)));
  // The segments are one lag long and adjacent: vec1 ends where vec2 begins, at 15 ms. Both must
  // lie inside the signal, which is why the input has to be about 30 ms long.
  const int16_t* vec1 = &signal[fs_mult_120 - peak_index];
  const int16_t* vec2 = &signal[fs_mult_120];
  const int32_t vec1_energy = SigProcDotProductWithScale(vec1, vec1, peak_index, scaling);
  const int32_t vec2_energy = SigProcDotProductWithScale(vec2, vec2, peak_index, scaling);
  int32_t cross_correlation = SigProcDotProductWithScale(vec1, vec2, peak_index, scaling);

  const bool active_speech = SpeechDetection(vec1_energy, vec2_energy, peak_index, scaling);
  int16_t best_correlation;
  if (!active_speech) {
    SetParametersForPassiveSpeech(signal_length, &best_correlation, &peak_index);
  } else {
    int scale1 = std::max(0, 16 - SigProcNormW32(vec1_energy));
    const int scale2 = std::max(0, 16 - SigProcNormW32(vec2_energy));
    // The square root halves the combined shift, so the sum of the two scales must be even.
    if ((scale1 + scale2) & 1)
      scale1 += 1;
    const int16_t energy1 = static_cast<int16_t>(vec1_energy >> scale1);
    const int16_t energy2 = static_cast<int16_t>(vec2_energy >> scale2);
    const int16_t root = static_cast<int16_t>(SigProcSqrtFloor(energy1 * energy2));
    // Puts the normalized correlation in Q14, where 16384 is 1.0. If both energies and the
    // cross-correlation are 1.25e9, both scales are 16, the root is 19073, the shift is -2 and the
    // quotient is 16384.
    const int shift = 14 - (scale1 + scale2) / 2;
    cross_correlation = SigProcShiftW32(cross_correlation, shift);
    cross_correlation = std::max(0, cross_correlation);
    // A zero root saturates the quotient, which reads -1 in 16 bits.
    best_correlation = SigProcLow16(SigProcDiv32By16(cross_correlation, root));
    best_correlation = std::min(int16_t{16384}, best_correlation);
  }

  // The lag is read only after this call, because the subclass may change it and the reported
  // length must match what was stretched.
  const ReturnCodes result = CheckCriteriaAndStretch(
      input, input_length, &peak_index, best_correlation, active_speech, fast_mode, output);
  *length_change_samples = (result == kSuccess || result == kSuccessLowEnergy) ? peak_index : 0;
  return result;
}

void TimeStretch::AutoCorrelation() {
  int32_t correlation[kCorrelationLength];
  // The second pointer starts 10 samples earlier and moves back one sample per step, so entry i
  // holds the correlation at lag 10 + i, up to lag 59.
  DspHelper::CrossCorrelationWithAutoShift(&downsampled_input_[kMaxLag],
                                           &downsampled_input_[kMaxLag - kMinLag],
                                           kCorrelationLength, kMaxLag - kMinLag, -1,
                                           correlation);
  const int32_t max_correlation = SigProcMaxAbsValue32(correlation, kCorrelationLength);
  // Brings the largest magnitude below 16384 before narrowing to 16 bits. The guard entry at the
  // end is not written and stays zero.
  SigProcShift32To16(auto_correlation_, kCorrelationLength, correlation,
                     std::max(0, 17 - SigProcNormW32(max_correlation)));
}

bool TimeStretch::SpeechDetection(int32_t vec1_energy, int32_t vec2_energy, size_t peak_index,
                                  int scaling) const {
  // Summed in 64 bits because two 32-bit energies can overflow. With a scaling of 0, the final
  // comparison asks whether the mean square over both segments exceeds eight times the noise
  // energy, which is 600000 for the fallback of 75000.
  int32_t left = static_cast<int32_t>((int64_t{vec1_energy} + vec2_energy) / 16);
  int32_t right = background_noise_.initialized()
                      ? background_noise_.Energy(master_channel_)
                      : 75000;
  // Reduces the noise energy to 15 bits so that its product with the lag fits in 32 bits, and
  // shifts the other side equally to keep the ratio. 75000 is shifted by 2 to 18750.
  const int right_scale = std::max(0, 16 - SigProcNormW32(right));
  left >>= right_scale;
  right >>= right_scale;
  right = SigProcWrapMul32(static_cast<int32_t>(peak_index), right);
  const int left_norm = SigProcNormW32(left);
  // If the left side lacks headroom for the full shift, it takes what fits and the rest is taken
  // off the right side. The cap at 31 keeps the shift count valid.
  if (left_norm < 2 * scaling) {
    left = SigProcWrapShl32(left, left_norm);
    right >>= std::min(2 * scaling - left_norm, 31);
  } else {
    left = SigProcWrapShl32(left, 2 * scaling);
  }
  return left > right;
}

}  // namespace webrtc
