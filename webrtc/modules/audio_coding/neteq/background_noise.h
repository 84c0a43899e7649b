#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_BACKGROUND_NOISE_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_BACKGROUND_NOISE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"
#include "webrtc/modules/audio_coding/neteq/neteq_types.h"
#include "webrtc/modules/audio_coding/neteq/post_decode_vad.h"

namespace webrtc {

// A per-channel model of the received background noise: an 8th-order LPC
// synthesis filter with its state, the noise energy and a synthesis gain,
// learnt from passive audio only; plus the mute factor concealment applies.
// A new estimator is made whenever the rate or channel count changes.
class BackgroundNoise {
 public:
  static constexpr size_t kMaxLpcOrder = 8;

  explicit BackgroundNoise(size_t num_channels);
  BackgroundNoise(const BackgroundNoise&) = delete;
  BackgroundNoise& operator=(const BackgroundNoise&) = delete;
  virtual ~BackgroundNoise();

  // Learns from the last 256 samples of each channel unless the VAD reports
  // active speech.
  void Update(const AudioMultiVector& input, const PostDecodeVad& vad);

  // Noise energy per sample.
  int32_t Energy(size_t channel) const { return parameters_[channel].energy; }
  int16_t MuteFactor(size_t channel) const { return parameters_[channel].mute_factor; }
  void SetMuteFactor(size_t channel, int16_t value) { parameters_[channel].mute_factor = value; }
  // The 9 Q12 coefficients of the synthesis filter.
  const int16_t* Filter(size_t channel) const { return parameters_[channel].filter; }
  // The 8 samples of synthesis filter memory.
  const int16_t* FilterState(size_t channel) const { return parameters_[channel].filter_state; }
  // Copies min(length, 8) samples into the filter memory.
  void SetFilterState(size_t channel, const int16_t* input, size_t length);
  int16_t Scale(size_t channel) const { return parameters_[channel].scale; }
  int16_t ScaleShift(size_t channel) const { return parameters_[channel].scale_shift; }
  // Threshold below which a block energy may update the estimate.
  int32_t EnergyUpdateThreshold(size_t channel) const {
    return parameters_[channel].energy_update_threshold;
  }
  bool initialized() const { return initialized_; }
  NetEqConfig::BackgroundNoiseMode mode() const { return mode_; }
  void set_mode(NetEqConfig::BackgroundNoiseMode mode) { mode_ = mode; }

 private:
  static constexpr size_t kVecLen = 256;
  static constexpr size_t kResidualLength = 64;
  static constexpr int16_t kThresholdIncrement = 229;  // 0.0035 in Q16.

  struct ChannelParameters {
    int32_t energy = 2500;
    int32_t max_energy = 0;
    int32_t energy_update_threshold = 500000;
    int32_t low_energy_update_threshold = 0;
    int16_t filter_state[kMaxLpcOrder] = {};
    int16_t filter[kMaxLpcOrder + 1] = {4096};
    int16_t mute_factor = 0;
    int16_t scale = 20000;
    int16_t scale_shift = 24;
  };

  void IncrementEnergyThreshold(size_t channel, int32_t sample_energy);
  void SaveParameters(size_t channel, const int16_t* lpc_coefficients,
                      const int16_t* filter_state, int32_t sample_energy,
                      int32_t residual_energy);

  const size_t num_channels_;
  std::unique_ptr<ChannelParameters[]> parameters_;
  bool initialized_ = false;
  NetEqConfig::BackgroundNoiseMode mode_ = NetEqConfig::kBgnOn;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_BACKGROUND_NOISE_H_
