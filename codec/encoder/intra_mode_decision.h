#ifndef CODEC_ENCODER_INTRA_MODE_DECISION_H_
#define CODEC_ENCODER_INTRA_MODE_DECISION_H_

// The intra mode decision of a macroblock: which predictors its neighbours
// allow, the Intra 16x16 and chroma choices by prediction error plus the
// lambda-weighted bits of the mode, and the predicted Intra 4x4 mode.
//
// Prediction routines are numbered as the predictor tables hold them
// (intra_prediction.h): luma 16x16 and chroma 0..3 with the DC variants 4
// (left only), 5 (top only) and 6 (128); chroma 0 is DC, 2 vertical. Intra
// 4x4: 0..8 and the DC variants 9 (left), 10 (top), 11 (128).
// Availability bits: 1 left, 2 top, 4 top-left, 8 top-right.

#include <stdint.h>

#include "codec/common/block_metrics.h"
#include "codec/encoder/intra_cost.h"

namespace wels {

struct SDqLayer;
struct SEncoderFuncList;
struct SMB;
struct SMbCache;
struct SWelsMD;
struct sWelsEncCtx;

// The intra costs a picture's decisions use, chosen per picture: the SAD
// or the SATD routines of every block size and the combined three-mode
// routines of that family (null where the CPU has none).
struct SIntraCostHooks {
  const PSampleSadSatdCostFunc* pfSampleCost;  // BLOCK_SIZE_ALL entries
  PIntraCost16x16Func pfIntra16x16Combined3;
  PIntraCostChromaFunc pfIntraChromaCombined3;
  PIntraCost4x4Func pfIntra4x4Combined3;  // SATD only
};

// The Intra 4x4 decision of the function table (context, mode-decision
// record, macroblock, cache) -> the best cost.
typedef int32_t (*PIntraFineMdFunc)(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);

// The SAD family for low-complexity pictures, else the SATD family.
void WelsSelectIntraCostHooks(SEncoderFuncList* list, bool low_complexity);

struct SIntraCandidates {
  uint8_t uiCount;
  uint8_t uiRoutine[9];  // in the order they are tried
};

// By the macroblock's left, top and top-left bits (0..7).
const SIntraCandidates& Intra16x16Candidates(uint8_t avail);
const SIntraCandidates& IntraChromaCandidates(uint8_t avail);
// By a 4x4 block's four availability bits.
const SIntraCandidates& Intra4x4Candidates(uint8_t avail);
// The availability bits of 4x4 block `block` (decoding order) of a
// macroblock with neighbours `mb_avail`.
uint8_t Intra4x4BlockAvail(uint8_t mb_avail, int32_t block);

// Bits counted for a mode (ue(v) of its H.264 number, DC variants as DC).
int32_t Intra16x16ModeBits(int32_t routine);
int32_t IntraChromaModeBits(int32_t routine);

// The predicted mode of the block at `position` of the mode cache: the
// smaller of its left and top modes, DC when either is not available.
int32_t EncPredIntra4x4Mode(const int8_t* mode_cache, int32_t position);

// Chooses the Intra 16x16 prediction of the cache's macroblock: leaves the
// routine in uiLumaI16x16Mode and the prediction at pMemPredLuma; returns
// its cost.
int32_t MdI16x16(const SEncoderFuncList* funcs, const SDqLayer* layer, SMbCache* cache, int32_t lambda);
// The same for both chroma planes: uiChmaI8x8Mode and pMemPredChroma.
int32_t MdIntraChroma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMbCache* cache, int32_t lambda);

}  // namespace wels

#endif  // CODEC_ENCODER_INTRA_MODE_DECISION_H_
