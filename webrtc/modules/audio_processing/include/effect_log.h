#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_EFFECT_LOG_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_EFFECT_LOG_H_

namespace webrtc {

// The sink of the sound effect modules' log: the text and its length.
using EffectLogCallback = void (*)(const char* text, int length);

// Formats like printf into 2048 bytes (longer text is cut to 2047
// characters) and hands the text to the installed sink.
void EffectLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs the sink; null installs EffectLogDefaultCallback. 0.
int EffectLogSetCallback(EffectLogCallback callback);
// Installs EffectLogDefaultCallback again. 0.
int EffectLogResetCallback();
// The sink at start: writes the text to standard output with "%s".
void EffectLogDefaultCallback(const char* text, int length);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_EFFECT_LOG_H_
