#ifndef CODEC_ENCODER_SUB_PEL_SEARCH_H_
#define CODEC_ENCODER_SUB_PEL_SEARCH_H_

// The refinements of a whole-sample vector to quarter samples: the half
// then quarter sample step of the partition decision, and the iterative
// refinement with depths by iSubPelRefine. Candidate predictions are the
// H.264 quarter-sample interpolation of the reference.

#include <stdint.h>

namespace wels {

struct SEncoderFuncList;
struct SMeBlock;
struct SMbCache;
struct SSlice;

// Scratch predictions: four buffers of 20 rows at stride 32 in the
// macroblock cache's search buffer; pBest the one holding the search's current winner, if one does.
struct SSubPelBuffers {
  uint8_t* pBuf[4];
  uint8_t* pBest;
};
void WelsInitSubPelBuffers(SSubPelBuffers* buffers, SMbCache* cache, int32_t offset);

// A block's luma prediction at quarter-sample vector (x, y): the reference
// itself at whole-sample positions (*stride = ref_stride), else interpolated
// into `buffer` (*stride = 16).
const uint8_t* PredictQuarterBlock(const SEncoderFuncList* funcs, const SMeBlock* block, int32_t ref_stride,
                                   int32_t x, int32_t y, uint8_t* buffer, int32_t* stride);

// Half-sample positions around sBestMv (whole samples in quarter units) in
// the order up, down, left, right, then the quarter positions around the
// winner likewise, by SATD + vector cost, a strictly lower cost winning;
// sBestMv and iBestSatdCost take the winner and its prediction goes to
// `dst` (pitch 16).
void WelsSubPelSearchHalfQuarter(const SEncoderFuncList* funcs, uint8_t* dst, SMeBlock* block,
                                 SSubPelBuffers* buffers, int32_t enc_stride, int32_t ref_stride);

// The iterative refinement: `half` rounds of half-sample moves by SAD (the
// current position, then up, down, left, right winning ties), then a SATD,
// then `quarter` rounds of quarter-sample moves by SATD that never go back.
// `keep_satd` with no half rounds starts from iBestSatdCost and takes no
// new SATD. The slice gives the vector range of the predictor's trial.
// -> pRefBlock at the whole-sample part of the result; with `dst` the
// winning prediction is copied there (pitch 16).
uint8_t* WelsSubPelRefine(const SSlice* slice, const SEncoderFuncList* funcs, SMeBlock* block,
                          SSubPelBuffers* buffers, uint8_t* dst, int32_t enc_stride, int32_t ref_stride, int32_t half,
                          int32_t quarter, bool keep_satd);

}  // namespace wels

#endif  // CODEC_ENCODER_SUB_PEL_SEARCH_H_
