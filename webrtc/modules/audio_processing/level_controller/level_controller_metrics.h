#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_LEVEL_CONTROLLER_METRICS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_LEVEL_CONTROLLER_METRICS_H_

namespace webrtc {

// Every 1000 frames: the maximum and average noise power, long-term peak
// level and gain to six histograms and one log line.
class LevelControllerMetrics {
 public:
  void Initialize(int sample_rate_hz);
  void Update(float long_term_peak_level, float noise_energy, float gain,
              float frame_peak_level);

 private:
  void Reset();
  void Report(float long_term_peak_level, float frame_peak_level);

  int metrics_frame_counter_ = 0;
  float gain_sum_ = 0.f;
  float peak_level_sum_ = 0.f;
  float noise_energy_sum_ = 0.f;
  float max_gain_ = 0.f;
  float max_peak_level_ = 0.f;
  float max_noise_energy_ = 0.f;
  float frame_length_ = 480.f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_LEVEL_CONTROLLER_METRICS_H_
