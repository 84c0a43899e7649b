#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_H_

#include <stddef.h>
#include <stdint.h>

// The iLBC speech codec at 8 kHz: 20 ms frames of 38 bytes or 30 ms frames of
// 50 bytes, one to three frames per payload.
struct IlbcEncoder;
struct IlbcDecoder;
typedef IlbcEncoder IlbcEncoderInstance;
typedef IlbcDecoder IlbcDecoderInstance;

// Each returns 0, or -1 when the instance cannot be allocated.
int16_t WebRtcIlbcfix_EncoderCreate(IlbcEncoderInstance** instance);
// Frees the instance; returns 0.
int16_t WebRtcIlbcfix_EncoderFree(IlbcEncoderInstance* instance);
// Initialises the encoder for 20 or 30 ms frames and returns 0; -1 and no
// change for any other length.
int16_t WebRtcIlbcfix_EncoderInit(IlbcEncoderInstance* instance, int16_t frame_ms);
// Encodes one, two or three frames' samples; returns the bytes written, or -1
// (nothing written) for any other count.
int WebRtcIlbcfix_Encode(IlbcEncoderInstance* instance, const int16_t* samples, size_t count,
                         uint8_t* encoded);

// Each returns 0, or -1 when the instance cannot be allocated.
int16_t WebRtcIlbcfix_DecoderCreate(IlbcDecoderInstance** instance);
// Frees the instance; returns 0.
int16_t WebRtcIlbcfix_DecoderFree(IlbcDecoderInstance* instance);

// Initialises the decoder in 30 ms mode with the enhancer on.
void WebRtcIlbcfix_DecoderInit30Ms(IlbcDecoderInstance* instance);

// Decodes a payload of one to three frames; the mode follows the length (a
// length of the other mode re-initialises the decoder in it). Returns the
// samples written and sets the speech type 1, or -1 for a length of neither
// mode (decoder unchanged) or a frame that cannot be built (decoder reset).
int WebRtcIlbcfix_Decode(IlbcDecoderInstance* instance, const uint8_t* encoded, size_t length,
                         int16_t* decoded, int16_t* speech_type);

// Leaves the concealment of `frames` lost frames to the jitter buffer: writes
// nothing and returns 0; the next frame restarts the enhancer's history.
size_t WebRtcIlbcfix_NetEqPlc(IlbcDecoderInstance* instance, int16_t* decoded, size_t frames);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_H_
