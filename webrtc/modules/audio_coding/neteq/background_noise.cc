/*
 * Learns a noise model per channel from the newest 256 samples unless the VAD reports speech.
 * Update() measures the block energy and, if the block qualifies, derives an LPC filter and its
 * residual, which SaveParameters() turns into filter, filter memory and gain. With the VAD off, a
 * block at or above the energy threshold goes to IncrementEnergyThreshold() instead, so the
 * threshold drops at once to quiet blocks and creeps up under louder ones.
 */
#include "webrtc/modules/audio_coding/neteq/background_noise.h"

#include <algorithm>
#include <cstring>

#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/modules/audio_coding/neteq/dsp_helper.h"

namespace webrtc {

BackgroundNoise::BackgroundNoise(size_t num_channels)
    : num_channels_(num_channels), parameters_(new ChannelParameters[num_channels]) {
  SigProcInit();
}

BackgroundNoise::~BackgroundNoise() = default;

void BackgroundNoise::Update(const AudioMultiVector& input, const PostDecodeVad& vad) {
  if (vad.running() && vad.active_speech())
    return;
  for (size_t channel = 0; channel < num_channels_; ++channel) {
    // 8 zeros before the block serve the lagged correlation and the FIR.
    int16_t data[kMaxLpcOrder + kVecLen] = {};
    const AudioVector& samples = input[channel];
    // With fewer than 256 samples the block keeps leading zeros, yet its energy is still averaged
    // over 256.
    const size_t take = std::min(kVecLen, samples.Size());
    samples.CopyTo(take, samples.Size() - take, &data[kMaxLpcOrder + kVecLen - take]);
    const int16_t* block = &data[kMaxLpcOrder];

    int32_t auto_correlation[kMaxLpcOrder + 1];
    const int scale = DspHelper::CrossCorrelationWithAutoShift(
        block, block, kVecLen, kMaxLpcOrder + 1, -1, auto_correlation);
    // Undoes the correlation's down-shift and divides by 256 in one step: 23040000 at scale 0
    // gives 90000.
    const int32_t sample_energy = auto_correlation[0] >> (8 - scale);

    const bool update = (!vad.running() && sample_energy <
                                               parameters_[channel].energy_update_threshold) ||
                        vad.running();
    if (!update) {
      IncrementEnergyThreshold(channel, sample_energy);
      continue;
    }
    // An all-zero block ends the whole call, so later channels are not examined either.
    if (auto_correlation[0] <= 0)
      return;
    ChannelParameters& p = parameters_[channel];
    // Comes before the flatness test, so a tonal block that is not saved still lowers the
    // threshold.
    if (sample_energy < p.energy_update_threshold) {
      p.energy_update_threshold = std::max(sample_energy, 1);
      p.low_energy_update_threshold = 0;
    }
    int16_t lpc[kMaxLpcOrder + 1];
    int16_t reflection[kMaxLpcOrder];
    if (SigProcLevinsonDurbin(auto_correlation, lpc, reflection, kMaxLpcOrder) != 1)
      return;
    int16_t residual[kResidualLength];
    SigProcFilterMaQ12(&block[kVecLen - kResidualLength], residual, lpc, kMaxLpcOrder + 1,
                       kResidualLength);
    // For a sample_energy of 90000 this sum must reach 288000, or 4500 per sample, so the test
    // below asks for a twentieth of the block's energy per sample.
    const int32_t residual_energy =
        SigProcDotProductWithScale(residual, residual, kResidualLength, 0);
    // Saved only when the spectrum is flat enough: the residual keeps at
    // least 16/5 of the energy per sample (the residual sums 64 samples).
    if (sample_energy > 0 &&
        int64_t{5} * residual_energy >= int64_t{16} * sample_energy) {
      SaveParameters(channel, lpc, &block[kVecLen - kMaxLpcOrder], sample_energy,
                     residual_energy);
    }
  }
}

void BackgroundNoise::SetFilterState(size_t channel, const int16_t* input, size_t length) {
  std::memcpy(parameters_[channel].filter_state, input,
              std::min(length, kMaxLpcOrder) * sizeof(int16_t));
}

void BackgroundNoise::IncrementEnergyThreshold(size_t channel, int32_t sample_energy) {
  ChannelParameters& p = parameters_[channel];
  // Multiplies the threshold by 1 + 229/65536 in two halves, with the low field holding the 16-bit
  // fraction. From 500000 (7 * 65536 + 41248) the steps add 1603 and 144, giving 501747 with
  // fraction 8608.
  const int32_t t = SigProcWrapAdd32(
      (kThresholdIncrement * p.low_energy_update_threshold) >> 16,
      kThresholdIncrement * (p.energy_update_threshold & 0xFFFF));
  p.low_energy_update_threshold = SigProcWrapAdd32(p.low_energy_update_threshold, t);
  p.energy_update_threshold = SigProcWrapAdd32(
      p.energy_update_threshold,
      SigProcWrapMul32(kThresholdIncrement, p.energy_update_threshold >> 16));
  p.energy_update_threshold =
      SigProcWrapAdd32(p.energy_update_threshold, p.low_energy_update_threshold >> 16);
  p.low_energy_update_threshold &= 0xFFFF;

  // The maximum loses 1/1024 per rejected block, and 524288 rounds the division by 2^20: a maximum
  // of 1000000000 gives a floor of 954.
  p.max_energy -= p.max_energy >> 10;
  if (sample_energy > p.max_energy)
    p.max_energy = sample_energy;
  // Never more than 60 dB below the decaying maximum.
  const int32_t floor = SigProcWrapAdd32(p.max_energy, 524288) >> 20;
  if (floor > p.energy_update_threshold)
    p.energy_update_threshold = floor;
}

void BackgroundNoise::SaveParameters(size_t channel, const int16_t* lpc_coefficients,
                                     const int16_t* filter_state, int32_t sample_energy,
                                     int32_t residual_energy) {
  ChannelParameters& p = parameters_[channel];
  std::memcpy(p.filter, lpc_coefficients, sizeof(p.filter));
  std::memcpy(p.filter_state, filter_state, sizeof(p.filter_state));
  p.energy = std::max(sample_energy, 1);
  p.energy_update_threshold = p.energy;
  p.low_energy_update_threshold = 0;
  // An even shift so that the square root halves it exactly.
  int norm_shift = SigProcNormW32(residual_energy) - 1;
  if (norm_shift & 1)
    norm_shift -= 1;
  // The shifted value stays below 2^30, so its root fits int16_t. A residual of 5760000 (64
  // samples at RMS 300) is shifted by 6 and gives scale 19200 and scale_shift 19; the 6 in that
  // formula divides the sum by 64.
  residual_energy = SigProcShiftW32(residual_energy, norm_shift);
  p.scale = static_cast<int16_t>(SigProcSqrtFloor(residual_energy));
  p.scale_shift = static_cast<int16_t>(13 + (6 + norm_shift) / 2);
  // Shared by the channels: the first one saved sets it for the whole object.
  initialized_ = true;
}

}  // namespace webrtc
