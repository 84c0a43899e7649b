#ifndef WEBRTC_COMMON_AUDIO_EFFECT_LOG_H_
#define WEBRTC_COMMON_AUDIO_EFFECT_LOG_H_

namespace webrtc {

// Receives each text of the audio effect log and its length.
typedef void (*EffectLogCallback)(const char* text, int length);

// Installs callback as the process-wide sink (the default sink for null);
// returns 0. The sink is an atomic entry, so it may change while another
// thread prints.
int EffectLogSetCallback(EffectLogCallback callback);
// Re-installs EffectLogDefaultCallback; returns 0.
int EffectLogResetCallback();
// Writes the text to standard output as "%s"; the length is not used.
void EffectLogDefaultCallback(const char* text, int length);
// The sink installed last, for the printer of the effect log.
EffectLogCallback EffectLogCurrentCallback();

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_EFFECT_LOG_H_
