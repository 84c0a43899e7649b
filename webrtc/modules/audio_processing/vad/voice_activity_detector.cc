#include "webrtc/modules/audio_processing/vad/voice_activity_detector.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {
constexpr double kSilenceProbability = 0.01;
constexpr double kNeutralProbability = 0.5;
constexpr size_t kChunksPerGroup = 3;
}  // namespace

VoiceActivityDetector::VoiceActivityDetector() : standalone_vad_(StandaloneVad::Create()) {
  RTC_CHECK(standalone_vad_);
  // Reserved once: the capture road must not allocate.
  chunkwise_voice_probabilities_.reserve(kChunksPerGroup);
  rms_.reserve(kChunksPerGroup);
}

void VoiceActivityDetector::ProcessFrame(const int16_t* audio, size_t length,
                                         int sample_rate_hz) {
  const int16_t* resampled_ptr = audio;
  if (sample_rate_hz != kSampleRateHz) {
    RTC_CHECK(resampler_.ResetIfNeeded(sample_rate_hz, kSampleRateHz, kNumChannels) == 0);
    size_t produced = 0;
    resampler_.Push(audio, length, resampled_, kFrame, &produced);
    length = produced;
    resampled_ptr = resampled_;
  }
  RTC_CHECK(standalone_vad_->AddAudio(resampled_ptr, length) == 0);
  features_extractor_.ExtractFeatures(resampled_ptr, length, &features_);

  chunkwise_voice_probabilities_.resize(features_.num_frames);
  rms_.assign(features_.rms, features_.rms + features_.num_frames);
  if (features_.num_frames == 0) return;
  if (features_.silence) {
    for (double& p : chunkwise_voice_probabilities_) p = kSilenceProbability;
  } else {
    for (double& p : chunkwise_voice_probabilities_) p = kNeutralProbability;
    RTC_CHECK(standalone_vad_->GetActivity(&chunkwise_voice_probabilities_[0], chunkwise_voice_probabilities_.size()) >= 0);
    RTC_CHECK(pitch_based_vad_.VoicingProbability(
                  features_, &chunkwise_voice_probabilities_[0]) >= 0);
  }
  last_voice_probability_ = static_cast<float>(chunkwise_voice_probabilities_.back());
}

}  // namespace webrtc
