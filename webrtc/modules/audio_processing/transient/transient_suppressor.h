#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_TRANSIENT_SUPPRESSOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_TRANSIENT_SUPPRESSOR_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/audio_processing/transient/transient_detector.h"

namespace webrtc {

// Removes key clicks from the capture channels. Detection starts at a key
// press; suppression switches on after sustained typing and off 4 s after
// the last press. The output is always the input delayed by the analysis
// length minus the chunk length.
class TransientSuppressor {
 public:
  TransientSuppressor() = default;
  TransientSuppressor(const TransientSuppressor&) = delete;
  TransientSuppressor& operator=(const TransientSuppressor&) = delete;

  // 0, or -1 for an unsupported rate or no channels; a refused Init keeps
  // the previous set-up whole.
  int Init(int sample_rate_hz, int detection_rate_hz, int num_channels);

  // Processes one chunk of every channel in place (`data` holds them one
  // after another). Null detection data means the first channel; null
  // reference data means none. 0, or -1 for missing data, a length or channel
  // count other than Init's, a voice probability outside [0, 1] or a failed
  // detection; the data is then untouched.
  int Suppress(float* data, size_t data_length, int num_channels, const float* detection_data,
               size_t detection_length, const float* reference_data, size_t reference_length,
               float voice_probability, bool key_pressed);

 private:
  // The whole set-up of one format, built aside by Init.
  struct Setup {
    std::unique_ptr<TransientDetector> detector;
    size_t chunk_length = 0;
    size_t detection_length = 0;
    size_t analysis_length = 0;
    size_t buffer_delay = 0;
    size_t bins = 0;
    int num_channels = 0;
    std::vector<float> input_buffer;   // analysis_length per channel
    std::vector<float> output_buffer;  // analysis_length per channel
    std::vector<size_t> fft_ip;
    std::vector<float> fft_w;
    std::vector<float> spectral_mean;  // bins per channel
    std::vector<float> fft_buffer;     // analysis_length + 2
    std::vector<float> magnitudes;     // bins
    const float* window = nullptr;
    std::vector<float> mean_factor;    // bins
  };

  void UpdateKeypress(bool key_pressed);
  void UpdateRestoration(float voice_probability);
  void SuppressChannel(float* input, float* spectral_mean, float* output);

  Setup s_;
  float detector_smoothed_ = 0.f;
  int keypress_counter_ = 0;
  int chunks_since_keypress_ = 0;
  bool detection_enabled_ = false;
  bool suppression_enabled_ = false;
  bool use_hard_restoration_ = false;
  int chunks_since_voice_change_ = 0;
  uint32_t seed_ = 182;
  bool using_reference_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_TRANSIENT_SUPPRESSOR_H_
