#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_H_

namespace webrtc {

class AudioBuffer;

// The voice detection slot: marks each capture frame active or passive.
class VoiceDetection {
 public:
  virtual ~VoiceDetection() = default;

  enum Likelihood { kVeryLowLikelihood, kLowLikelihood, kModerateLikelihood, kHighLikelihood };

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  // The last frame's decision.
  virtual bool stream_has_voice() const = 0;
  // Imposes the decision for the next processed frame.
  virtual int set_stream_has_voice(bool has_voice) = 0;
  virtual int set_likelihood(int likelihood) = 0;
  virtual int likelihood() const = 0;
  // Only 10 ms frames are accepted (-6 otherwise): the capture buffer holds
  // one 10 ms band.
  virtual int set_frame_size_ms(int size) = 0;
  virtual int frame_size_ms() const = 0;

  virtual void Initialize(int split_rate_hz) = 0;
  virtual void ProcessCaptureAudio(AudioBuffer* audio) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VOICE_DETECTION_H_
