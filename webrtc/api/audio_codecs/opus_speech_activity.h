#ifndef WEBRTC_API_AUDIO_CODECS_OPUS_SPEECH_ACTIVITY_H_
#define WEBRTC_API_AUDIO_CODECS_OPUS_SPEECH_ACTIVITY_H_

#include <atomic>
#include <cmath>

namespace webrtc {

// The Opus encoders' last pitch-activity value, written after every encode
// and read by the audio device buffer as the speech flag of the capture
// volume tap. Relaxed: a reader only needs some recent value.
inline std::atomic<float> OpusSpeechActivityGlobal{0.0f};

// Whether the last encoded Opus packet held speech.
inline bool IsOpusSpeechActive() {
  return std::fabs(OpusSpeechActivityGlobal.load(std::memory_order_relaxed)) > 0.000001f;
}

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_OPUS_SPEECH_ACTIVITY_H_
