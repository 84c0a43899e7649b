#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_PCM16B_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_PCM16B_H_

#include <stddef.h>
#include <stdint.h>

// 16-bit linear samples in network byte order (most significant byte first).

// Returns the bytes written: 2 per sample.
size_t WebRtcPcm16b_Encode(const int16_t* speech, size_t len, uint8_t* encoded);
// Returns the samples written: len / 2; a trailing odd byte is ignored.
size_t WebRtcPcm16b_Decode(const uint8_t* encoded, size_t len,
                           int16_t* speech);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_PCM16B_H_
