#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_OPUS_INTERFACE_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_OPUS_INTERFACE_H_

#include <stddef.h>
#include <stdint.h>

// Plain functions between the Opus encoder and decoder classes and libopus:
// instance records, settings as control requests, DTX tracking on both sides,
// loss concealment, in-band FEC and packet duration estimates. -1 is the
// general failure value; setters pass libopus's own result through.

struct OpusEncInst;
struct OpusDecInst;

// Largest encode input and largest decode output, samples per channel.
constexpr size_t kOpusMaxEncodeSamplesPerChannel = 2880;
constexpr size_t kOpusMaxDecodeSamplesPerChannel = 5760;

// application: 0 VoIP, 1 audio. Sample rates 8000, 16000 and 48000 only.
int16_t WebRtcOpus_EncoderCreate(OpusEncInst** inst, size_t channels, int32_t application,
                                 int sample_rate);
int16_t WebRtcOpus_EncoderFree(OpusEncInst* inst);

// Bytes written (1 for the first header-only DTX packet, 0 for the ones that
// follow it), or -1. pitch_activity receives the encoder's pitch-activity
// pair, also when the encode fails (not when the input is too long).
int WebRtcOpus_Encode(OpusEncInst* inst, const int16_t* samples, size_t samples_per_channel,
                      size_t max_bytes, uint8_t* out_bytes, float* pitch_activity);

// Whether the packet just produced was coded in CELT-only mode (0 before any).
int WebRtcOpus_LastFrameCeltOnly(const OpusEncInst* inst);

int16_t WebRtcOpus_SetBitRate(OpusEncInst* inst, int32_t bits_per_second);
int16_t WebRtcOpus_SetPacketLossRate(OpusEncInst* inst, int32_t loss_percent);
int16_t WebRtcOpus_SetMaxPlaybackRate(OpusEncInst* inst, int32_t frequency_hz);
int16_t WebRtcOpus_EnableFec(OpusEncInst* inst);
int16_t WebRtcOpus_DisableFec(OpusEncInst* inst);
// Enabling DTX also forces the voice signal type; disabling returns it to auto.
int16_t WebRtcOpus_EnableDtx(OpusEncInst* inst);
int16_t WebRtcOpus_DisableDtx(OpusEncInst* inst);
int16_t WebRtcOpus_EnableCbr(OpusEncInst* inst);
int16_t WebRtcOpus_DisableCbr(OpusEncInst* inst);
int16_t WebRtcOpus_SetComplexity(OpusEncInst* inst, int32_t complexity);
// 0 automatic, 1 or 2 forced; anything else -1.
int16_t WebRtcOpus_SetForceChannels(OpusEncInst* inst, size_t num_channels);

int16_t WebRtcOpus_DecoderCreate(OpusDecInst** inst, size_t channels, int sample_rate);
int16_t WebRtcOpus_DecoderFree(OpusDecInst* inst);
void WebRtcOpus_DecoderInit(OpusDecInst* inst);

// Samples per channel, or -1. Length 0 conceals a loss of the last decoded
// duration. out_samples holds kOpusMaxDecodeSamplesPerChannel x channels.
// audio_type: 0 speech, 2 comfort noise (DTX). pitch: the decoder's last pitch.
int WebRtcOpus_Decode(OpusDecInst* inst, const uint8_t* bytes, size_t length,
                      int16_t* out_samples, int16_t* audio_type, int* pitch);
// Decodes the redundant copy of the previous frame; 0 when the packet has none.
int WebRtcOpus_DecodeFec(OpusDecInst* inst, const uint8_t* bytes, size_t length,
                         int16_t* out_samples, int16_t* audio_type);

int WebRtcOpus_PacketHasFec(const uint8_t* bytes, size_t length);
// Samples per channel at sample_rate; 0 for packets that cannot be decoded.
int WebRtcOpus_DurationEst(const OpusDecInst* inst, const uint8_t* bytes, size_t length,
                           int sample_rate);
// Samples per channel at sample_rate of the FEC data; 0 when there is none.
int WebRtcOpus_FecDurationEst(const uint8_t* bytes, size_t length, int sample_rate);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_OPUS_INTERFACE_H_
