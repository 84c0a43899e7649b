/*
 * Lengthens decoded audio by repeating a stretch of peak_index samples, joined with a cross-fade.
 * Process stores the length already played and turns away input that is too short; the rest goes
 * on to TimeStretch::Process. Both overrides read the stored length, so Process has to set it
 * before they run.
 */
#include "webrtc/modules/audio_coding/neteq/preemptive_expand.h"

#include <algorithm>

namespace webrtc {

TimeStretch::ReturnCodes PreemptiveExpand::Process(const int16_t* input, size_t input_length,
                                                   size_t old_data_length,
                                                   AudioMultiVector* output,
                                                   size_t* length_change_samples) {
  old_data_length_per_channel_ = old_data_length;
  // The channel count is tested first because the next two conditions divide by it. With fs_mult_
  // 1, at least 239 samples per channel are needed. This path leaves length_change_samples
  // unwritten.
  if (num_channels_ == 0 ||
      input_length / num_channels_ < static_cast<size_t>((2 * 120 - 1) * fs_mult_) ||
      old_data_length + overlap_samples_ >= input_length / num_channels_) {
    output->PushBackInterleaved(input, input_length);
    return kError;
  }
  return TimeStretch::Process(input, input_length, false, output, length_change_samples);
}

// Caps the peak at the number of new samples: 240 in all with 180 old allow at most 60. The
// subtraction is unsigned, so the old length must not exceed signal_length.
void PreemptiveExpand::SetParametersForPassiveSpeech(size_t signal_length,
                                                     int16_t* best_correlation,
                                                     size_t* peak_index) const {
  *best_correlation = 0;
  *peak_index = std::min(*peak_index, signal_length - old_data_length_per_channel_);
}

TimeStretch::ReturnCodes PreemptiveExpand::CheckCriteriaAndStretch(
    const int16_t* input, size_t input_length, size_t* peak_index, int16_t best_correlation,
    bool active_speech, bool /*fast_mode*/, AudioMultiVector* output) const {
  const size_t fs_mult_120 = static_cast<size_t>(fs_mult_ * 120);  // 15 ms.
  if (!((best_correlation > 14746 && old_data_length_per_channel_ <= fs_mult_120) ||
        !active_speech)) {
    output->PushBackInterleaved(input, input_length);
    return kNoStretch;
  }
  const size_t kept = std::max(old_data_length_per_channel_, fs_mult_120);
  // With kept 120 and a peak of 40, samples 0 to 159 go out, the last 40 fade into samples 80 to
  // 119, and the copy resumes at 120. The joint is continuous and the output 40 samples longer per
  // channel.
  output->PushBackInterleaved(input, (kept + *peak_index) * num_channels_);
  crossfade_periods_.Clear();
  crossfade_periods_.PushBackInterleaved(&input[(kept - *peak_index) * num_channels_],
                                         *peak_index * num_channels_);
  output->CrossFade(crossfade_periods_, *peak_index);
  output->PushBackInterleaved(&input[kept * num_channels_],
                              input_length - kept * num_channels_);
  return active_speech ? kSuccess : kSuccessLowEnergy;
}

PreemptiveExpand* PreemptiveExpandFactory::Create(int sample_rate_hz, size_t num_channels,
                                                  const BackgroundNoise& background_noise,
                                                  size_t overlap_samples) const {
  return new PreemptiveExpand(sample_rate_hz, num_channels, background_noise,
                              overlap_samples);
}

}  // namespace webrtc
