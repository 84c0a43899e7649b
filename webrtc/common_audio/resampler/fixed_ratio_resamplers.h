/*
 * Declares seven sample-rate converters that each turn one 10 ms block into another, using a state
 * record and an int32 work area supplied by the caller. A state is reset once and then passed to
 * successive calls in stream order, because the filters continue from what the previous block left
 * in it. Two streams need two records, and each direction has its own type, so a mismatched record
 * does not compile. The 22 kHz side has 220 samples per block, that is 22000 Hz and not 22050.
 */
#ifndef WEBRTC_COMMON_AUDIO_RESAMPLER_FIXED_RATIO_RESAMPLERS_H_
#define WEBRTC_COMMON_AUDIO_RESAMPLER_FIXED_RATIO_RESAMPLERS_H_

#include <stdint.h>

namespace webrtc {

// Converters of exactly 10 ms of 16-bit mono audio between fixed rates. Each
// owns a state record (zeroed by SigProcResampleReset when a stream starts)
// and borrows a scratch area of the listed number of int32 values.

struct SigProcResampleState48To16 {
  // A low-pass stage runs four all-pass chains of four words each; halving and doubling stages run
  // two and need 8.
  int32_t lowpass_48[16];
  int32_t history_3_2[8];
  int32_t down_32_16[8];
};
struct SigProcResampleState16To48 {
  int32_t up_16_32[8];
  int32_t history_4_3[8];
  int32_t up_24_48[8];
};
struct SigProcResampleState48To8 {
  int32_t down_48_24[8];
  int32_t lowpass_24[16];
  int32_t history_3_2[8];
  int32_t down_16_8[8];
};
struct SigProcResampleState22To16 {
  int32_t up_22_44[8];
  // An 11 -> 8 block advances 11 inputs but its filters read in[0] to in[17], so samples must be
  // carried between calls.
  int32_t history_11_8[8];
  int32_t down_32_16[8];
};
struct SigProcResampleState16To22 {
  int32_t up_16_32[8];
  int32_t history_16_11[8];
};
struct SigProcResampleState22To8 {
  int32_t lowpass_22[16];
  int32_t history_11_8[8];
  int32_t down_16_8[8];
};
struct SigProcResampleState8To22 {
  int32_t up_8_16[8];
  int32_t history_16_11[8];
  int32_t up_11_22[8];
};

// Sizes count int32 values, so 496 is 1984 bytes.
constexpr int kSigProcResample48To16Scratch = 496;
constexpr int kSigProcResample16To48Scratch = 336;
constexpr int kSigProcResample48To8Scratch = 496;
constexpr int kSigProcResample22To16Scratch = 104;
constexpr int kSigProcResample16To22Scratch = 88;
constexpr int kSigProcResample22To8Scratch = 126;
constexpr int kSigProcResample8To22Scratch = 98;

// The structs have no initializers, so a record must be reset before its first use.
void SigProcResampleReset(SigProcResampleState48To16* state);
void SigProcResampleReset(SigProcResampleState16To48* state);
void SigProcResampleReset(SigProcResampleState48To8* state);
void SigProcResampleReset(SigProcResampleState22To16* state);
void SigProcResampleReset(SigProcResampleState16To22* state);
void SigProcResampleReset(SigProcResampleState22To8* state);
void SigProcResampleReset(SigProcResampleState8To22* state);

// 480 -> 160 samples.
void SigProcResample48To16(const int16_t* in, int16_t* out, SigProcResampleState48To16* state,
                           int32_t* scratch);
// 160 -> 480 samples.
void SigProcResample16To48(const int16_t* in, int16_t* out, SigProcResampleState16To48* state,
                           int32_t* scratch);
// 480 -> 80 samples.
void SigProcResample48To8(const int16_t* in, int16_t* out, SigProcResampleState48To8* state,
                          int32_t* scratch);
// 220 -> 160 samples.
void SigProcResample22To16(const int16_t* in, int16_t* out, SigProcResampleState22To16* state,
                           int32_t* scratch);
// 160 -> 220 samples.
void SigProcResample16To22(const int16_t* in, int16_t* out, SigProcResampleState16To22* state,
                           int32_t* scratch);
// 220 -> 80 samples.
void SigProcResample22To8(const int16_t* in, int16_t* out, SigProcResampleState22To8* state,
                          int32_t* scratch);
// 80 -> 220 samples.
void SigProcResample8To22(const int16_t* in, int16_t* out, SigProcResampleState8To22* state,
                          int32_t* scratch);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RESAMPLER_FIXED_RATIO_RESAMPLERS_H_
