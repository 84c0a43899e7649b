/*
 * Removes whole pitch periods from a stretch of decoded audio so that it plays out sooner. Process
 * turns away short input and hands the rest to TimeStretch::Process; the two overrides supply the
 * parameters for passive speech and the decision and splice specific to shortening. Input that is
 * not shortened is still appended to output in full, so no audio is lost on those paths.
 */
#include "webrtc/modules/audio_coding/neteq/accelerate.h"

#include <algorithm>

namespace webrtc {

TimeStretch::ReturnCodes Accelerate::Process(const int16_t* input, size_t input_length,
                                             bool fast_mode, AudioMultiVector* output,
                                             size_t* length_change_samples) {
  // The channel count is tested first because it divides the length. With fs_mult_ at 2 the
  // minimum is 239 * 2 = 478 samples per channel.
  if (num_channels_ == 0 ||
      input_length / num_channels_ < static_cast<size_t>((2 * 120 - 1) * fs_mult_)) {
    output->PushBackInterleaved(input, input_length);
    return kError;
  }
  return TimeStretch::Process(input, input_length, fast_mode, output, length_change_samples);
}

// The 0 does not block stretching, since CheckCriteriaAndStretch looks at the correlation only for
// active speech. The peak index is left as it was.
void Accelerate::SetParametersForPassiveSpeech(size_t /*signal_length*/,
                                               int16_t* best_correlation,
                                               size_t* /*peak_index*/) const {
  *best_correlation = 0;
}

TimeStretch::ReturnCodes Accelerate::CheckCriteriaAndStretch(
    const int16_t* input, size_t input_length, size_t* peak_index, int16_t best_correlation,
    bool active_speech, bool fast_mode, AudioMultiVector* output) const {
  const int16_t threshold = fast_mode ? 8192 : 14746;  // 0.5 or 0.9 in Q14.
  if (best_correlation <= threshold && active_speech) {
    output->PushBackInterleaved(input, input_length);
    return kNoStretch;
  }
  const size_t fs_mult_120 = static_cast<size_t>(fs_mult_ * 120);
  const size_t per_channel = input_length / num_channels_;
  // With fs_mult_ at 1, 240 samples per channel and a period of 50, room is 120 and two periods
  // fit, so *peak_index becomes 100. The subtraction cannot wrap, given the minimum length
  // enforced by Process. The result is written back through the pointer, so the caller sees the
  // length actually removed.
  if (fast_mode) {
    // The largest multiple of the period within 15 ms, and within the input
    // after its first 15 ms (an input just under 30 ms has no room for a
    // whole 15 ms more).
    const size_t room = std::min(fs_mult_120, per_channel - fs_mult_120);
    *peak_index = (room / *peak_index) * *peak_index;
  }
  output->PushBackInterleaved(input, fs_mult_120 * num_channels_);
  // This member keeps its contents between calls, so it is emptied before the segment after the
  // first 15 ms goes in.
  crossfade_periods_.Clear();
  crossfade_periods_.PushBackInterleaved(&input[fs_mult_120 * num_channels_],
                                         *peak_index * num_channels_);
  output->CrossFade(crossfade_periods_, *peak_index);
  // Skips the opening 15 ms and the segment just faded in. For 240 mono samples and a peak of 50,
  // 170 are used and the last 70 follow unchanged.
  const size_t used = (fs_mult_120 + *peak_index) * num_channels_;
  output->PushBackInterleaved(&input[used], input_length - used);
  return active_speech ? kSuccess : kSuccessLowEnergy;
}

Accelerate* AccelerateFactory::Create(int sample_rate_hz, size_t num_channels,
                                      const BackgroundNoise& background_noise) const {
  // The caller owns the returned object.
  return new Accelerate(sample_rate_hz, num_channels, background_noise);
}

}  // namespace webrtc
