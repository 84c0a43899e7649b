#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_EXPAND_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_EXPAND_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"
#include "webrtc/modules/audio_coding/neteq/background_noise.h"
#include "webrtc/modules/audio_coding/neteq/random_vector.h"
#include "webrtc/modules/audio_coding/neteq/statistics_calculator.h"
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"

namespace webrtc {

// Loss concealment. The first call of an expansion period analyses the last
// 32 ms of playout history (pitch lag, pitch vectors, unvoiced LPC model,
// voicing and muting); every call then synthesises one pitch period from
// the repeated pitch vectors, LPC-filtered noise and background noise,
// muted a little more each time. Merging and normal playout end a period.
class Expand {
 public:
  // The per-channel concealment model.
  struct ChannelParameters {
    int16_t mute_factor = 16384;
    int16_t ar_filter[7] = {};
    int16_t ar_filter_state[6] = {};
    int16_t ar_gain = 0;
    int16_t ar_gain_scale = 0;
    int16_t voice_mix_factor = 0;
    int16_t current_voice_mix_factor = 0;
    AudioVector expand_vector0;
    AudioVector expand_vector1;
    bool onset = false;
    int32_t mute_slope = 0;
  };

  static constexpr size_t kNumLags = 3;
  static constexpr int kMaxConsecutiveExpands = 200;

  Expand(BackgroundNoise* background_noise, SyncBuffer* sync_buffer,
         RandomVector* random_vector, StatisticsCalculator* statistics, int fs,
         size_t num_channels);
  Expand(const Expand&) = delete;
  Expand& operator=(const Expand&) = delete;
  virtual ~Expand();

  // The next Process starts a new period with a fresh analysis.
  virtual void Reset();
  // Writes one current lag of concealment per channel into an empty output;
  // returns 0.
  virtual int Process(AudioMultiVector* output);
  // Stops muting before normal playout and reports the outage length.
  virtual void SetParametersForNormalAfterExpand();
  // Stops muting before a merge; the next Process uses the distortion lag.
  virtual void SetParametersForMergeAfterExpand();
  // Samples over which concealment is faded into the history (5 per 8 kHz).
  virtual size_t overlap_length() const { return overlap_length_; }

  size_t max_lag() const { return max_lag_; }
  int16_t MuteFactor(size_t channel) const { return channel_parameters_[channel].mute_factor; }
  // True when every channel is fully muted and muting goes on.
  bool Muted() const;

  // State readers for the operations that follow and for tests.
  const ChannelParameters& channel_parameters(size_t channel) const {
    return channel_parameters_[channel];
  }
  size_t expand_lag(size_t index) const { return expand_lags_[index]; }
  int consecutive_expands() const { return consecutive_expands_; }
  size_t expand_duration_samples() const { return expand_duration_samples_; }
  bool stop_muting() const { return stop_muting_; }

 private:
  static constexpr size_t kUnvoicedLpcOrder = 6;
  static constexpr size_t kNumCorrelationCandidates = 3;
  static constexpr size_t kDistortionLength = 20;
  static constexpr size_t kLpcAnalysisLength = 160;
  static constexpr size_t kMaxSampleRate = 48000;
  static constexpr size_t kNoiseSegmentCapacity = kMaxSampleRate / 8000 * 120 + 30;
  static constexpr size_t kCorrelationValues = 54;
  // The longest pitch period plus overlap any rate reaches.
  static constexpr size_t kMaxVectorLength = kNoiseSegmentCapacity + 30;

  void InitializeForAnExpandPeriod();
  void AnalyzeSignal(int16_t* random_vector);
  // Pitch correlation at 4 kHz, lags 10..63; returns kCorrelationValues.
  size_t Correlation(const int16_t* input, size_t input_length, int16_t* output) const;
  void UpdateLagIndex();
  void GenerateRandomVector(int16_t seed_increment, size_t length, int16_t* random_vector);
  void GenerateBackgroundNoise(const int16_t* random_vector, size_t channel, int mute_slope,
                               bool too_many_expands, size_t num_noise_samples,
                               int16_t* buffer);

  RandomVector* const random_vector_;
  SyncBuffer* const sync_buffer_;
  bool first_expand_ = true;
  const int fs_hz_;
  const size_t num_channels_;
  int consecutive_expands_ = 0;
  BackgroundNoise* const background_noise_;
  StatisticsCalculator* const statistics_;
  const size_t overlap_length_;
  size_t max_lag_ = 0;
  size_t expand_lags_[kNumLags] = {};
  int lag_index_direction_ = 0;
  int current_lag_index_ = 0;
  bool stop_muting_ = false;
  size_t expand_duration_samples_ = 0;
  std::unique_ptr<ChannelParameters[]> channel_parameters_;
  // Working arrays of the synthesis, sized once.
  std::vector<int16_t> vector0_;
  std::vector<int16_t> vector1_;
  std::vector<int16_t> voiced_;
  std::vector<int16_t> unvoiced_;
  std::vector<int16_t> mixed_;
  std::vector<int16_t> noise_;
};

// Makes the Expand of a rate and channel count.
class ExpandFactory {
 public:
  ExpandFactory() = default;
  virtual ~ExpandFactory() = default;
  virtual Expand* Create(BackgroundNoise* background_noise, SyncBuffer* sync_buffer,
                         RandomVector* random_vector, StatisticsCalculator* statistics, int fs,
                         size_t num_channels) const;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_EXPAND_H_
