#ifndef CODEC_ENCODER_SLICE_ARGUMENT_H_
#define CODEC_ENCODER_SLICE_ARGUMENT_H_

// The rules with which parameter validation completes a slice argument's
// per-slice macroblock counts (uiSliceMbNum) and slice count (uiSliceNum).
// `mbs` is the picture's macroblock count, `mb_cols` x `mb_rows` its size.

#include <stdint.h>

#include "codec/api/codec_app_def.h"

namespace wels {

// Fixed count without rate control: every slice the same share, the last the
// rest. False when a share or the rest is empty, or without an argument.
bool SplitMbsEvenly(int32_t mbs, SSliceArgument* argument);
// Fixed count with rate control: slices keep at least 2 rows (4 when the
// picture is wider than 30 macroblocks), so the count steps down through
// even numbers until it fits. True when *slice_num stays; otherwise
// *slice_num is the new count (at least 1) and the result false.
bool ReduceSliceNumForRows(int32_t mb_cols, int32_t mb_rows, int32_t* slice_num);
// Fixed count with rate control, more than one slice: slices of whole units
// of 2 (or 4) rows, the average rounded half up. True when the last slice
// still gets a whole unit.
bool SplitMbsByRowUnits(int32_t mb_cols, int32_t mb_rows, SSliceArgument* argument);
// Every slice gets `mbs_per_slice`; false only without an argument.
bool FillSliceMbNum(int32_t mbs_per_slice, SSliceArgument* argument);
// Raster mode with explicit counts: the list is cut or completed to cover
// the picture exactly. False when all entries together fall short.
bool NormaliseRasterSliceMbNum(int32_t mbs, SSliceArgument* argument);

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_ARGUMENT_H_
