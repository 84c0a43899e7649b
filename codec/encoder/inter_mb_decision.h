#ifndef CODEC_ENCODER_INTER_MB_DECISION_H_
#define CODEC_ENCODER_INTER_MB_DECISION_H_

// The decision of a P-slice macroblock: P_Skip, a partition found by the
// motion search, or intra; then the quarter-sample refinement of the chosen
// vectors, the predictions and the residual coding.

#include <stdint.h>

namespace wels {

struct SMB;
struct SMbCache;
struct SSlice;
struct SWelsMD;
struct sWelsEncCtx;

// Per macroblock of the P loops, after the intra set-up: the reference at
// the macroblock, the prediction cache and the search window.
void MdInterMbInit(sWelsEncCtx* context, SSlice* slice, SMB* mb);

// Before a P decision: reference 0, no costs yet, 8x8 sub-partitions.
void MdInterMbReset(SWelsMD* md, SMB* mb);

// The P-slice decision slot.
void MdInterMb(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

// After the 16x16 decision (`keep_skip`: a skip was found and stands
// unless intra is cheaper): the intra trial, the partition choice, the
// quarter-sample refinement and the residual, or the skip.
void MdInterFinalDecision(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache,
                          bool keep_skip);

// The P_Skip trials: `forced` tries even where the reference gives no hint
// of a skip; `accept` takes the skip whatever its residual.
bool MdPSkipTry(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, bool forced);
bool MdPSkip(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, bool accept);

// The intra-in-P slot: Intra 16x16 when cheaper than the best inter cost,
// then the Intra 4x4 slot and the intra completion.
bool MdIntraInInter(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);

// Residual coding against the cache's predictions and the predictions into
// the reconstruction; the residual is added after the macroblock is written.
void MdInterMbFinish(sWelsEncCtx* context, SSlice* slice, SMB* mb, SMbCache* cache);

// The skip completion: P_Skip with the slice's QP and its prediction as
// the reconstruction.
void MdFinishSkipMb(sWelsEncCtx* context, SSlice* slice, SMB* mb, SMbCache* cache);

// The background path: zero motion from the reference; as background the
// macroblock is a skip whose source takes the reference source's samples,
// otherwise a P16x16 with its residual.
void MdBackgroundMb(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache, bool as_background);

// After each coded P macroblock: its skip SAD and type into the picture.
void StoreMbResult(sWelsEncCtx* context, const SWelsMD* md, SMB* mb);

}  // namespace wels

#endif  // CODEC_ENCODER_INTER_MB_DECISION_H_
