#ifndef CODEC_ENCODER_FUNCTION_TABLE_H_
#define CODEC_ENCODER_FUNCTION_TABLE_H_

// The encoder's one table of routines with more than one implementation:
// kernels chosen from the CPU feature word and hooks chosen from the coding
// parameters, filled at every initialisation. All forms of a kernel give the
// same results, so the bitstream does not depend on the CPU. A slot that no
// installer fills stays null (the table is allocated zeroed).
//
// Blocks are in their fixed order. Blocks whose routines come with later
// parts of the encoder are held as untyped slots of the right count until
// their families are built; the per-picture hooks are set by their owners.

#include <stdint.h>

#include "codec/common/block_copy.h"
#include "codec/common/deblock.h"
#include "codec/common/expand_picture.h"
#include "codec/common/intra_prediction.h"
#include "codec/common/mc.h"
#include "codec/common/reconstruction.h"
#include "codec/encoder/coefficient_scan.h"
#include "codec/encoder/deblocking.h"
#include "codec/encoder/distortion_kernels.h"
#include "codec/encoder/entropy_hooks.h"
#include "codec/encoder/forward_transform.h"
#include "codec/encoder/inter_neighbour_cache.h"
#include "codec/encoder/intra_mode_decision.h"
#include "codec/encoder/me_block.h"
#include "codec/encoder/memory_zero.h"
#include "codec/encoder/quantisation.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_search_hooks.h"
#include "codec/encoder/skip_decision_hooks.h"
#include "codec/encoder/texture_measure.h"
#include "codec/encoder/trellis_quant.h"

namespace wels {

class IWelsParametersetStrategy;
struct SMB;
struct SMbCache;
struct SSlice;
struct SWelsMD;
struct SVAAFrameInfo;
struct SWelsSvcCodingParam;
struct sWelsEncCtx;

// A slot whose routine type arrives with its family.
typedef void (*PWelsUntypedFunc)();

// The inter decision of a P-slice macroblock (context, mode-decision record,
// slice, macroblock, cache).
typedef void (*PInterMdFunc)(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);

// The choice among the partitions below 16x16 after the 16x16 search; the
// best cost is md->iCostLuma before and after.
typedef void (*PInterFineMdFunc)(sWelsEncCtx* context, SWelsMD* md, SSlice* slice, SMB* mb, SMbCache* cache);
// An intra alternative inside a P slice -> true when the macroblock was
// coded as intra.
typedef bool (*PIntraInInterFunc)(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);
// The scroll vector as the search's hint (analysis, mode decision).
typedef void (*PScrollHintFunc)(const SVAAFrameInfo* vaa, SWelsMD* md);

// (four 8x8 SADs) -> 0..15
typedef int32_t (*PSadQuadrantPatternFunc)(const int32_t* sads);

struct SEncoderFuncList {
  SBorderExpandKernels sExpandPicFunc;                   // 1: luma, chroma, chroma
  PFillNeighbourCacheFunc pfFillInterNeighbourCache;     // 2: neighbour-cache loader
  PMbTextureVarianceFunc pfTextureMeasure16x16;          // 3: block statistics
  PSadQuadrantPatternFunc pfSadQuadrantPattern;
  PSetInt32x16Func pfFill16Int32;
  PIntraInInterFunc pfIntraInInterMd;                    // 4: per picture,
  PInterFineMdFunc pfInterFineMd;
  PScrollHintFunc pfScrollHint;
  PInterMdFunc pfInterMd;                                //    the inter decision per slice mode
  PBackgroundSkipFunc pfBackgroundSkip;                  // 5: background detection
  PStoreMbQpFunc pfStoreMbQp;
  PScreenSkipFunc pfScreenStaticSkip;                    // 6: screen static and scroll skips
  PWelsUntypedFunc pfPictureModeHook;                    // 7
  SWelsMcFuncTable sMcFuncs;                             // 8: motion compensation
  SDistortionKernels sDistortionFuncs;                   // 9: distortion, cost and search
  SIntraCostHooks sIntraCostHooks;                       // 10: per picture: intra costs,
  PIntraFineMdFunc pfIntraFineMd;                        //     the intra 4x4 decision
  SIntraPredKernels sIntraPredFuncs;                     // 11: intra prediction
  PSadRow8PositionsFunc pfEightPositionSad[2];           // 12: 8x8, 16x16 (screen content)
  PMotionSearchFunc pfMotionSearch[3];                   // 13: by static class,
  PSearchMethodFunc pfSearchMethod[BLOCK_SIZE_ALL];      //     patterns by block size,
  PCalculateSatdFunc pfCalculateSatd;                    //     final cost
  PCheckDirectionalMvFunc pfCheckDirectionalMv;          // 14: direction-vector check,
  SScreenFeatureKernels sScreenFeatureFuncs;             //     feature routines,
  PLineSearchFunc pfVerticalLineSearch;                  //     line searches,
  PLineSearchFunc pfHorizontalLineSearch;
  PFeatureAdaptationFunc pfFeatureAdaptationHook;        //     feature adaptation
  SBlockCopyKernels sCopyFuncs;                          // 15: block copies
  SForwardTransformKernels sTransformFuncs;              // 16: transforms, scans, run
  SScanKernels sScanFuncs;                               //     counters, quantisation
  SQuantisationKernels sQuantFuncs;
  STrellisQuantKernels sTrellisFuncs;
  SReconstructionKernels sReconstructionFuncs;           // 17: dequantisation, reconstruction
  PWelsUntypedFunc pfNeverFilledReconstruction;          //     (no routine)
  SDeblockKernelTable sDeblockingFuncs;                  // 18: edge filters,
  PComputeInterBsFunc pfMbBoundaryStrength;              //     boundary strengths
  PDeblockSliceFunc pfAfterSliceHook;                    // 19: deblocking per slice or nothing
  PNonZeroCountToFlagsFunc pfNonZeroCountToFlags;        // 20
  SWelsRcFunc sWelsRcFunc;                               // 21: rate control
  PWelsUntypedFunc pfNeverFilled;                        // 22
  PSetMemoryZeroFunc pfSetMemZeroSize8;                  // 23: sizes a multiple of 8,
  PSetMemoryZeroFunc pfSetMemZeroSize64Aligned16;        //     of 64,
  PSetMemoryZeroFunc pfSetMemZeroSize64;                 //     of 64 (second slot)
  SEntropyHooks sEntropyHooks;                           // 24: entropy coding

  IWelsParametersetStrategy* pParametersetStrategy;
};
typedef SEncoderFuncList SWelsFuncPtrList;

// Fills the context's table (pFuncList) for `param` and the feature word and
// creates the parameter-set strategy, which the caller deletes with the
// table: 0, or 1 when the strategy cannot be made (every slot is filled
// first).
int32_t WelsInitFunctionTable(sWelsEncCtx* context, const SWelsSvcCodingParam* param, uint32_t cpu_features);

}  // namespace wels

#endif  // CODEC_ENCODER_FUNCTION_TABLE_H_
