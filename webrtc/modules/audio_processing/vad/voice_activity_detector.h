#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VOICE_ACTIVITY_DETECTOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VOICE_ACTIVITY_DETECTOR_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/common_audio/resampler/fixed_ratio_resampler.h"
#include "webrtc/modules/audio_processing/vad/pitch_based_vad.h"
#include "webrtc/modules/audio_processing/vad/standalone_vad.h"
#include "webrtc/modules/audio_processing/vad/vad_feature_extractor.h"

namespace webrtc {

// Turns 10 ms capture frames into chunk RMS values and voice probabilities:
// the frame goes to 16 kHz, into the GMM core and the feature extractor, and
// every third frame the core's decision is refined by the pitch model.
class VoiceActivityDetector {
 public:
  VoiceActivityDetector();
  VoiceActivityDetector(const VoiceActivityDetector&) = delete;
  VoiceActivityDetector& operator=(const VoiceActivityDetector&) = delete;

  void ProcessFrame(const int16_t* audio, size_t length, int sample_rate_hz);

  // One entry per chunk of the last call (none between feature groups).
  const std::vector<double>& chunkwise_voice_probabilities() const { return chunkwise_voice_probabilities_;
  }
  const std::vector<double>& chunkwise_rms() const { return rms_; }
  float last_voice_probability() const { return last_voice_probability_; }

 private:
  static constexpr int kSampleRateHz = 16000;
  static constexpr size_t kNumChannels = 1;
  static constexpr size_t kFrame = 160;

  std::vector<double> chunkwise_voice_probabilities_;
  std::vector<double> rms_;
  float last_voice_probability_ = 1.0f;
  FixedRatioResampler resampler_;
  VadFeatureExtractor features_extractor_;
  std::unique_ptr<StandaloneVad> standalone_vad_;
  PitchBasedVad pitch_based_vad_;
  int16_t resampled_[kFrame];
  VadFeatures features_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VOICE_ACTIVITY_DETECTOR_H_
