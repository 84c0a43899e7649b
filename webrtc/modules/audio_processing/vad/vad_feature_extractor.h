#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VAD_FEATURE_EXTRACTOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VAD_FEATURE_EXTRACTOR_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_processing/vad/band_splitter.h"
#include "webrtc/modules/audio_processing/vad/pitch_analyzer.h"
#include "webrtc/modules/audio_processing/vad/pole_zero_filter.h"
#include "webrtc/modules/audio_processing/vad/vad_features.h"

namespace webrtc {

// Collects 10 ms frames of 16 kHz audio and, every third frame, gives per
// chunk the RMS, the first spectral peak of a 16th-order LPC model and the
// pitch lag (Hz) and log gain; a block with a chunk below RMS 5 is silence
// and skips the rest.
class VadFeatureExtractor {
 public:
  VadFeatureExtractor();
  VadFeatureExtractor(const VadFeatureExtractor&) = delete;
  VadFeatureExtractor& operator=(const VadFeatureExtractor&) = delete;

  // 0 (features->num_frames 0 until a block is complete), or -1 for a frame
  // that is not 160 samples (nothing changes).
  int ExtractFeatures(const int16_t* frame, size_t length, VadFeatures* features);

 private:
  static constexpr size_t kChunk = 160;
  static constexpr size_t kOverlap = 80;
  static constexpr size_t kBlock = 3 * kChunk;
  static constexpr size_t kDft = 512;

  void PitchFeatures(VadFeatures* features);
  // The first spectral peak (Hz) of chunk i.
  float SpectralPeak(size_t chunk);

  size_t dft_ip_[256];
  float dft_w_[256];
  float buffer_[kOverlap + kBlock] = {};
  size_t buffered_ = kOverlap;
  double log_old_gain_ = -2;
  double old_lag_ = 50;
  PitchAnalyzer pitch_;
  BandSplitter splitter_;
  std::unique_ptr<PoleZeroFilter> high_pass_;
  double lpc_window_[240];
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VAD_FEATURE_EXTRACTOR_H_
