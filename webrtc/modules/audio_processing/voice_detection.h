#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_H_

namespace webrtc {

class AudioBuffer;

// The voice detection slot: marks each capture frame active or passive.
class VoiceDetection {
 public:
  virtual ~VoiceDetection() = default;

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;

  virtual void Initialize(int split_rate_hz) = 0;
  virtual void ProcessCaptureAudio(AudioBuffer* audio) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_H_
