#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_CORE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_CORE_H_

#include <stdint.h>

#include <memory>

#include "webrtc/common_audio/ring_buffer.h"
#include "webrtc/common_audio/sig_proc_fft.h"
#include "webrtc/modules/audio_processing/aec/echo_presence.h"
#include "webrtc/modules/audio_processing/aec/far_spectrum_history.h"
#include "webrtc/modules/audio_processing/aec/mobile_aec_tables.h"
#include "webrtc/modules/audio_processing/aec/spectral_delay_estimator.h"

namespace webrtc {

constexpr int kMobileAecBlock = 64;
constexpr int kMobileAecFrame = 80;
constexpr int kMobileAecFarHistory = 100;

// The fixed-point mobile echo controller for 8 and 16 kHz, bit-exact: it
// models the echo path as a per-bin magnitude gain between the delayed far
// spectrum and the near spectrum, adapts it by normalised LMS, keeps a
// stored copy, and applies a Wiener-style gain with comfort noise to each
// 64-sample block. One addition keeps the near end in full duplex: the
// suppression applies only as far as the near end shows the far end's
// echo (`EchoPresence`). One thread at a time.
class MobileAecCore {
 public:
  // None when a part cannot be made.
  static std::unique_ptr<MobileAecCore> Create();
  ~MobileAecCore();
  MobileAecCore(const MobileAecCore&) = delete;
  MobileAecCore& operator=(const MobileAecCore&) = delete;

  // 0, or -1 (nothing changed) for rates other than 8000 and 16000.
  int Init(int sample_rate);
  // One 80-sample frame; clean may be none. 0, or -1 when the delay
  // estimator fails.
  int ProcessFrame(const int16_t* far, const int16_t* noisy, const int16_t* clean,
                   int16_t* out);
  // 65 Q12 gains into the stored and adapted channels.
  void InitEchoPath(const int16_t* echo_path);
  void GetEchoPath(int16_t* echo_path) const;
  // The gains of echo mode 0..4 (mode 3 after init).
  void SetEchoMode(int mode);
  void set_comfort_noise(bool enabled) { comfort_noise_ = enabled; }

  // For tests.
  int startup_state() const { return startup_state_; }
  int blocks_processed() const { return total_blocks_; }
  const int16_t* last_gains() const { return last_gains_; }
  int16_t far_log_energy() const { return far_log_energy_; }
  int vad_value() const { return vad_value_; }
  int16_t suppression_gain() const { return sup_gain_; }
  const EchoPresence& echo_presence() const { return echo_presence_; }

 private:
  MobileAecCore();
  int ProcessBlock(const int16_t* far, const int16_t* noisy, const int16_t* clean,
                   int16_t* out);
  int TimeToFrequency(const int16_t* time, int16_t (*spectrum)[2], uint16_t* magnitudes,
                      uint32_t* sum) const;
  void CalcEnergies(const uint16_t* far, int far_q, uint32_t noisy_sum, int32_t* echo);
  int CalcStepSize() const;
  void UpdateChannel(const uint16_t* far, int far_q, const uint16_t* noisy, int mu,
                     int32_t* echo);
  int16_t CalcSuppressionGain();
  void ComfortNoise(const uint16_t* clean, const int16_t* gains, int16_t (*out)[2]);
  void StoreChannel(const uint16_t* far, int32_t* echo);
  void ResetChannel();

  SigProcRealFft* fft_ = nullptr;
  SigProcRingBuffer* far_frames_ = nullptr;
  SigProcRingBuffer* noisy_frames_ = nullptr;
  SigProcRingBuffer* clean_frames_ = nullptr;
  SigProcRingBuffer* out_frames_ = nullptr;
  std::unique_ptr<FarSpectrumHistory> far_spectra_;
  std::unique_ptr<SpectralDelayEstimator> delay_estimator_;
  EchoPresence echo_presence_;

  int multiplier_ = 1;
  int total_blocks_ = 0;
  int startup_state_ = 0;
  int16_t far_time_[2 * kMobileAecBlock] = {};
  int16_t noisy_time_[2 * kMobileAecBlock] = {};
  int16_t clean_time_[2 * kMobileAecBlock] = {};
  int16_t overlap_[kMobileAecBlock] = {};
  uint16_t far_history_[kMobileAecFarHistory][kMobileAecBins] = {};
  int far_history_q_[kMobileAecFarHistory] = {};
  int far_history_position_ = kMobileAecFarHistory;

  int16_t channel_stored_[kMobileAecBins] = {};
  int16_t channel_adapt16_[kMobileAecBins] = {};
  int32_t channel_adapt32_[kMobileAecBins] = {};
  int32_t mse_adapt_old_ = 1000;
  int32_t mse_stored_old_ = 1000;
  int32_t mse_threshold_ = INT32_MAX;
  int mse_channel_count_ = 0;

  int16_t near_log_energy_[kMobileAecBlock] = {};
  int16_t echo_adapt_log_energy_[kMobileAecBlock] = {};
  int16_t echo_stored_log_energy_[kMobileAecBlock] = {};
  int16_t far_log_energy_ = 0;
  int16_t far_energy_min_ = 32767;
  int16_t far_energy_max_ = -32768;
  int16_t far_energy_max_min_ = 0;
  int16_t far_energy_vad_ = 1025;
  int16_t far_energy_mse_ = 0;
  int vad_value_ = 0;
  int16_t vad_update_count_ = 0;
  bool first_vad_ = true;

  int noisy_q_ = 0;
  int noisy_q_old_ = 0;
  int clean_q_ = 0;
  int clean_q_old_ = 0;

  int32_t echo_filtered_[kMobileAecBins] = {};
  int16_t near_filtered_[kMobileAecBins] = {};
  int32_t noise_estimate_[kMobileAecBins] = {};
  int noise_too_low_count_[kMobileAecBins] = {};
  int noise_too_high_count_[kMobileAecBins] = {};
  int noise_estimate_count_ = 0;
  uint32_t seed_ = 666;
  bool comfort_noise_ = true;

  int16_t sup_gain_ = 256;
  int16_t sup_gain_old_ = 256;
  int16_t sup_gain_a_ = 3072;
  int16_t sup_gain_d_ = 256;
  int16_t sup_gain_a_b_ = 1536;
  int16_t sup_gain_b_d_ = 1280;
  int16_t last_gains_[kMobileAecBins] = {};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_CORE_H_
