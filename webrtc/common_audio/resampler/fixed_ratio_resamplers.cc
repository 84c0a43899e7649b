/*
 * Builds block converters between fixed rates from three kinds of stage: a doubling, halving or
 * lowpass into 32-bit words, a fractional step such as 3:2 or 11:8, and mostly a last doubling or
 * halving back to 16 bits. The caller supplies a state, reset before the first block and then
 * passed with each following block of the same stream, and a scratch area for the intermediate
 * signals. Input and output lengths are fixed, so callers must pass whole blocks.
 */
#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"

#include <string.h>

#include "webrtc/common_audio/resampler/resample_stages.h"

namespace webrtc {

namespace {

// The scratch offsets below are built around this length, so changing it means changing them too.
constexpr size_t kHistory = 8;

// The fractional stages read kHistory words of the previous call in front of
// the new input.
void RestoreHistory(const int32_t* history, int32_t* in_front) {
  memcpy(in_front, history, kHistory * sizeof(int32_t));
}
// Must follow RestoreHistory, because it overwrites the words that call reads.
void KeepHistory(const int32_t* last, int32_t* history) {
  memcpy(history, last, kHistory * sizeof(int32_t));
}

// Zeroed filter memory and history act as silence before the first block. The byte-wise clear
// requires State to be plain data.
template <typename State>
void Zero(State* state) {
  memset(state, 0, sizeof(*state));
}

}  // namespace

void SigProcResampleReset(SigProcResampleState48To16* state) { Zero(state); }
void SigProcResampleReset(SigProcResampleState16To48* state) { Zero(state); }
void SigProcResampleReset(SigProcResampleState48To8* state) { Zero(state); }
void SigProcResampleReset(SigProcResampleState22To16* state) { Zero(state); }
void SigProcResampleReset(SigProcResampleState16To22* state) { Zero(state); }
void SigProcResampleReset(SigProcResampleState22To8* state) { Zero(state); }
void SigProcResampleReset(SigProcResampleState8To22* state) { Zero(state); }

// 480 samples are lowpassed into words 16 to 495, with the old history in 8 to 15 and the last
// eight, from 488, kept for next time. 160 steps of 3:2 leave 320 words, halved to 160 samples.
// The fractional output starts eight words ahead of its input in the same buffer.
void SigProcResample48To16(const int16_t* in, int16_t* out, SigProcResampleState48To16* state,
                           int32_t* scratch) {
  SigProcLowpassBy2ShortToInt(in, 480, scratch + 16, state->lowpass_48);
  RestoreHistory(state->history_3_2, scratch + 8);
  KeepHistory(scratch + 488, state->history_3_2);
  SigProcResample48To32(scratch + 8, scratch, 160);
  SigProcDownBy2IntToShort(scratch, 320, out, state->down_32_16);
}

// 160 samples double to 320 words, 80 steps of 4:3 leave 240, and the last doubling gives 480.
void SigProcResample16To48(const int16_t* in, int16_t* out, SigProcResampleState16To48* state,
                           int32_t* scratch) {
  SigProcUpBy2ShortToInt(in, 160, scratch + 16, state->up_16_32);
  RestoreHistory(state->history_4_3, scratch + 8);
  KeepHistory(scratch + 328, state->history_4_3);
  SigProcResample32To24(scratch + 8, scratch, 80);
  SigProcUpBy2IntToShort(scratch, 240, out, state->up_24_48);
}

void SigProcResample48To8(const int16_t* in, int16_t* out, SigProcResampleState48To8* state,
                          int32_t* scratch) {
  // The halved signal sits at words 256 to 495, just past the 240 lowpassed words at 16 to 255, so
  // the two do not overlap. The lengths run 480, 240, 160, 80.
  SigProcDownBy2ShortToInt(in, 480, scratch + 256, state->down_48_24);
  SigProcLowpassBy2IntToInt(scratch + 256, 240, scratch + 16, state->lowpass_24);
  RestoreHistory(state->history_3_2, scratch + 8);
  KeepHistory(scratch + 248, state->history_3_2);
  SigProcResample48To32(scratch + 8, scratch, 80);
  SigProcDownBy2IntToShort(scratch, 160, out, state->down_16_8);
}

void SigProcResample22To16(const int16_t* in, int16_t* out, SigProcResampleState22To16* state,
                           int32_t* scratch) {
  // Five sub-blocks of 44 samples make up 220. Each goes 88, 64, 32, giving 160 in total, and the
  // history links sub-blocks just as it links calls.
  for (int block = 0; block < 5; ++block, in += 44, out += 32) {
    SigProcUpBy2ShortToInt(in, 44, scratch + 16, state->up_22_44);
    RestoreHistory(state->history_11_8, scratch + 8);
    KeepHistory(scratch + 96, state->history_11_8);
    SigProcResample44To32(scratch + 8, scratch, 8);
    SigProcDownBy2IntToShort(scratch, 64, out, state->down_32_16);
  }
}

void SigProcResample16To22(const int16_t* in, int16_t* out, SigProcResampleState16To22* state,
                           int32_t* scratch) {
  // The 16:11 step writes 16-bit output directly, so no room is left in front of the history. Each
  // 40 samples become 80 words, then 55 samples; four rounds give 220.
  for (int block = 0; block < 4; ++block, in += 40, out += 55) {
    SigProcUpBy2ShortToInt(in, 40, scratch + 8, state->up_16_32);
    RestoreHistory(state->history_16_11, scratch);
    KeepHistory(scratch + 80, state->history_16_11);
    SigProcResample32To22IntToShort(scratch, out, 5);
  }
}

void SigProcResample22To8(const int16_t* in, int16_t* out, SigProcResampleState22To8* state,
                          int32_t* scratch) {
  // Each half of 110 samples is lowpassed at full length, reduced by ten 11:8 steps to 80 words
  // and halved to 40 samples, so 220 become 80.
  for (int block = 0; block < 2; ++block, in += 110, out += 40) {
    SigProcLowpassBy2ShortToInt(in, 110, scratch + 16, state->lowpass_22);
    RestoreHistory(state->history_11_8, scratch + 8);
    KeepHistory(scratch + 118, state->history_11_8);
    SigProcResample44To32(scratch + 8, scratch, 10);
    SigProcDownBy2IntToShort(scratch, 80, out, state->down_16_8);
  }
}

void SigProcResample8To22(const int16_t* in, int16_t* out, SigProcResampleState8To22* state,
                          int32_t* scratch) {
  // Each 40 samples double to 80 words at 18 to 97, shrink to 55 by five 16:11 steps and double to
  // 110, so two rounds turn 80 samples into 220.
  for (int block = 0; block < 2; ++block, in += 40, out += 110) {
    SigProcUpBy2ShortToInt(in, 40, scratch + 18, state->up_8_16);
    RestoreHistory(state->history_16_11, scratch + 10);
    KeepHistory(scratch + 90, state->history_16_11);
    SigProcResample32To22IntToInt(scratch + 10, scratch, 5);
    SigProcUpBy2IntToShort(scratch, 55, out, state->up_11_22);
  }
}

}  // namespace webrtc
