/*
 * Turns one encoded macroblock into H.264 CAVLC bits in the slice's bit writer, and fills the hook
 * table through which either this coder or the CABAC one is reached. A macroblock goes out in
 * bitstream order: skip run, type, prediction, coded block pattern, QP step, residual. Two values
 * in the slice link one macroblock to the next, the count of skipped ones not yet written and the
 * last coded luma QP. A macroblock that overflows has already stored bits and may have moved that
 * QP, so the state must be stashed before it is written and popped before it is retried.
 */
#include "codec/encoder/cavlc_codes.h"
#include "codec/encoder/cavlc_residual.h"
#include "codec/encoder/chroma_qp.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/entropy_hooks.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/nonzero_cache.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// A macroblock leaving no more room than this is answered with 64, so that
// the next one cannot run out of buffer.
constexpr int32_t kMbRoomBytes = 800;


// nC of the block at a cache position: the mean of the left and top counts
// that are available (clause 9.2.1).
int32_t NeighbourCount(const uint8_t* cache, int32_t pos) {
  // The cache has rows of eight entries, so the block above lies 8 back. With both counts present
  // the mean rounds up: 3 and 4 give (3 + 4 + 1) >> 1 = 4.
  const uint8_t left = cache[pos - 1], top = cache[pos - 8];
  if (left != kNeighbourUnavailable && top != kNeighbourUnavailable) return (left + top + 1) >> 1;
  if (left != kNeighbourUnavailable) return left;
  if (top != kNeighbourUnavailable) return top;
  return 0;
}

// The 4x4 block (raster index) where the 4x4 blocks of 8x8 block b start.
int32_t First4x4Of8x8(int32_t b) { return (b >> 1) * 8 + (b & 1) * 2; }

// ref_idx_l0 as te(v) with `active` references (written only with two or more).
void WriteRefIdx(SBsWriter* bs, int32_t active, int8_t ref) {
  // With two references te(v) is a single inverted bit, so index 0 is written as 1.
  if (active == 2)
    BsWriteOneBit(bs, ref == 0 ? 1 : 0);
  else
    BsWriteUE(bs, static_cast<uint32_t>(ref));
}

// The predictor is read at the same raster index as the vector, so `block` must be the first 4x4
// block of the partition, where both are looked up. Horizontal goes before vertical.
void WriteMvd(SBsWriter* bs, const SMB* mb, const SMbCache* cache, int32_t block) {
  BsWriteSE(bs, mb->sMv[block].iMvX - cache->sMbMvp[block].iMvX);
  BsWriteSE(bs, mb->sMv[block].iMvY - cache->sMbMvp[block].iMvY);
}

// The inter prediction of the macroblock after its mb_type.
void WriteInterPrediction(SBsWriter* bs, const SMB* mb, const SMbCache* cache, int32_t active) {
  // With one active reference the decoder infers index 0, and an index written here would be read
  // as the start of a vector.
  const bool refs = active > 1;
  switch (mb->uiMbType) {
    case MB_TYPE_16x16:
      if (refs) WriteRefIdx(bs, active, mb->pRefIndex[0]);
      WriteMvd(bs, mb, cache, 0);
      break;
    case MB_TYPE_16x8:
      // Both indices precede both vectors in the stream. pRefIndex has one entry per 8x8 quadrant,
      // so the upper half reads entry 0 and the lower half entry 2.
      if (refs) {
        WriteRefIdx(bs, active, mb->pRefIndex[0]);
        WriteRefIdx(bs, active, mb->pRefIndex[2]);
      }
      WriteMvd(bs, mb, cache, 0);
      // Raster block 8 starts the third row of 4x4 blocks, the top of the lower half.
      WriteMvd(bs, mb, cache, 8);
      break;
    case MB_TYPE_8x16:
      if (refs) {
        WriteRefIdx(bs, active, mb->pRefIndex[0]);
        WriteRefIdx(bs, active, mb->pRefIndex[1]);
      }
      WriteMvd(bs, mb, cache, 0);
      // Raster block 2 starts the third column, the left edge of the right half.
      WriteMvd(bs, mb, cache, 2);
      break;
    default: {  // 8x8
      for (int32_t b = 0; b < 4; ++b) {
        const uint8_t sub = mb->uiSubMbType[b];
        BsWriteUE(bs, sub == SUB_MB_TYPE_8x8 ? 0 : sub == SUB_MB_TYPE_8x4 ? 1 : sub == SUB_MB_TYPE_4x8 ? 2 : 3);
      }
      // This must be the same test that picks mb_type 4 in WelsWriteMbCavlc. That type tells the
      // decoder to expect no indices, so if the two differed the rest of the slice would be
      // misread.
      const bool ref0 = mb->pRefIndex[0] == 0 && mb->pRefIndex[1] == 0 && mb->pRefIndex[2] == 0 &&
                        mb->pRefIndex[3] == 0;
      if (refs && !ref0) {
        for (int32_t b = 0; b < 4; ++b) WriteRefIdx(bs, active, mb->pRefIndex[b]);
      }
      for (int32_t b = 0; b < 4; ++b) {
        // Vectors are grouped by quadrant. Quadrant 3 starts at 8 + 2 = 10, and its four 4x4
        // vectors are blocks 10, 11, 14 and 15.
        const int32_t first = First4x4Of8x8(b);
        switch (mb->uiSubMbType[b]) {
          case SUB_MB_TYPE_8x8:
            WriteMvd(bs, mb, cache, first);
            break;
          case SUB_MB_TYPE_8x4:
            WriteMvd(bs, mb, cache, first);
            WriteMvd(bs, mb, cache, first + 4);
            break;
          case SUB_MB_TYPE_4x8:
            WriteMvd(bs, mb, cache, first);
            WriteMvd(bs, mb, cache, first + 1);
            break;
          default:
            for (int32_t k : {0, 1, 4, 5}) WriteMvd(bs, mb, cache, first + k);
            break;
        }
      }
      break;
    }
  }
}

// Results are ORed together and the loops stop at the first nonzero one, so a block that cannot be
// coded ends the residual early.
int32_t WriteResidual(PCavlcParamCalFunc run_extractor, const SMB* mb, const SMbCache* cache, SBsWriter* bs) {
  const int16_t* levels = cache->pDct;
  const uint8_t* counts = cache->iNonZeroCoeffCount;
  const uint8_t cbp = mb->uiCbp;
  int32_t ret = ENC_RETURN_SUCCESS;
  // The DC block is sent even when cbp is 0, and it takes its nC from the neighbours of block 0.
  if (mb->uiMbType == MB_TYPE_INTRA16x16) {
    ret |= WelsWriteBlockResidualCavlc(run_extractor, levels + kLumaDcOffset, 16,
                                       NeighbourCount(counts, kLumaCachePos[0]), bs);
    // The luma pattern of this type is all or nothing, so any set bit sends the 15 AC levels of
    // all sixteen blocks.
    if (cbp & 15) {
      for (int32_t i = 0; i < 16 && ret == 0; ++i) {
        ret |= WelsWriteBlockResidualCavlc(run_extractor, levels + 16 * i, 15,
                                           NeighbourCount(counts, kLumaCachePos[i]), bs);
      }
    }
  } else {
    for (int32_t i = 0; i < 16 && ret == 0; ++i) {
      // Four consecutive blocks share one cbp bit: blocks 4 to 7 test bit 1. A block whose bit is
      // clear writes nothing, not even an empty token.
      if (cbp & (1 << (i >> 2))) {
        ret |= WelsWriteBlockResidualCavlc(run_extractor, levels + 16 * i, 16,
                                           NeighbourCount(counts, kLumaCachePos[i]), bs);
      }
    }
  }
  // The upper cbp bits are 1 for chroma DC alone and 2 for DC and AC. An nC of -1 selects the
  // chroma DC code table.
  if ((cbp >> 4) >= 1 && ret == 0) {
    ret |= WelsWriteBlockResidualCavlc(run_extractor, levels + kChromaDcOffset, 4, -1, bs);
    ret |= WelsWriteBlockResidualCavlc(run_extractor, levels + kChromaDcOffset + 4, 4, -1, bs);
  }
  if ((cbp >> 4) == 2) {
    for (int32_t i = 0; i < 8 && ret == 0; ++i) {
      ret |= WelsWriteBlockResidualCavlc(run_extractor, levels + kChromaAcOffset + 16 * i, 15,
                                         NeighbourCount(counts, kChromaCachePos[i]), bs);
    }
  }
  return ret;
}

}  // namespace

// Returns 0, or the overflow answer when a level has no code or the room is short. It also
// corrects the macroblock's QP and transform flag to what the decoder will infer when they are not
// written.
int32_t WelsWriteMbCavlc(sWelsEncCtx* context, SSlice* slice, SMB* mb) {
  SBsWriter* bs = slice->pSliceBsa;
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const SMbCache* cache = &slice->sMbCacheInfo;
  const SWelsSliceHeader& header = slice->sSliceHeaderExt.sSliceHeader;
  const bool intra_slice = header.eSliceType == kSliceTypeI;

  // A skipped macroblock stores no bits and only lengthens the run. The decoder gives it the
  // previous QP, so the record takes that one too.
  if (mb->uiMbType == MB_TYPE_SKIP) {
    mb->uiLumaQp = slice->uiLastMbQp;
    mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, param->iChromaQpOffset);
    ++slice->iMbSkipRun;
    return ENC_RETURN_SUCCESS;
  }
  if (!intra_slice) {
    BsWriteUE(bs, static_cast<uint32_t>(slice->iMbSkipRun));
    slice->iMbSkipRun = 0;
  }

  // In P slices the intra types are numbered after the five inter types 0 to 4.
  const uint32_t type_offset = intra_slice ? 0 : 5;
  const uint8_t cbp = mb->uiCbp;
  const bool transform_8x8 = param->bTransform8x8Mode;
  switch (mb->uiMbType) {
    case MB_TYPE_INTRA4x4:
      BsWriteUE(bs, type_offset);
      if (transform_8x8) BsWriteOneBit(bs, mb->uiTransformSize8x8Flag);
      for (int32_t i = 0; i < 16; ++i) {
        BsWriteOneBit(bs, cache->pPrevIntra4x4PredModeFlag[i] != 0);
        if (cache->pPrevIntra4x4PredModeFlag[i] == 0)
          BsWriteBits(bs, 3, static_cast<uint32_t>(cache->pRemIntra4x4PredModeFlag[i]) & 7);
      }
      break;
    case MB_TYPE_INTRA16x16: {
      // The DC variants for missing neighbours are all DC in the stream.
      const uint32_t mode = cache->uiLumaI16x16Mode > 3 ? 2 : cache->uiLumaI16x16Mode;
      BsWriteUE(bs, type_offset + 1 + mode + 4 * (cbp >> 4) + ((cbp & 15) != 0 ? 12 : 0));
      break;
    }
    case MB_TYPE_16x16:
      BsWriteUE(bs, 0);
      break;
    case MB_TYPE_16x8:
      BsWriteUE(bs, 1);
      break;
    case MB_TYPE_8x16:
      BsWriteUE(bs, 2);
      break;
    default: {
      const bool ref0 = mb->pRefIndex[0] == 0 && mb->pRefIndex[1] == 0 && mb->pRefIndex[2] == 0 &&
                        mb->pRefIndex[3] == 0;
      BsWriteUE(bs, ref0 ? 4 : 3);
      break;
    }
  }
  const bool intra = mb->uiMbType == MB_TYPE_INTRA4x4 || mb->uiMbType == MB_TYPE_INTRA16x16;
  if (intra) {
    // Chroma DC is mode 0, unlike luma DC, which is 2, so values above 3 fold to 0 here.
    const int32_t chroma_mode = mb->uiChmaI8x8Mode > 3 ? 0 : mb->uiChmaI8x8Mode;
    BsWriteUE(bs, static_cast<uint32_t>(chroma_mode));
  } else {
    WriteInterPrediction(bs, mb, cache, header.uiNumRefIdxL0Active);
  }

  if (mb->uiMbType != MB_TYPE_INTRA16x16)
    BsWriteUE(bs, intra ? cavlc::CodeTables().cbp_code_intra[cbp] : cavlc::CodeTables().cbp_code_inter[cbp]);
  // The flag is sent only when luma levels follow. Otherwise the decoder infers 0, and the record
  // is set to match.
  if (!intra && transform_8x8 && mb->bLargePartitions) {
    if (cbp & 15)
      BsWriteOneBit(bs, mb->uiTransformSize8x8Flag);
    else
      mb->uiTransformSize8x8Flag = 0;
  }

  if (cbp != 0 || mb->uiMbType == MB_TYPE_INTRA16x16) {
    // A step outside -26..25 is written as its modulo-52 equal, which
    // decodes to the same QP.
    int32_t delta = mb->uiLumaQp - slice->uiLastMbQp;
    // From 51 to 0 the step -51 becomes 1; from 10 to 36 the step 26 becomes -26.
    if (delta < -26) delta += 52;
    if (delta > 25) delta -= 52;
    BsWriteSE(bs, delta);
    slice->uiLastMbQp = mb->uiLumaQp;
    if (WriteResidual(context->pFuncList->sEntropyHooks.pfCavlcParamCal, mb, cache, bs) != ENC_RETURN_SUCCESS)
      return ENC_RETURN_VLCOVERFLOWFOUND;
  } else {
    // No step was written, so the decoder carries the previous QP on, and the record must hold the
    // same one.
    mb->uiLumaQp = slice->uiLastMbQp;
    mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, param->iChromaQpOffset);
  }

  // A refused store leaves the writer's overflow flag set: the macroblock is
  // retried like one that does not fit.
  if (bs->bOverflow || bs->pEndBuf - bs->pCurBuf <= kMbRoomBytes) return ENC_RETURN_VLCOVERFLOWFOUND;
  return ENC_RETURN_SUCCESS;
}

int32_t CavlcGetBsPosition(SSlice* slice) { return BsGetBitsPos(slice->pSliceBsa); }

// Saves the write position, the bits not yet stored and the last QP. Bytes stored later need no
// copy, because the retry overwrites them. `value` is kept for the caller and handed back by
// CavlcStashPopMbStatus.
void CavlcStashMbStatus(SMbStepBackState* state, SSlice* slice, int32_t value) {
  const SBsWriter* bs = slice->pSliceBsa;
  state->pCurBuf = bs->pCurBuf;
  state->uiCurBits = bs->uiCurBits;
  state->iLeftBits = bs->iLeftBits;
  state->iValue = value;
  state->uiLastMbQp = slice->uiLastMbQp;
}

int32_t CavlcStashPopMbStatus(SMbStepBackState* state, SSlice* slice) {
  SBsWriter* bs = slice->pSliceBsa;
  bs->pCurBuf = state->pCurBuf;
  bs->uiCurBits = state->uiCurBits;
  bs->iLeftBits = state->iLeftBits;
  // The refused store belongs to the macroblock being taken back. Left set, the flag would make
  // the retry answer overflow whatever its size.
  bs->bOverflow = false;
  slice->uiLastMbQp = state->uiLastMbQp;
  return state->iValue;
}

void WriteSliceEndCavlc(SSlice* slice) {
  SBsWriter* bs = slice->pSliceBsa;
  BsRbspTrailingBits(bs);
  // The zero byte follows the payload without moving pCurBuf, so it is not counted in the length,
  // and it is left out when the buffer is full.
  if (bs->pCurBuf < bs->pEndBuf) *bs->pCurBuf = 0;
}

void WelsInitEntropyHooks(SEntropyHooks* hooks, uint32_t cpu_features, bool cabac) {
  // The run extractor is chosen before the coder, so the table holds one in the CABAC case as
  // well.
  WelsInitCavlcParamCalFunc(&hooks->pfCavlcParamCal, cpu_features);
  if (cabac) {
    hooks->pfWelsSpatialWriteMbSyn = WelsWriteMbCabac;
    hooks->pfGetBsPosition = CabacGetBsPosition;
    hooks->pfStashMBStatus = CabacStashMbStatus;
    hooks->pfStashPopMBStatus = CabacStashPopMbStatus;
    return;
  }
  hooks->pfWelsSpatialWriteMbSyn = WelsWriteMbCavlc;
  hooks->pfGetBsPosition = CavlcGetBsPosition;
  hooks->pfStashMBStatus = CavlcStashMbStatus;
  hooks->pfStashPopMBStatus = CavlcStashPopMbStatus;
}

}  // namespace wels
