#ifndef CODEC_ENCODER_MB_LIST_H_
#define CODEC_ENCODER_MB_LIST_H_

// The macroblock records of all spatial layers, in one block, and the
// per-macroblock arrays they point into.

#include <stdint.h>

namespace wels {

struct sWelsEncCtx;

// The shared arrays for mbs macroblocks (the largest layer's count): 0 or 1.
int32_t AllocMbWorkArrays(sWelsEncCtx* context, int32_t mbs);
void FreeMbWorkArrays(sWelsEncCtx* context);

// Every layer's records, after the layers' slice maps: position, slice
// number, neighbour flags and their entries of the shared arrays. 0 or 1.
int32_t InitMbListD(sWelsEncCtx* context);
void FreeMbListD(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_MB_LIST_H_
