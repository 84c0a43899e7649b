#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_G711_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_G711_H_

#include <stddef.h>
#include <stdint.h>

// ITU-T G.711 A-law and mu-law, one byte per sample, no state. Negative
// samples are coded by their one's complement, as the ITU-T G.191 reference
// coder does, so the segment boundaries sit one step from the textbook ones.

// Each returns the number of bytes written (one per sample).
size_t WebRtcG711_EncodeA(const int16_t* speech, size_t len, uint8_t* encoded);
size_t WebRtcG711_EncodeU(const int16_t* speech, size_t len, uint8_t* encoded);

// Each returns the number of samples written and sets the speech type to 1.
size_t WebRtcG711_DecodeA(const uint8_t* encoded, size_t len, int16_t* decoded,
                          int16_t* speech_type);
size_t WebRtcG711_DecodeU(const uint8_t* encoded, size_t len, int16_t* decoded,
                          int16_t* speech_type);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_G711_H_
