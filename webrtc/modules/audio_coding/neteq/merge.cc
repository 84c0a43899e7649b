/*
 * Joins newly decoded audio to concealment after a loss, matching the two in phase and level.
 * Process first builds a stretch of unplayed history followed by repeated expansion, then uses
 * channel 0 at 4 kHz to find the offset where the new audio fits it best. Each channel is
 * gain-matched, cross-faded in at that shared offset and ramped towards full gain. Downsample must
 * run before CorrelateAndPeakSearch, which reads the member arrays it fills. The merged signal
 * overwrites the unplayed samples in the sync buffer, and the output keeps the rest.
 */
#include "webrtc/modules/audio_coding/neteq/merge.h"

#include <algorithm>
#include <cstring>

#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/modules/audio_coding/neteq/dsp_helper.h"

namespace webrtc {

Merge::Merge(int fs_hz, size_t num_channels, Expand* expand, SyncBuffer* sync_buffer)
    : fs_hz_(fs_hz),
      num_channels_(num_channels),
      fs_mult_(fs_hz / 8000),
      timestamps_per_call_(static_cast<size_t>(fs_hz / 100)),
      expand_(expand),
      sync_buffer_(sync_buffer),
      expanded_(num_channels),
      expansion_(num_channels),
      input_vector_(num_channels) {
  SigProcInit();
}

Merge::~Merge() = default;

// Counts 10 ms over all channels together, for example 480 * 2 = 960 for 48 kHz stereo.
size_t Merge::RequiredFutureSamples() {
  return static_cast<size_t>(fs_hz_ / 100) * num_channels_;
}

size_t Merge::GetExpandedSignal(size_t* old_length, size_t* expand_period) {
  *old_length = sync_buffer_->FutureLength();
  // Has to come before Process below, so that the expansion is made with muting stopped and with
  // the distortion lag.
  expand_->SetParametersForMergeAfterExpand();
  if (*old_length >= kMaxOldLength) {
    sync_buffer_->InsertZerosAtIndex(*old_length - kMaxOldLength, sync_buffer_->next_index());
    *old_length = kMaxOldLength;
  }
  expansion_.Clear();
  expand_->Process(&expansion_);
  *expand_period = expansion_.Size();

  expanded_.Clear();
  expanded_.PushBackFromIndex(*sync_buffer_, sync_buffer_->next_index());
  const size_t required_length = static_cast<size_t>((120 + 80 + 2) * fs_mult_);
  if (expanded_.Size() < required_length) {
    // Repeats the one expansion period rather than calling Expand again. At 8 kHz, 5 unplayed
    // samples and a period of 32 need seven copies, giving 229 samples, of which 27 are cut to
    // leave 202. The loop ends only if the expansion is not empty.
    while (expanded_.Size() < required_length)
      expanded_.PushBack(expansion_);
    expanded_.PopBack(expanded_.Size() - required_length);
  }
  // When the unplayed part alone is longer than this, expanded_ stays longer than the returned
  // length.
  return required_length;
}

// Returns the Q14 gain that brings the start of the new audio down to the energy of the expanded
// signal; 16384 is unity.
int16_t Merge::SignalScaling(const int16_t* input, size_t input_length,
                             const int16_t* expanded_signal) const {
  const size_t length = std::min(static_cast<size_t>(64 * fs_mult_), input_length);
  // A packet that failed to decode merges no new audio: nothing to weigh.
  if (length == 0)
    return 16384;
  auto energy = [length](const int16_t* x, int* shift) {
    const int32_t max_abs = SigProcMaxAbsValue16(x, length);
    // Estimates how far each product must be shifted for the sum to fit 32 bits. With 64 samples
    // peaking at 32767 the factor is 31 and the shift 5.
    const int32_t factor = (max_abs * max_abs) / (INT32_MAX / static_cast<int32_t>(length));
    *shift = factor == 0 ? 0 : 31 - SigProcNormW32(factor);
    return SigProcDotProductWithScale(x, x, length, *shift);
  };
  int expanded_shift;
  int input_shift;
  int32_t energy_expanded = energy(expanded_signal, &expanded_shift);
  int32_t energy_input = energy(input, &input_shift);
  // The energies may carry different shifts, so the finer one is reduced to the coarser scale
  // before they are compared.
  if (input_shift > expanded_shift)
    energy_expanded >>= input_shift - expanded_shift;
  else
    energy_input >>= expanded_shift - input_shift;

  if (energy_input <= energy_expanded)
    return 16384;
  // Leaves the input energy with 14 significant bits and the expanded energy with 14 more
  // fractional bits, so the quotient is Q14. Shifting it to Q28 makes the root Q14 again: a
  // quarter of the energy gives 4096, then 8192, a gain of one half. The divisor is above zero
  // because the input energy is the larger.
  const int shift = SigProcNormW32(energy_input) - 17;
  energy_input = DspHelper::ShiftSigned(energy_input, -shift);
  energy_expanded = DspHelper::ShiftSigned(energy_expanded, -(shift + 14));
  return static_cast<int16_t>(
      SigProcSqrtFloor(SigProcWrapShl32(energy_expanded / energy_input, 14)));
}

void Merge::Downsample(const int16_t* input, size_t input_length,
                       const int16_t* expanded_signal, size_t expanded_length) {
  const int16_t* filter;
  size_t taps;
  switch (fs_hz_) {
    case 8000:
      filter = DspHelper::kDownsample8kHzTbl, taps = 3;
      break;
    case 16000:
      filter = DspHelper::kDownsample16kHzTbl, taps = 5;
      break;
    case 32000:
      filter = DspHelper::kDownsample32kHzTbl, taps = 7;
      break;
    default:
      filter = DspHelper::kDownsample48kHzTbl, taps = 7;
      break;
  }
  const int factor = fs_hz_ / 4000;
  // Starts taps - 1 samples in, since the filter also reads that many earlier samples.
  SigProcDownsampleFast(&expanded_signal[taps - 1], expanded_length - taps + 1,
                        expanded_downsampled_, kExpandDownsampLength, filter, taps, factor, 0);
  if (input_length > timestamps_per_call_) {
    SigProcDownsampleFast(&input[taps - 1], input_length - taps + 1, input_downsampled_,
                          kInputDownsampLength, filter, taps, factor, 0);
  } else {
    // A short input fills only part of the array: 80 samples at 8 kHz give (80 - 3 + 1) / 2 = 39
    // values. Zeroing the rest keeps samples of an earlier merge out of the correlation.
    const size_t length =
        input_length >= taps ? (input_length - taps + 1) / static_cast<size_t>(factor) : 0;
    if (length > 0) {
      SigProcDownsampleFast(&input[taps - 1], input_length - taps + 1, input_downsampled_,
                            length, filter, taps, factor, 0);
    }
    std::fill(input_downsampled_ + length, input_downsampled_ + kInputDownsampLength, 0);
  }
}

size_t Merge::CorrelateAndPeakSearch(size_t start_position, size_t input_length,
                                     size_t expand_period) const {
  // Covers lags up to the longest pitch lag at 4 kHz; a max_lag of 32 at 8 kHz gives 17 values.
  const size_t stop =
      std::min(kMaxCorrelationLength, expand_->max_lag() / (2 * fs_mult_) + 1);
  int32_t correlation[kMaxCorrelationLength];
  DspHelper::CrossCorrelationWithAutoShift(input_downsampled_, expanded_downsampled_,
                                           kInputDownsampLength, stop, 1, correlation);
  const size_t pad = expand_->overlap_length() - 1;
  // One zeroed guard sample beyond the searched range: the single-peak
  // search reads it.
  constexpr size_t kMaxPad = kMaxSampleRate / 1600 - 1;
  int16_t correlation16[2 * kMaxPad + kMaxCorrelationLength + 1] = {};
  const int32_t max_correlation = SigProcMaxAbsValue32(correlation, stop);
  SigProcShift32To16(&correlation16[pad], stop, correlation,
                     std::max(0, 17 - SigProcNormW32(max_correlation)));

  // The merged signal must reach past the old unplayed samples and also fill 10 ms plus the
  // overlap, so smaller offsets are excluded. With 80 new samples at 8 kHz, an overlap of 5 and no
  // old samples, start is 5. If start lies beyond the correlation range, it is used without a
  // search.
  size_t start = std::max(start_position, timestamps_per_call_ + expand_->overlap_length());
  start = input_length > start ? 0 : start - input_length;
  const size_t start_downsampled = start / static_cast<size_t>(2 * fs_mult_);
  size_t peak_index = 0;
  if (start_downsampled < kMaxCorrelationLength + pad) {
    const size_t search_length =
        std::min(stop, kMaxCorrelationLength + pad - start_downsampled);
    int16_t peak_value;
    DspHelper::PeakDetection(&correlation16[pad + start_downsampled], search_length, 1,
                             fs_mult_, &peak_index, &peak_value);
  }
  size_t best = peak_index + start;
  while (best + input_length < timestamps_per_call_ + expand_->overlap_length() ||
         best + input_length < start_position) {
    best += expand_period;
  }
  return best;
}

// Takes the interleaved length over all channels but returns samples per channel. The mute factors
// are read as the starting gains and updated in place.
size_t Merge::Process(const int16_t* input, size_t input_length, int16_t* mute_factors,
                      AudioMultiVector* output) {
  size_t old_length;
  size_t expand_period;
  const size_t required_length = GetExpandedSignal(&old_length, &expand_period);

  input_vector_.Clear();
  input_vector_.PushBackInterleaved(input, input_length);
  const size_t n = input_vector_.Size();
  input_channel_.resize(n);

  size_t best = 0;
  for (size_t c = 0; c < num_channels_; ++c) {
    input_vector_[c].CopyTo(n, 0, input_channel_.data());
    int16_t* in = input_channel_.data();
    expanded_channel_.resize(std::max(required_length, expanded_[c].Size()));
    expanded_[c].CopyTo(expanded_channel_.size(), 0, expanded_channel_.data());

    const int16_t new_gain = SignalScaling(in, n, expanded_channel_.data());
    // Combines both Q14 mutings, then starts from the matching gain instead if that is higher.
    mute_factors[c] = static_cast<int16_t>((mute_factors[c] * expand_->MuteFactor(c)) >> 14);
    if (new_gain > mute_factors[c])
      mute_factors[c] = std::min(new_gain, int16_t{16384});

    // The other channels reuse this offset, which keeps them aligned and equally long.
    if (c == 0) {
      Downsample(in, n, expanded_channel_.data(), required_length);
      best = CorrelateAndPeakSearch(old_length, n, expand_period);
    }
    temp_data_.resize(n + best);
    // Past the required length (much unplayed history, no search) the
    // expanded signal is the whole unplayed part, which covers best + n.
    const size_t fade_room = required_length > best ? required_length - best : SIZE_MAX;
    const size_t interpolation_length =
        std::min(std::min(static_cast<size_t>(60 * fs_mult_), fade_room), n);
    // The new audio past the fade; none when the fade takes all of it (or
    // there was no new audio: |in| is then null).
    int16_t* const after_fade = temp_data_.data() + best + interpolation_length;
    // Ramps the input in place, so this must precede the cross-fade that reads it. The gain
    // reached there carries on into the samples after the fade. Empty input has unity gain from
    // SignalScaling and skips both branches.
    if (mute_factors[c] < 16384) {
      const int increment = 4194 / fs_mult_;
      mute_factors[c] = static_cast<int16_t>(
          DspHelper::RampSignal(in, interpolation_length, mute_factors[c], increment));
      DspHelper::UnmuteSignal(in + interpolation_length, n - interpolation_length,
                              &mute_factors[c], increment, after_fade);
    } else if (n > interpolation_length) {
      std::memcpy(after_fade, in + interpolation_length,
                  (n - interpolation_length) * sizeof(int16_t));
    }

    // The added one avoids dividing by zero and keeps the weights off both end points: a fade of
    // 60 samples has step 268 and runs from 16116 down to 304.
    const int16_t step = static_cast<int16_t>(16384 / (interpolation_length + 1));
    int16_t mix_factor = static_cast<int16_t>(16384 - step);
    std::memcpy(temp_data_.data(), expanded_channel_.data(), best * sizeof(int16_t));
    DspHelper::CrossFade(&expanded_channel_[best], in, interpolation_length, &mix_factor, step,
                         &temp_data_[best]);

    if (c == 0)
      output->AssertSize(best + n);
    (*output)[c].OverwriteAt(temp_data_.data(), best + n, 0);
  }

  // The first old_length samples replace the unplayed ones and are then dropped from the output,
  // so they are not delivered twice. With 5 old samples and 180 merged, 175 remain.
  sync_buffer_->ReplaceAtIndex(*output, old_length, sync_buffer_->next_index());
  output->PopFront(old_length);
  return output->Size();
}

}  // namespace webrtc
