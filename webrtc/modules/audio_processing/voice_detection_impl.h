#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_IMPL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_IMPL_H_

#include <stddef.h>

#include "webrtc/common_audio/vad/vad_core.h"
#include "webrtc/modules/audio_processing/voice_detection.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// Runs the GMM detector on the mixed lowest band of each capture frame and
// marks the frame active or passive. Guarded by the module's capture lock.
class VoiceDetectionImpl final : public VoiceDetection {
 public:
  explicit VoiceDetectionImpl(rtc::CriticalSection* capture_lock);
  ~VoiceDetectionImpl() override;
  VoiceDetectionImpl(const VoiceDetectionImpl&) = delete;
  VoiceDetectionImpl& operator=(const VoiceDetectionImpl&) = delete;

  int Enable(bool enable) override;
  bool is_enabled() const override;
  bool stream_has_voice() const override;
  int set_stream_has_voice(bool has_voice) override;
  int set_likelihood(int likelihood) override;
  int likelihood() const override;
  int set_frame_size_ms(int size) override;
  int frame_size_ms() const override;
  void Initialize(int sample_rate_hz) override;
  void ProcessCaptureAudio(AudioBuffer* audio) override;

 private:
  // The detector mode a likelihood selects.
  static int ModeFor(int likelihood);

  rtc::CriticalSection* const capture_lock_;
  bool enabled_ = false;
  bool stream_has_voice_ = false;
  bool using_external_vad_ = false;
  int likelihood_ = kLowLikelihood;
  int frame_size_ms_ = 10;
  size_t frame_size_samples_ = 0;
  int sample_rate_hz_ = 0;
  VadInstance* vad_ = nullptr;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_IMPL_H_
