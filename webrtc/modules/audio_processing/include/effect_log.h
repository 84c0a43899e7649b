#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_EFFECT_LOG_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_EFFECT_LOG_H_

namespace webrtc {

// The sound effect modules' log: formats like printf into 2048 bytes (longer
// text is cut to 2047 characters) and hands the text and its length to the
// sink installed with EffectLogSetCallback (webrtc/common_audio/effect_log.h).
void EffectLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_EFFECT_LOG_H_
