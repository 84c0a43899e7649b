#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_INSTANCE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_INSTANCE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/common_audio/ring_buffer.h"
#include "webrtc/modules/audio_processing/aec/aec_core.h"
#include "webrtc/modules/audio_processing/aec/skew_resampler.h"

namespace webrtc {

enum AecError {
  kAecUnspecifiedError = 12000,
  kAecUnsupportedFunctionError = 12001,
  kAecUninitializedError = 12002,
  kAecNullPointerError = 12003,
  kAecBadParameterError = 12004,
  // Delay outside 0..500 ms, or no skew estimate: processing went on.
  kAecBadParameterWarning = 12050,
};

struct AecConfig {
  int16_t nlp_mode = 1;  // 0..2
  int16_t skew_mode = 0;
  int16_t metrics_mode = 0;
  int delay_logging = 0;
};

struct AecLevel {
  int instant = 0;
  int average = 0;
  int max = 0;
  int min = 0;
};

struct AecMetrics {
  AecLevel rerl;
  AecLevel erl;
  AecLevel erle;
  AecLevel a_nlp;
  float divergent_filter_fraction = 0.f;
};

// One echo canceller as its wrapper sees it: 10 ms far-end frames become
// overlapping core blocks, the reported sound-card delay becomes the core's
// known delay, a startup phase lines the far end up with that delay, and the
// core's statistics become integer metrics. Calls other than Init answer
// 12002 until it succeeded.
class AecInstance {
 public:
  // None when a part cannot be made.
  static std::unique_ptr<AecInstance> Create();
  ~AecInstance();
  AecInstance(const AecInstance&) = delete;
  AecInstance& operator=(const AecInstance&) = delete;

  // sample_rate 8000, 16000, 32000 or 48000; device_rate 1..96000.
  int Init(int sample_rate, int device_rate);
  int SetConfig(const AecConfig& config);
  // 80 or 160 samples of the lowest band; non-finite samples count as 0.
  int BufferFarEnd(const float* far, size_t count);
  // 0 or 12050 when processing went on; the output may be the input.
  int Process(const float* const* near, size_t num_bands, float* const* out, size_t samples,
              int16_t reported_delay_ms, int32_t skew);
  int GetEchoStatus(int* status) const;
  int GetMetrics(AecMetrics* metrics) const;
  int GetDelayMetrics(int* median_ms, int* std_ms, float* fraction_poor_delays) const;
  AecCore* core() { return core_.get(); }

  // For tests.
  bool startup_phase() const { return startup_phase_; }
  int buffer_size_at_start() const { return buffer_size_at_start_; }
  int reported_delay_ms() const { return reported_delay_ms_; }

 private:
  AecInstance();
  void ProcessNormal(const float* const* near, size_t num_bands, float* const* out,
                     size_t samples, int32_t skew, int* result);
  void ProcessExtended(const float* const* near, size_t num_bands, float* const* out,
                       size_t samples);
  void CheckStartupBufferSize(int blocks_per_call);
  // The known delay rule shared by both schemes.
  void UpdateKnownDelay(int upper, int lower, int backoff);

  std::unique_ptr<AecCore> core_;
  SigProcRingBuffer* far_pre_buffer_ = nullptr;
  SkewResampler resampler_;

  int sample_rate_ = 0;
  int split_rate_ = 0;
  int device_rate_ = 0;
  float sample_factor_ = 0.f;
  int rate_factor_ = 1;
  int16_t initialized_ = 0;
  bool skew_mode_ = false;
  bool resample_ = false;
  int skew_frame_counter_ = 0;
  float skew_ = 0.f;
  bool startup_phase_ = true;
  bool checking_buffer_size_ = true;
  int16_t check_buffer_size_counter_ = 0;
  int16_t counter_ = 0;
  int sum_ = 0;
  int16_t first_value_ = 0;
  int buffer_size_at_start_ = 0;
  int16_t reported_delay_ms_ = 0;
  int16_t filtered_delay_ = -1;
  int known_delay_ = 0;
  int16_t last_delay_difference_ = 0;
  int time_for_delay_change_ = 0;
  bool far_end_started_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_INSTANCE_H_
