#ifndef WEBRTC_COMMON_AUDIO_VOICE_ACTIVITY_VAD_H_
#define WEBRTC_COMMON_AUDIO_VOICE_ACTIVITY_VAD_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

namespace webrtc {

// Classifies blocks of 16-bit mono audio as speech or not.
class Vad {
 public:
  enum Aggressiveness {
    kVadNormal = 0,
    kVadLowBitrate = 1,
    kVadAggressive = 2,
    kVadVeryAggressive = 3,
  };
  enum Activity { kPassive = 0, kActive = 1, kError = -1 };

  virtual ~Vad() = default;

  // Activity of 10, 20 or 30 ms at 8, 16, 32 or 48 kHz; kError otherwise.
  virtual Activity VoiceActivity(const int16_t* audio, size_t num_samples,
                                 int sample_rate_hz) = 0;
  // Starts over from the initial models.
  virtual void Reset() = 0;
};

// A detector over the fixed-point VAD core, already reset.
std::unique_ptr<Vad> CreateVad(Vad::Aggressiveness aggressiveness);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_VOICE_ACTIVITY_VAD_H_
