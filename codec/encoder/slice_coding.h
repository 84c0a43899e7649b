#ifndef CODEC_ENCODER_SLICE_CODING_H_
#define CODEC_ENCODER_SLICE_CODING_H_

// One slice of the current layer: its header values and syntax, the
// macroblock loop of its kind (intra or P, fixed cut or size-limited) and
// its trailer. Each macroblock is decided, residual-coded, written, and
// re-coded at a higher QP when CAVLC cannot write it.

#include <stdint.h>

namespace wels {

struct SDqLayer;
struct SMB;
struct SSlice;
struct sWelsEncCtx;

// 0, 64 when a macroblock cannot be written even at QP 50, or the failing
// step's code.
int32_t CodeOneSlice(sWelsEncCtx* context, SSlice* slice);

// The P slices' inter decision in the function table: false when the
// encoder services give none. Every P slice installs it; slices coded on several threads
// find it installed by the driver before they start, and only read it.
bool InstallInterDecision(sWelsEncCtx* context);

// The fixed-cut loops.
int32_t CodeISliceMbs(sWelsEncCtx* context, SSlice* slice);
int32_t CodePSliceMbs(sWelsEncCtx* context, SSlice* slice);
// The size-limited loops: the slice ends before the macroblock that takes it
// past its budget, or with its partition.
int32_t CodeISliceMbsSizeLimited(sWelsEncCtx* context, SSlice* slice);
int32_t CodePSliceMbsSizeLimited(sWelsEncCtx* context, SSlice* slice);

// Adds the residual of a coded inter macroblock to the prediction that is
// already in the reconstruction.
void ReconstructInterMb(sWelsEncCtx* context, const SDqLayer* layer, SSlice* slice, SMB* mb);

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_CODING_H_
