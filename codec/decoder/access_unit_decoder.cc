/*
 * Turns the NAL units gathered in the access unit list into a picture and hands its planes to the
 * caller. DecodeAccessUnit detects a new sequence and prepares the list, DecodeCurrentAccessUnit
 * decodes the slices into ctx->pDec, and DecodeFrameConstruction outputs the result, after which a
 * reference picture is marked and its borders are expanded. The calls share ctx->iTotalNumMbRec:
 * zero stands for a picture without macroblocks yet, and a count below the total for one that is
 * still incomplete. FinishPictureAtBoundary closes such a picture when the next one begins. Errors
 * collect as bits in ctx->iErrorCode, while a non-zero result ends the access unit at hand.
 */
#include <string.h>

#include "codec/common/expand_picture.h"
#include "codec/decoder/access_unit.h"
#include "codec/decoder/bitstream_buffer.h"
#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/nal_parsing.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/ref_list.h"

namespace wels {

namespace {

// Decides how errors are handled below. With concealment off, a bad slice, a frame number gap or a
// failed reference list ends the access unit at once; with it on, the error is noted in iErrorCode
// and decoding goes on to the next unit.
bool ConcealmentOn(PWelsDecoderContext ctx) { return ctx->pParam->eErrorConMethod != ERROR_CON_DISABLE; }

int32_t SpsMbCount(const SSps* sps) { return static_cast<int32_t>(sps->iMbWidth * sps->iMbHeight); }

// Without an SPS nothing counts as missing, so a caller may use ctx->pSps once the answer is true.
bool HasMissingMacroblocks(PWelsDecoderContext ctx) {
  return ctx->pSps != nullptr && ctx->iTotalNumMbRec < SpsMbCount(ctx->pSps);
}

// The sample lies in the planes of a picture of the current buffer.
bool IsHeldPicturePlane(PWelsDecoderContext ctx, const uint8_t* sample) {
  // The sample's address is only compared, not read, so the question may be asked about a plane
  // whose memory is already gone.
  const PPicBuff buf = ctx->pPicBuf[0];
  if (buf == nullptr || sample == nullptr) return false;
  for (int32_t i = 0; i < buf->iCapacity; ++i) {
    const PPicture pic = buf->ppPic[i];
    if (pic == nullptr || pic->pBuffer[0] == nullptr) continue;
    // The rows are the height plus 64, rounded up to a multiple of 32, and the factor 3 / 2 adds
    // the two chroma planes. A height of 720 gives (720 + 95) & ~31 = 800 rows, so the range spans
    // 1200 luma strides.
    const uint8_t* end = pic->pBuffer[0] + pic->iStride[0] * ((pic->iHeight + 95) & ~31) * 3 / 2;
    if (sample >= pic->pBuffer[0] && sample < end) return true;
  }
  return false;
}

// Empties the record that DecodeAccessUnit compares with, so that the next access unit whose
// slices carry an SPS counts as a new sequence. The callers do this only while no macroblock of a
// picture is decoded, since a picture under way must not be split by a new sequence.
void ClearActiveSpsOfLayers(PWelsDecoderContext ctx) {
  memset(ctx->sParamSets.pActiveSpsOfLayer, 0, sizeof(ctx->sParamSets.pActiveSpsOfLayer));
}

// The layer gets pointers, not copies: what is written through the layer shows up in ctx->sMb,
// where this code resets and reads it. DecodeCurrentAccessUnit binds them anew on each call, so
// arrays replaced between two calls leave no stale pointer behind.
void BindLayerMacroblockArrays(PDqLayer layer, SMbArrays* mb) {
  layer->pMbType = mb->pMbType;
  layer->pSliceIdc = mb->pSliceIdc;
  layer->pMv[0] = mb->pMv[0];
  layer->pMvd[0] = mb->pMvd[0];
  layer->pRefIndex[0] = mb->pRefIndex[0];
  layer->pRefPic = mb->pRefPic;
  layer->pNoSubMbPartSizeLessThan8x8Flag = mb->pNoSubMbPartSizeLessThan8x8Flag;
  layer->pTransformSize8x8Flag = mb->pTransformSize8x8Flag;
  layer->pLumaQp = mb->pLumaQp;
  layer->pChromaQp = mb->pChromaQp;
  layer->pCbp = mb->pCbp;
  layer->pCbfDc = mb->pCbfDc;
  layer->pNzc = mb->pNzc;
  layer->pNzcRs = mb->pNzcRs;
  layer->pbTS = mb->pbTS;
  layer->pResidualPredFlag = mb->pResidualPredFlag;
  layer->pInterPredictionDoneFlag = mb->pInterPredictionDoneFlag;
  layer->pMbCorrectlyDecodedFlag = mb->pMbCorrectlyDecodedFlag;
  layer->pMbRefConcealedFlag = mb->pMbRefConcealedFlag;
  layer->pScaledTCoeff = mb->pScaledTCoeff;
  layer->pIntraPredMode = mb->pIntraPredMode;
  layer->pIntra4x4FinalMode = mb->pIntra4x4FinalMode;
  layer->pIntraNxNAvailFlag = mb->pIntraNxNAvailFlag;
  layer->pChromaPredMode = mb->pChromaPredMode;
  layer->pSubMbType = mb->pSubMbType;
}

// Offsets of the 16 luma 4x4 blocks (8x8 quadrants in order) and the 4 + 4
// chroma blocks from a macroblock's top-left sample.
void SetBlockOffsets(PWelsDecoderContext ctx, int32_t luma_stride, int32_t chroma_stride) {
  for (int32_t i = 0; i < 16; ++i) {
    // Bits 0 and 2 of the index give the column, bits 1 and 3 the row. Block 6 (binary 0110) has x
    // = 4 * 2 = 8 and y = 4 * 1 = 4, hence the offset 4 * luma_stride + 8.
    const int32_t x = 4 * ((i & 1) | ((i >> 1) & 2));
    const int32_t y = 4 * (((i >> 1) & 1) | ((i >> 2) & 2));
    ctx->iDecBlockOffsetArray[i] = y * luma_stride + x;
  }
  for (int32_t i = 0; i < 8; ++i) {
    // Entries 16 to 19 and 20 to 23 hold the same four offsets, because each chroma plane is
    // addressed from its own start. For i = 3 and i = 7 alike, j is 3 and the offset is 4 *
    // chroma_stride + 4.
    const int32_t j = i & 3;
    ctx->iDecBlockOffsetArray[16 + i] = 4 * (j >> 1) * chroma_stride + 4 * (j & 1);
  }
}

// The list-0 pictures a slice's inter macroblocks read from are complete.
bool AreSliceReferencesComplete(PWelsDecoderContext ctx, PDqLayer layer, int32_t first_mb, int32_t mb_count) {
  // With more than one slice group the macroblocks of a slice need not follow each other in raster
  // order, so the walk below must ask the slice group map for the next one.
  const bool multi_group = layer->pPps != nullptr && layer->pPps->uiNumSliceGroups > 1;
  // Bit r: list-0 entry r is a complete picture, looked up once for the
  // slice. Screen content may predict from the picture being decoded itself.
  static_assert(kMaxRefListEntries <= 32, "one bit per list entry");
  uint32_t complete_refs = 0;
  for (int32_t r = 0; r < kMaxRefListEntries; ++r) {
    // Entry 1 stands for the picture being decoded in screen content mode. Its bComplete must
    // therefore be set before this call, which DecodeCurrentAccessUnit does.
    const PPicture pic = r == 1 && ctx->pParam->bScreenContentMode ? ctx->pDec : ctx->pRefList[0][r];
    if (pic != nullptr && pic->bComplete) complete_refs |= 1u << r;
  }
  const auto complete = [complete_refs](int8_t ref) {
    // The range is tested before the shift, since shifting by a negative or too large count is
    // undefined. An index outside the list counts as an incomplete reference.
    return ref >= 0 && ref < kMaxRefListEntries && ((complete_refs >> ref) & 1) != 0;
  };
  const int32_t total = ctx->sMb.iMbWidth * ctx->sMb.iMbHeight;
  int32_t mb = first_mb;
  for (int32_t n = 0; n < mb_count; ++n) {
    // Tested before the arrays are read: a macroblock count that runs past the picture, or a group
    // walk that leaves it, gives an incomplete result and not an access outside the arrays.
    if (mb < 0 || mb >= total) return false;
    // The first block of each partition.
    const int8_t* const refs = layer->pRefIndex[0][mb];
    switch (layer->pMbType[mb]) {
      case MB_TYPE_16x16:
      case MB_TYPE_SKIP:
        if (!complete(refs[0])) return false;
        break;
      case MB_TYPE_16x8:
        // The entries number the 4x4 blocks row by row, four to a row. Entry 8 thus begins the
        // lower half of the macroblock, and in the cases below entry 2 begins the right half and
        // entry 10 the lower right quarter.
        if (!complete(refs[0]) || !complete(refs[8])) return false;
        break;
      case MB_TYPE_8x16:
        if (!complete(refs[0]) || !complete(refs[2])) return false;
        break;
      case MB_TYPE_8x8:
      case MB_TYPE_8x8_REF0:
        if (!complete(refs[0]) || !complete(refs[2]) || !complete(refs[8]) || !complete(refs[10])) return false;
        break;
      default:
        break;
    }
    mb = multi_group ? NextMbInSliceGroup(ctx->pFmo, mb) : mb + 1;
  }
  return true;
}

void UpdateStatisticsForOutput(PWelsDecoderContext ctx) {
  SDecoderStatistics& stats = ctx->sDecoderStatistics;
  // The value -1 marks an average that was not set yet. It has to go before the cast to unsigned
  // below, which would turn it into 4294967295.
  if (stats.iAvgLumaQp == -1) stats.iAvgLumaQp = 0;
  const int32_t total = ctx->pCurDqLayer->iMbWidth * ctx->pCurDqLayer->iMbHeight;
  // In 32 bits: a picture's sum stays far below its range (51 a macroblock
  // at most).
  int32_t sum = 0;
  int32_t counted = 0;
  const int8_t* const qps = ctx->sMb.pLumaQp;
  if (ConcealmentOn(ctx)) {
    const uint8_t* const decoded = reinterpret_cast<const uint8_t*>(ctx->sMb.pMbCorrectlyDecodedFlag);
    for (int32_t i = 0; i < total; ++i) {
      // The negated flag is a mask: a QP of 30 with flag 1 gives 30 & -1 = 30, with flag 0 it
      // gives 30 & 0 = 0. This holds only while the flag bytes are exactly 0 or 1, which is also
      // what lets them be summed as the count.
      sum += qps[i] & -static_cast<int32_t>(decoded[i]);
      counted += decoded[i];
    }
  } else {
    for (int32_t i = 0; i < total; ++i) sum += qps[i];
    counted = total > 0 ? total : 0;
  }
  int32_t frame_qp = 0;
  // Guards the division. When concealment is on and no macroblock was decoded correctly, the old
  // average stands in for the picture's QP, so the running average stays where it is.
  if (counted > 0) {
    frame_qp = static_cast<int32_t>(sum / counted);
  } else if (ConcealmentOn(ctx)) {
    frame_qp = stats.iAvgLumaQp;
  }
  // True when the counter stands at its maximum and the next picture would wrap it. The statistics
  // then start over, with this picture's QP as the average.
  if (stats.uiDecodedFrameCount + 1 == 0) {
    ResetDecoderStatistics(&stats);
    stats.iAvgLumaQp = frame_qp;
  } else {
    // In 64 bits: the running product passes 32 bits long before the count wraps.
    const uint64_t weighted = static_cast<uint64_t>(static_cast<uint32_t>(stats.iAvgLumaQp)) *
                                  stats.uiDecodedFrameCount +
                              static_cast<uint32_t>(frame_qp);
    // The new picture weighs in as number count + 1, so the counter must not have been raised for
    // it yet; it is not raised here. An average of 30 over 3 pictures and a new QP of 34 give (30
    // * 3 + 34) / 4 = 31. The division rounds down.
    stats.iAvgLumaQp = static_cast<int32_t>(weighted / (static_cast<uint64_t>(stats.uiDecodedFrameCount) + 1));
  }
  if (ctx->pCurDqLayer->sLayerInfo.bIdrFlag || ctx->pCurDqLayer->sLayerInfo.sNalUnitHeader.eNalUnitType == 5) {
    // An IDR picture with bComplete set goes to the correct ones. An incomplete one is counted
    // only with concealment on, and then apart from them.
    stats.uiIDRCorrectNum += ctx->pDec->bComplete ? 1 : 0;
    if (ConcealmentOn(ctx)) stats.uiEcIDRNum += ctx->pDec->bComplete ? 0 : 1;
  }
}

// ResetDecoderStatistics keeps the width and height, so a reset alone is not taken for a change of
// resolution here.
void NoteOutputSize(PWelsDecoderContext ctx, int32_t width, int32_t height) {
  SDecoderStatistics& stats = ctx->sDecoderStatistics;
  if (stats.uiWidth != static_cast<uint32_t>(width) || stats.uiHeight != static_cast<uint32_t>(height)) {
    ++stats.uiResolutionChangeTimes;
    stats.uiWidth = width;
    stats.uiHeight = height;
  }
}

bool LayerIsIdr(PDqLayer layer) {
  // Type 5 is the H.264 IDR slice. A unit of another type, such as the extension slice of type 20,
  // can be told as IDR only by the flag.
  return layer->sLayerInfo.bIdrFlag || layer->sLayerInfo.sNalUnitHeader.eNalUnitType == 5;
}

// A reference picture's borders are expanded for motion compensation.
void ExpandReference(PWelsDecoderContext ctx, PPicture pic) {
  // In parse-only mode the result is the NAL units and not the samples, so there is nothing to
  // expand.
  if (ctx->pParam->bParseOnly) return;
  WelsExpandPicture(pic->pPlane, pic->iWidth, pic->iHeight, pic->iStride, ctx->sExpandPicFunc.pfExpandLumaBorder,
                    ctx->sExpandPicFunc.pfExpandChromaBorder);
}

// Keeps the frame number that the gap check in DecodeCurrentAccessUnit compares the next slices
// with. Only a reference picture moves it; after any other picture, and with an empty list, the
// old value stands.
void NoteLastRefFrameNum(PWelsDecoderContext ctx) {
  const NalUnitList* list = ctx->pAccessUnitList;
  if (list->uiHandedOut == 0) return;
  if (list->ppUnits[0]->sNalHeaderExt.sNalUnitHeader.uiNalRefIdc > 0) {
    ctx->iLastRefFrameNum = ctx->pCurDqLayer != nullptr
                                ? ctx->pCurDqLayer->sLayerSlice.sSliceHeaderExt.sSliceHeader.iFrameNum
                                : ctx->iLastRefFrameNum;
    // In H.264, memory management operation 5 makes the picture count as frame number 0 from then
    // on, so the next picture is expected to carry 0 or 1.
    if (ctx->bLastHasMmco5) ctx->iLastRefFrameNum = 0;
  }
}

// The slice's picture size is the one the picture and the layer memory were
// made for.
bool SliceFitsPicture(PWelsDecoderContext ctx, PPicture pic, const SSliceHeader& slice) {
  // The picture has to match exactly, while the layer memory is only an upper bound and may be
  // larger. A slice of 45 x 36 macroblocks (720 x 576) fits a 720 x 576 picture in memory made for
  // 1920 x 1088, but not a 1920 x 1088 picture.
  const bool fits = slice.iMbWidth * 16 == pic->iWidth && slice.iMbHeight * 16 == pic->iHeight &&
                    slice.iMbWidth * 16 <= ctx->iLayerMemWidth && slice.iMbHeight * 16 <= ctx->iLayerMemHeight;
  if (!fits) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                 "DecodeCurrentAccessUnit(), slice of %d x %d macroblocks in a picture of %d x %d", slice.iMbWidth,
                 slice.iMbHeight, pic->iWidth >> 4, pic->iHeight >> 4);
  }
  return fits;
}

// The slice's reference list 0; 0 or the list's result.
int32_t BuildSliceRefList(PWelsDecoderContext ctx, int32_t slice_type) {
  // The order is fixed, because reordering works on the list that the first call sets up. Intra
  // slices predict from no other picture and stop after the initial list.
  const int32_t result = WelsInitRefList(ctx);
  if (result != 0 || slice_type == kSliceI || slice_type == kSliceSi) return result;
  return WelsReorderRefList(ctx);
}

// Parsing only: the access unit's NAL units (after an IDR's SPS and PPS)
// appended to the parser output.
int32_t ComposeParserOutput(PWelsDecoderContext ctx) {
  SParserBsInfo* out = ctx->pParserBsInfo;
  const NalUnitList* list = ctx->pAccessUnitList;
  const SSps* sps = ctx->pSps;
  // An error recorded earlier for this context empties the output as a whole, including units that
  // were collected by earlier calls for the same picture.
  if (ctx->iErrorCode != 0) {
    out->iNalNum = out->iSpsWidthInPixel = out->iSpsHeightInPixel = 0;
    out->uiOutBsTimeStamp = 0;
    return ERR_AU_PARSE_ERRORS;
  }
  int64_t offset = 0;
  // No write position is stored: the bytes already in pDstBuff are the sum of the recorded
  // lengths. Setting iNalNum to 0 is thus enough to make the next call write from the start of the
  // buffer.
  for (int32_t i = 0; i < out->iNalNum; ++i) offset += out->pNalLenInByte[i];
  const SNalUnit* first = list->uiHandedOut > list->uiFirst ? list->ppUnits[list->uiFirst] : nullptr;
  out->uiOutBsTimeStamp = first != nullptr ? static_cast<uint64_t>(first->iTimeStamp) : 0;
  const int32_t unit = CropUnit(sps);
  // The coded size is in whole macroblocks and the crop in units of CropUnit. With 68 macroblock
  // rows, a unit of 2 and a bottom offset of 4, the height is 68 * 16 - 2 * 4 = 1080.
  out->iSpsWidthInPixel = sps->iMbWidth * 16 - unit * (sps->iFrameCropLeftOffset + sps->iFrameCropRightOffset);
  out->iSpsHeightInPixel = sps->iMbHeight * 16 - unit * (sps->iFrameCropTopOffset + sps->iFrameCropBottomOffset);
  // bFrameFinished limits the parameter sets to the start of a picture. When a picture's slices
  // arrive over several calls, the later calls find the flag cleared and do not repeat the sets.
  if (first != nullptr && first->sNalHeaderExt.sNalUnitHeader.eNalUnitType == 5 && ctx->bFrameFinished) {
    // Two lengths are about to be added, so at least two entries must be free. With room for 32, a
    // count of 30 still passes, while 31 makes the array grow to 33.
    if (out->iNalNum >= ctx->iMaxNalNum - 1) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO,
                   "DecodeFrameConstruction(): current NAL num (%d) plus sps & pps exceeds permitted num (%d). Will "
                   "expand",
                   out->iNalNum, ctx->iMaxNalNum);
      if (GrowNalLengthArray(ctx, out->iNalNum + 2) != 0) return 1;
    }
    ctx->bParamSetsLost = false;
    const bool subset = first->sNalHeaderExt.sNalUnitHeader.eNalUnitType == 20;
    const SSavedNal& sps_text = subset ? ctx->sSubsetSpsBsInfo[sps->iSpsId] : ctx->sSpsBsInfo[sps->iSpsId];
    const SSavedNal& pps_text = ctx->sPpsBsInfo[ctx->pPps->iPpsId];
    // Checked before a byte is copied, for both sets together, so a failure leaves no half-written
    // pair. The count is cleared as well, which discards what was collected so far.
    if (offset + sps_text.iNalLen + pps_text.iNalLen > kMaxAccessUnitBytes - 1) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR,
                   "DecodeFrameConstruction(): sps pps size: (%d %d) too large. Failed to parse. \n", sps_text.iNalLen,
                   pps_text.iNalLen);
      ctx->iErrorCode |= DecodeStatusOutOfMemory;
      out->iNalNum = 0;
      return 1;
    }
    // The SPS goes first because the PPS refers to it, and a decoder reading the output needs it
    // by then.
    for (const SSavedNal* text : {&sps_text, &pps_text}) {
      memcpy(out->pDstBuff + offset, text->pNalBs, text->iNalLen);
      offset += text->iNalLen;
      out->pNalLenInByte[out->iNalNum++] = text->iNalLen;
    }
    ctx->bFrameFinished = false;
  }
  const int32_t count = static_cast<int32_t>(list->uiLast - list->uiFirst + 1);
  // The array of lengths grows once for the whole access unit, so the loop below has only the byte
  // limit to check. uiLast is inclusive, hence the + 1 in the count.
  if (out->iNalNum + count > ctx->iMaxNalNum) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO,
                 "DecodeFrameConstruction(): current NAL num (%d) exceeds permitted num (%d). Will expand",
                 out->iNalNum + count, ctx->iMaxNalNum);
    if (GrowNalLengthArray(ctx, out->iNalNum + count) != 0) return 1;
  }
  for (uint32_t i = list->uiFirst; i <= list->uiLast; ++i) {
    const SNalUnit* nal = list->ppUnits[i];
    if (offset + nal->iNalLength > kMaxAccessUnitBytes - 1) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR,
                   "DecodeFrameConstruction(): composed output size (%ld) exceeds (%d). Failed to parse. current data "
                   "pos %d out of %d:, previously accumulated num: %d, total num: %d, previously accumulated len: %d, "
                   "current len: %d, current buf pos: %p, header buf pos: %p \n",
                   static_cast<long>(offset + nal->iNalLength), kMaxAccessUnitBytes, static_cast<int32_t>(i),
                   static_cast<int32_t>(list->uiLast), out->iNalNum, out->iNalNum + count,
                   static_cast<int32_t>(offset), nal->iNalLength, static_cast<const void*>(out->pDstBuff + offset),
                   static_cast<const void*>(out->pDstBuff));
      ctx->iErrorCode |= DecodeStatusOutOfMemory;
      out->iNalNum = 0;
      return 1;
    }
    // The bytes are the ones saved from the input, found through the unit's start position;
    // nothing is encoded anew.
    memcpy(out->pDstBuff + offset, ctx->sSavedData.pHead + nal->iStartPos, nal->iNalLength);
    offset += nal->iNalLength;
    out->pNalLenInByte[out->iNalNum++] = nal->iNalLength;
  }
  const int32_t total = ctx->pCurDqLayer->iMbWidth * ctx->pCurDqLayer->iMbHeight;
  // A full picture resets the count and lets the next IDR bring its parameter sets. A partial one
  // keeps the count and the collected units and returns ERR_AU_PARSE_PENDING, so ctx->pDec stays
  // set and the next access unit adds to the same output. A count of zero changes none of this.
  if (ctx->iTotalNumMbRec == total) {
    ctx->iTotalNumMbRec = 0;
    ctx->bFramePending = false;
    ctx->bFrameFinished = true;
  } else if (ctx->iTotalNumMbRec != 0) {
    ctx->bFramePending = true;
    ctx->pDec->bComplete = false;
    ctx->bFrameFinished = false;
    ctx->iErrorCode |= DecodeStatusFramePending;
    return ERR_AU_PARSE_PENDING;
  }
  return 0;
}

}  // namespace

void ResetDecoderStatistics(SDecoderStatistics* stats) {
  // Copied before the structure is cleared, as the values that describe the stream and the log
  // interval have to outlive the counters.
  const SDecoderStatistics kept = *stats;
  *stats = SDecoderStatistics{};
  stats->uiWidth = kept.uiWidth;
  stats->uiHeight = kept.uiHeight;
  stats->iAvgLumaQp = kept.iAvgLumaQp;
  stats->uiProfile = kept.uiProfile;
  stats->uiLevel = kept.uiLevel;
  stats->iStatisticsLogInterval = kept.iStatisticsLogInterval;
}

// Frozen output is counted by kind, IDR or not, and leaves the QP average alone. A picture that is
// neither frozen nor output changes nothing.
void UpdateDecoderStatistics(PWelsDecoderContext ctx, bool output) {
  SDecoderStatistics& stats = ctx->sDecoderStatistics;
  if (ctx->bOutputFrozen) {
    if (LayerIsIdr(ctx->pCurDqLayer)) {
      ++stats.uiFreezingIDRNum;
    } else {
      ++stats.uiFreezingNonIDRNum;
    }
  } else if (output) {
    UpdateStatisticsForOutput(ctx);
  }
}

void ApplyPendingParameterSets(PWelsDecoderContext ctx) {
  SParameterSetStore& sets = ctx->sParamSets;
  ctx->bNewSequence = false;
  // Taken before the field is cleared below, since the test for a new sequence still needs it.
  const uint32_t pending = sets.uiPendingOverwrite;
  // The dequantisation cache is keyed on the PPS id alone: a set applied
  // under an id in use may carry other scaling lists.
  if (pending != 0) ctx->bScaledDequantBuilt = false;
  // The stores have one slot past their regular ids, at index kMaxPpsCount or kMaxSpsCount. A new
  // set waits there while the one it replaces may still be in use.
  if (pending & kOverwritePps) sets.sPpsStore[sets.iOverwritePpsId] = sets.sPpsStore[kMaxPpsCount];
  if (pending & kOverwriteSps) {
    sets.sSpsStore[sets.iOverwriteSpsId] = sets.sSpsStore[kMaxSpsCount];
    // The set is overwritten in place, so its address stays the same and the pointer comparison in
    // DecodeAccessUnit cannot see the change. The flag, and the cleared record below, carry that
    // news instead.
    ctx->bNewSequence = true;
  }
  if (pending & kOverwriteSubsetSps) {
    sets.sSubsetSpsStore[sets.iOverwriteSubsetSpsId] = sets.sSubsetSpsStore[kMaxSpsCount];
  }
  sets.uiPendingOverwrite = 0;
  if ((pending & kOverwriteSubsetSps) || ctx->bNewSequence || ctx->bNextAuNewSeq) {
    ctx->bNewSequence = true;
    ctx->bNextAuNewSeq = false;
    if (ctx->iTotalNumMbRec == 0) ClearActiveSpsOfLayers(ctx);
  }
}

int32_t DecodeFrameConstruction(PWelsDecoderContext ctx, uint8_t** dst, SWelsDecBufferInfo* info) {
  PDqLayer layer = ctx->pCurDqLayer;
  PPicture pic = ctx->pDec;
  const int32_t width = layer->iMbWidth * 16;
  const int32_t height = layer->iMbHeight * 16;
  const int32_t total = layer->iMbWidth * layer->iMbHeight;
  const SSps* sps = layer->pSps;
  // The crop window is read only from the first picture of a sequence and then kept in ctx, so the
  // pictures after it are cropped by the stored values.
  if (pic->bNewSeqBegin) {
    ctx->sOutputCrop = SCropWindow{sps->iFrameCropLeftOffset, sps->iFrameCropTopOffset, sps->iFrameCropRightOffset,
                                   sps->iFrameCropBottomOffset, CropUnit(sps)};
    ctx->bParamSetsLost = false;
    if (ctx->iTotalNumMbRec == total) {
      ctx->bTraceFrameErrors = true;
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO,
                   "DecodeFrameConstruction(): will output first frame of new sequence, %d x %d, crop_left:%d, "
                   "crop_right:%d, crop_top:%d, crop_bottom:%d, ignored error packet:%d.",
                   width, height, ctx->sOutputCrop.iLeft, ctx->sOutputCrop.iRight, ctx->sOutputCrop.iTop,
                   ctx->sOutputCrop.iBottom, ctx->iIgnoredErrorPackets);
      ctx->iIgnoredErrorPackets = 0;
    }
  }
  const SCropWindow& crop = ctx->sOutputCrop;
  // A picture without chroma crops by single samples; its grey chroma
  // planes move by half as many.
  const int32_t out_width = width - crop.iUnit * (crop.iLeft + crop.iRight);
  const int32_t out_height = height - crop.iUnit * (crop.iTop + crop.iBottom);
  // With concealment off the statistics are taken here, before the parse-only return. With it on
  // they wait until the end, when it is known whether the picture is output or frozen.
  if (!ConcealmentOn(ctx)) {
    NoteOutputSize(ctx, out_width, out_height);
    UpdateStatisticsForOutput(ctx);
  }
  if (ctx->pParam->bParseOnly) return ComposeParserOutput(ctx);
  bool frame_complete = true;
  if (ctx->iTotalNumMbRec != total) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG,
                 "DecodeFrameConstruction(): iTotalNumMbRec:%d, total_num_mb_sps:%d, cur_layer_mb_width:%d, "
                 "cur_layer_mb_height:%d ",
                 ctx->iTotalNumMbRec, total, layer->iMbWidth, layer->iMbHeight);
    frame_complete = false;
    // Returns before the count is reset, so the picture stays open and the next access unit goes
    // on filling it.
    if (ctx->bDecodeWithoutDelay) return ERR_AU_NOT_OUTPUT;
  } else if (LayerIsIdr(layer) && ctx->iErrorCode == 0) {
    pic->bComplete = true;
    ctx->bOutputFrozen = false;
  }
  // From here on the picture counts as finished. A zero count makes the next access unit reset the
  // macroblock marks before it decodes, so the comparison with the total had to come first.
  ctx->iTotalNumMbRec = 0;
  info->uiOutYuvTimeStamp = pic->uiTimeStamp;
  const int32_t luma_top = crop.iTop * crop.iUnit, luma_left = crop.iLeft * crop.iUnit;
  // The output points into the picture itself and no samples are copied, so it holds only as long
  // as the picture buffer does. With a unit of 2 and a top offset of 4, luma starts 8 rows down
  // and chroma 4. Both chroma planes use iStride[1].
  dst[0] = pic->pPlane[0] + luma_top * pic->iStride[0] + luma_left;
  dst[1] = pic->pPlane[1] + luma_top / 2 * pic->iStride[1] + luma_left / 2;
  dst[2] = pic->pPlane[2] + luma_top / 2 * pic->iStride[1] + luma_left / 2;
  info->iFormat = videoFormatI420;
  info->iWidth = out_width;
  info->iHeight = out_height;
  info->iStride[0] = pic->iStride[0];
  info->iStride[1] = pic->iStride[1];
  info->iBufferStatus = 1;
  const bool size_changed = out_width != ctx->iLastOutputWidth || out_height != ctx->iLastOutputHeight;
  ctx->iLastOutputWidth = out_width;
  ctx->iLastOutputHeight = out_height;
  const int32_t method = ctx->pParam->eErrorConMethod;
  if (!ConcealmentOn(ctx)) {
    // Without concealment a picture is shown only if it has all its macroblocks and its references
    // were complete.
    info->iBufferStatus = frame_complete && pic->bComplete ? 1 : 0;
  } else if ((method == ERROR_CON_SLICE_COPY_CROSS_IDR_FREEZE_RES_CHANGE ||
              method == ERROR_CON_SLICE_MV_COPY_CROSS_IDR_FREEZE_RES_CHANGE) &&
             ctx->iErrorCode != 0 && size_changed) {
    ctx->bOutputFrozen = true;
  }
  if (info->iBufferStatus == 0) {
    if (!frame_complete) ctx->iErrorCode |= DecodeStatusBitstreamError;
    // The non-zero result makes DecodeCurrentAccessUnit return before it marks the picture as a
    // reference, and leaves ctx->pDec set for the next access unit to decode into.
    return ERR_AU_NOT_OUTPUT;
  }
  // A frozen picture is withheld, but the result stays 0, so it can still become a reference for
  // the pictures after it.
  if (ctx->bOutputFrozen) {
    info->iBufferStatus = 0;
    if (pic->bNewSeqBegin) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO,
                   "DecodeFrameConstruction():New sequence detected, but freezed, correct MBs (%d) out of whole MBs "
                   "(%d).",
                   total - ctx->iMbEcedNum, total);
    }
  }
  ctx->iMbEcedNum = pic->iMbEcedNum;
  ctx->iMbNum = pic->iMbNum;
  ctx->iMbEcedPropNum = pic->iRefConcealedMbCount;
  if (ConcealmentOn(ctx)) {
    if (info->iBufferStatus == 1) NoteOutputSize(ctx, out_width, out_height);
    UpdateDecoderStatistics(ctx, info->iBufferStatus == 1);
  }
  return 0;
}

int32_t DecodeCurrentAccessUnit(PWelsDecoderContext ctx, uint8_t** dst, SWelsDecBufferInfo* info) {
  NalUnitList* list = ctx->pAccessUnitList;
  const uint8_t param_target = ctx->pParam != nullptr ? ctx->pParam->uiTargetDqLayer : 255;
  // The lower of the two limits wins; without parameters the 255 leaves uiTargetLayerId as it is.
  const uint8_t target = ctx->uiTargetLayerId < param_target ? ctx->uiTargetLayerId : param_target;
  // A layer id holds the dependency id above four bits of quality id. A target of 0x12 gives
  // dependency 1, and 255 gives 0x7F >> 4 = 7.
  const uint8_t max_dependency = (target & 0x7F) >> 4;
  PDqLayer layer = ctx->pDqLayer;
  if (layer == nullptr) return 1;
  ctx->pCurDqLayer = layer;
  BindLayerMacroblockArrays(layer, &ctx->sMb);
  uint32_t idx = list->uiFirst;
  if (list->ppUnits[idx]->sNalHeaderExt.uiLayerDqId > target) return 0;
  bool refs_complete = true;
  const SNalUnit* prev = nullptr;
  const SNalUnit* last_decoded = nullptr;
  // Each pass of the outer loop takes a run of units with the same dependency and quality ids; the
  // inner loop takes the run's slices one by one.
  while (idx <= list->uiLast) {
    PNalUnit nal = list->ppUnits[idx];
    // A picture left open by an earlier access unit is continued. A new one is fetched only when
    // there is none, and running out of pictures ends the access unit even with concealment on.
    if (ctx->pDec == nullptr) {
      ctx->pDec = PrefetchPic(ctx->pPicBuf[0]);
      ctx->iTotalNumMbRec = 0;
      if (ctx->pDec == nullptr) {
        WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR,
                     "DecodeCurrentAccessUnit()::::::PrefetchPic ERROR, pSps->iNumRefFrames:%d.",
                     ctx->pSps != nullptr ? ctx->pSps->iNumRefFrames : 0);
        ctx->iErrorCode |= DecodeStatusOutOfMemory;
        return ERR_AU_NO_PICTURE;
      }
      // Screen content may predict from the picture itself, so its samples are set to mid-grey to
      // have a defined value before they are decoded.
      if (ctx->pParam->bScreenContentMode && ctx->pDec->pBuffer[0] != nullptr) {
        const int32_t luma = ctx->pDec->iStride[0] * ((ctx->pDec->iHeight + 95) & ~31);
        memset(ctx->pDec->pBuffer[0], 128, luma + luma / 2);
      }
      ctx->pDec->bNewSeqBegin = ctx->bNewSequence;
    } else if (ctx->iTotalNumMbRec == 0) {
      ctx->pDec->bNewSeqBegin = ctx->bNewSequence;
    }
    PPicture pic = ctx->pDec;
    pic->uiTimeStamp = static_cast<uint64_t>(nal->iTimeStamp);
    // Done only before the first macroblock. A picture continued from an earlier access unit must
    // keep its marks, or its decoded macroblocks would look missing.
    if (ctx->iTotalNumMbRec == 0) {
      const int32_t mbs = (pic->iWidth >> 4) * (pic->iHeight >> 4);
      for (int32_t i = 0; i < mbs; ++i) ctx->sMb.pSliceIdc[i] = -1;
      memset(ctx->sMb.pMbCorrectlyDecodedFlag, 0, mbs * sizeof(bool));
      memset(ctx->sMb.pMbRefConcealedFlag, 0, mbs * sizeof(bool));
      pic->iMbNum = mbs;
      pic->iMbEcedNum = pic->iRefConcealedMbCount = 0;
    }
    ctx->bRefListError = false;
    SetBlockOffsets(ctx, pic->iStride[0], pic->iStride[1]);
    if (nal->sNalHeaderExt.uiLayerDqId > target) return 0;
    const uint8_t dependency = nal->sNalHeaderExt.uiDependencyId;
    const uint8_t quality = nal->sNalHeaderExt.uiQualityId;
    for (;;) {
      nal = list->ppUnits[idx];
      const SNalUnitHeaderExt& head = nal->sNalHeaderExt;
      SSliceHeaderExt& slice_ext = nal->sSliceHeaderExt;
      SSliceHeader& slice = slice_ext.sSliceHeader;
      if (!SliceFitsPicture(ctx, pic, slice)) {
        // Another unit of the access unit names a set of another picture
        // size: decoding it would write outside the picture and the arrays.
        ctx->iErrorCode |= DecodeStatusBitstreamError;
        if (!ConcealmentOn(ctx)) {
          // A picture without macroblocks is given up, while one that already has some stays open.
          // The other error exits below follow the same rule.
          if (ctx->iTotalNumMbRec == 0) ctx->pDec = nullptr;
          return ERR_AU_SLICE_SIZE;
        }
        refs_complete = false;
        // The skipped unit still counts as the last one, because the code after the loop reads
        // last_decoded even when no slice of the run fitted.
        prev = last_decoded = nal;
        ++idx;
        if (idx > list->uiLast) break;
        const SNalUnitHeaderExt& next = list->ppUnits[idx]->sNalHeaderExt;
        if (next.uiDependencyId != dependency || next.uiQualityId != quality) break;
        continue;
      }
      // The layer takes copies of the headers, whereas pBitStringAux and ctx->pSliceHeader point
      // into the unit. The unit must therefore stay in the list while its slice is decoded.
      layer->sLayerInfo = head;
      layer->sLayerSlice.sSliceHeaderExt = slice_ext;
      pic->iFrameNum = slice.iFrameNum;
      pic->iPoc = slice.iPicOrderCntLsb;
      pic->bIdr = slice.bIdrFlag;
      layer->pBitStringAux = &nal->sSliceBitsRead;
      ctx->pFmo = &ctx->sFmoList[slice.iPpsId];
      const int32_t fmo = FmoParamUpdate(ctx->pFmo, slice.pSps, slice.pPps, &ctx->iActiveFmoNum, ctx->pAllocator);
      // This ends the access unit even with concealment on. A result of 1 is a failed allocation;
      // others are put down to the stream.
      if (fmo != 0) {
        if (fmo == 1) {
          ctx->iErrorCode |= DecodeStatusOutOfMemory;
          WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "DecodeCurrentAccessUnit(), Fmo param alloc failed");
        } else {
          ctx->iErrorCode |= DecodeStatusBitstreamError;
          WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "DecodeCurrentAccessUnit(), FmoParamUpdate failed, eSliceType: %d.",
                       slice.eSliceType);
        }
        return ERR_AU_FMO;
      }
      ctx->eSliceType = slice.eSliceType;
      ctx->pSliceHeader = &slice;
      ctx->iFrameNum = slice.iFrameNum;
      ctx->sDecoderStatistics.iCurrentActiveSpsId = slice.iSpsId;
      ctx->sDecoderStatistics.iCurrentActivePpsId = slice.iPpsId;
      ctx->sDecoderStatistics.uiProfile = slice.pSps->uiProfileIdc;
      ctx->sDecoderStatistics.uiLevel = slice.pSps->uiLevelIdc;
      if (prev == nullptr || prev->sNalHeaderExt.uiDependencyId == dependency) {
        layer->pSps = slice.pSps;
        layer->pPps = slice.pPps;
        layer->pDec = pic;
        layer->iMbWidth = slice.iMbWidth;
        layer->iMbHeight = slice.iMbHeight;
        layer->uiLayerDqId = head.uiLayerDqId;
        // The frame number may repeat the last reference's or follow it by one, modulo this range.
        // With a log2 of 4 the range is 16, so after 15 both 15 and 0 pass and 2 is a gap. IDR
        // units and streams that allow gaps are exempt.
        const uint32_t max_frame_num = 1u << slice.pSps->uiLog2MaxFrameNum;
        if (!slice.pSps->bGapsInFrameNumValueAllowedFlag && !IsIdrNal(nal) &&
            slice.iFrameNum != ctx->iLastRefFrameNum &&
            static_cast<uint32_t>(slice.iFrameNum) !=
                (static_cast<uint32_t>(ctx->iLastRefFrameNum) + 1) % max_frame_num) {
          WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                       "referencing pictures lost due frame gaps exist, prev_frame_num: %d, curr_frame_num: %d",
                       ctx->iLastRefFrameNum, slice.iFrameNum);
          ctx->iErrorCode |= DecodeStatusRefLost;
          if (!ConcealmentOn(ctx)) {
            ctx->bParamSetsLost = true;
            return ERR_AU_FRAME_GAP;
          }
          refs_complete = false;
        }
        if (head.uiDependencyId == max_dependency && head.uiQualityId == 0) {
          const int32_t list_result = BuildSliceRefList(ctx, slice.eSliceType);
          if (list_result != 0) {
            ctx->bRefListError = true;
            if (head.uiTemporalId <= 1) ctx->bBaseLayerRefLost = true;
            ctx->iErrorCode |= DecodeStatusRefLost;
            WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG,
                         "reference picture introduced by this frame is lost during transmission! uiTId: %d",
                         head.uiTemporalId);
            if (!ConcealmentOn(ctx)) {
              if (ctx->iTotalNumMbRec == 0) ctx->pDec = nullptr;
              return list_result;
            }
            refs_complete = false;
          }
        }
        // True for the first slice of a run and false for the slices that follow it in the same
        // layer.
        const bool fresh_layer =
            prev == nullptr || prev->sNalHeaderExt.uiDependencyId != dependency || prev->sNalHeaderExt.uiQualityId != quality;
        const int32_t slice_result = ctx->pSliceStage->pfDecodeSlice(ctx, fresh_layer, nal);
        if (slice_result != 0) {
          WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "DecodeCurrentAccessUnit() failed (%d) in frame: %d uiDId: %d uiQId: %d",
                       slice_result, slice.iFrameNum, dependency, quality);
          if (head.uiTemporalId == 0) ctx->bBaseLayerRefLost = true;
          ctx->iErrorCode |= DecodeStatusBitstreamError;
          if (!ConcealmentOn(ctx)) {
            if (ctx->iTotalNumMbRec == 0) ctx->pDec = nullptr;
            return slice_result;
          }
          refs_complete = false;
        }
        // Reconstruction runs only for the target layer. A failure here returns even with
        // concealment on, and marks the picture as incomplete first.
        if (head.uiLayerDqId == target) {
          const int32_t built = ctx->pSliceStage->pfTargetSliceConstruction(ctx);
          if (built != 0) {
            if (head.uiTemporalId == 0) ctx->bBaseLayerRefLost = true;
            ctx->iErrorCode |= DecodeStatusBitstreamError;
            pic->bComplete = false;
            return built;
          }
        }
        if (refs_complete && slice.eSliceType != kSliceI) {
          // An inter slice without a single reference cannot be complete.
          refs_complete = ctx->uiRefCount[0] > 0;
          if (refs_complete) {
            // Set for the check that follows, which may look at this very picture as list entry 1
            // in screen content mode. The final value is written after the loop.
            pic->bComplete = true;
            refs_complete = AreSliceReferencesComplete(ctx, layer, slice.iFirstMbInSlice,
                                                       layer->sLayerSlice.iMbCountInSlice);
          }
        }
      }
      prev = last_decoded = nal;
      ++idx;
      if (idx > list->uiLast) break;
      const SNalUnitHeaderExt& next = list->ppUnits[idx]->sNalHeaderExt;
      if (next.uiDependencyId != dependency || next.uiQualityId != quality) break;
    }
    // Once a slice has cleared refs_complete nothing in this call sets it again, so one bad slice
    // marks the picture as incomplete.
    pic->bComplete = refs_complete;
    if (!refs_complete) ctx->iErrorCode |= DecodeStatusDataConcealed;
    if (last_decoded->sNalHeaderExt.uiLayerDqId == target) {
      if (!ctx->bDecodeWithoutDelay && !ctx->pParam->bParseOnly && HasMissingMacroblocks(ctx) && ConcealmentOn(ctx)) {
        ctx->pSliceStage->pfConcealPicture(ctx);
        // After concealment the count is set to the full picture, or DecodeFrameConstruction would
        // treat it as incomplete.
        ctx->iTotalNumMbRec = SpsMbCount(ctx->pSps);
        pic->iSpsId = ctx->pSps->iSpsId;
        pic->iPpsId = static_cast<int32_t>(ctx->pPps->iPpsId);
      }
      const int32_t built = DecodeFrameConstruction(ctx, dst, info);
      if (built != 0) return built;
      ctx->pLastDecodedPicture = pic;
      if (last_decoded->sNalHeaderExt.sNalUnitHeader.uiNalRefIdc > 0) {
        // With concealment on, a failed marking does not stop the picture: it has been output
        // already, and its borders are still expanded.
        const int32_t marked = MarkAsReference(ctx);
        if (marked == kRefDuplicateFrameNum) ctx->iErrorCode |= DecodeStatusBitstreamError;
        if (marked != 0 && !ConcealmentOn(ctx)) {
          ctx->pDec = nullptr;
          return marked;
        }
        ExpandReference(ctx, pic);
      }
      // Lets go of the finished picture so that the next access unit fetches another one to decode
      // into.
      ctx->pDec = nullptr;
    }
  }
  NoteLastRefFrameNum(ctx);
  return 0;
}

int32_t DecodeAccessUnit(PWelsDecoderContext ctx, uint8_t** dst, SWelsDecBufferInfo* info) {
  NalUnitList* list = ctx->pAccessUnitList;
  ctx->bAccessUnitReady = false;
  ctx->bLastHasMmco5 = false;
  // A new sequence when an IDR comes or a layer's SPS changes.
  SSps* seen[kMaxLayerCount] = {};
  bool new_sequence = false;
  // Only the SPS of a layer's last unit is kept. The second bound stops the loop at the units that
  // were really handed out, whatever uiLast says.
  for (uint32_t i = list->uiFirst; i <= list->uiLast && i < list->uiHandedOut; ++i) {
    const SNalUnit* nal = list->ppUnits[i];
    seen[nal->sNalHeaderExt.uiDependencyId & 7] = nal->sSliceHeaderExt.sSliceHeader.pSps;
    new_sequence = new_sequence || IsIdrNal(nal);
  }
  SSps** active = ctx->sParamSets.pActiveSpsOfLayer;
  int32_t seen_top = 0, active_top = 0;
  for (int32_t d = 0; d < kMaxLayerCount; ++d) {
    if (seen[d] != nullptr) seen_top = d;
    if (active[d] != nullptr) active_top = d;
  }
  // Compares the highest layer and the SPS address it uses. The same layers with the same stored
  // SPS go on with the sequence.
  new_sequence = new_sequence || seen_top != active_top || seen[seen_top] != active[active_top];
  for (int32_t d = 0; d < kMaxLayerCount; ++d) {
    // A new sequence replaces the whole record, with null for layers that do not appear. Otherwise
    // only empty entries are filled, so a layer missing from this access unit keeps its SPS.
    if (new_sequence || active[d] == nullptr) active[d] = seen[d];
  }
  ctx->bNewSequence = ctx->bNewSequence || new_sequence;

  const int32_t prepared = PrepareAccessUnit(ctx);
  const SNalUnit* first = list->ppUnits[list->uiFirst];
  // Recorded before the result is tested, so a dropped access unit reports its layer and reference
  // state too.
  ctx->iVclSeen = 1;
  ctx->iVclTemporalId = first->sNalHeaderExt.uiTemporalId;
  ctx->iVclNalRefIdc = first->sNalHeaderExt.sNalUnitHeader.uiNalRefIdc;
  if (prepared != 0) {
    DropAccessUnit(list);
    if (!ctx->pParam->bParseOnly) info->iBufferStatus = 0;
    // The start of a sequence must not get lost with the dropped units. The flag stays set, and
    // the emptied record makes the next access unit count as new even if ApplyPendingParameterSets
    // clears the flag in between.
    if (ctx->bNewSequence || ctx->bNextAuNewSeq) {
      ctx->bNewSequence = true;
      ctx->bNextAuNewSeq = false;
      if (ctx->iTotalNumMbRec == 0) ClearActiveSpsOfLayers(ctx);
    }
    return prepared;
  }
  ctx->pSps = first->sSliceHeaderExt.sSliceHeader.pSps;
  ctx->pPps = first->sSliceHeaderExt.sSliceHeader.pPps;
  if (ctx->bNewSequence) {
    // The reference lists are emptied before the resolution is synced, as that step may replace
    // the pictures they point to.
    ResetRefLists(ctx);
    const int32_t synced = SyncPictureResolutionExt(ctx, ctx->pSps->iMbWidth, ctx->pSps->iMbHeight);
    // A picture handed out earlier in this call may have gone with the old
    // buffer: it is not handed out then (found by the decoder fuzzer).
    if (!ctx->pParam->bParseOnly && info->iBufferStatus == 1 && !IsHeldPicturePlane(ctx, dst[0])) {
      info->iBufferStatus = 0;
      dst[0] = dst[1] = dst[2] = nullptr;
    }
    if (synced != 0) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "sync picture resolution ext failed,  the error is %d", synced);
      return synced;
    }
  }
  const int32_t decoded = DecodeCurrentAccessUnit(ctx, dst, info);
  // Comes before the result is looked at, so a failed access unit is closed in the list just like
  // a decoded one.
  EndAccessUnit(ctx);
  if (decoded != 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_DEBUG, "returned error from decoding:[0x%x]", decoded);
    return decoded;
  }
  return 0;
}

void FinishPictureAtBoundary(PWelsDecoderContext ctx, uint8_t** dst, SWelsDecBufferInfo* info) {
  NalUnitList* list = ctx->pAccessUnitList;
  const int32_t type = ctx->sCurNalHead.eNalUnitType;
  bool boundary = false;
  if (type == 1 || type == 5 || type == 20) {
    // Applies only while a picture is under way. The test against uiHandedOut keeps the index
    // inside the units handed out, and the newest unit is then compared with the headers saved
    // from the last slice.
    boundary = ctx->iTotalNumMbRec != 0 && list->uiHandedOut > list->uiLast &&
               IsNewAccessUnitVsSaved(&ctx->sLastNalHdrExt, &list->ppUnits[list->uiLast]->sNalHeaderExt,
                                      &ctx->sLastSliceHeader,
                                      &list->ppUnits[list->uiLast]->sSliceHeaderExt.sSliceHeader);
  } else {
    const uint32_t pending = ctx->sParamSets.uiPendingOverwrite;
    // SEI (6) and the access unit delimiter (9) come before the next picture's slices and so end
    // this one. An SPS, PPS or subset SPS (7, 8, 15) does so only when it waits to replace a
    // stored set, which the units gathered so far may still need.
    boundary = type == 6 || type == 9 || (type == 7 && (pending & kOverwriteSps)) ||
               (type == 8 && (pending & kOverwritePps)) || (type == 15 && (pending & kOverwriteSubsetSps));
    if (boundary && list->uiHandedOut > 0) {
      // The units handed out so far belong to the waiting access unit, so the list is closed
      // behind the last of them. The result is not used, as errors also stand in iErrorCode.
      list->uiLast = list->uiHandedOut - 1;
      DecodeAccessUnit(ctx, dst, info);
    }
  }
  // Asked after the decoding above, which may have finished the picture already. What remains is a
  // picture with some macroblocks but not all of them.
  if (!boundary || ctx->iTotalNumMbRec == 0 || !HasMissingMacroblocks(ctx) || ctx->pDec == nullptr) return;
  const bool last_was_ref = ctx->sLastNalHdrExt.sNalUnitHeader.uiNalRefIdc > 0;
  if (ConcealmentOn(ctx)) {
    ctx->pSliceStage->pfConcealPicture(ctx);
    // The concealed picture counts as full before it is output, in the same order as in
    // DecodeCurrentAccessUnit.
    ctx->iTotalNumMbRec = SpsMbCount(ctx->pSps);
    ctx->pDec->iSpsId = ctx->pSps->iSpsId;
    ctx->pDec->iPpsId = static_cast<int32_t>(ctx->pPps->iPpsId);
    DecodeFrameConstruction(ctx, dst, info);
    ctx->pLastDecodedPicture = ctx->pDec;
    if (last_was_ref && MarkAsReference(ctx) == 0) ExpandReference(ctx, ctx->pDec);
  } else if (ctx->pParam->bParseOnly) {
    // The units collected for the incomplete picture are discarded, and the finished flag lets the
    // next IDR bring its SPS and PPS again.
    if (ctx->pParserBsInfo != nullptr) ctx->pParserBsInfo->iNalNum = 0;
    ctx->bFrameFinished = true;
  } else if (DecodeFrameConstruction(ctx, dst, info) != 0) {
    // Losing a reference picture of the lowest temporal layer is reported as missing parameter
    // sets, any other loss as a bitstream error.
    ctx->iErrorCode |= last_was_ref && ctx->sLastNalHdrExt.uiTemporalId == 0 ? DecodeStatusNoParamSets
                                                                              : DecodeStatusBitstreamError;
    ctx->pDec = nullptr;
    // Leaves iLastRefFrameNum as it was, so the gap check compares the next slices with the
    // earlier value.
    return;
  }
  ctx->pDec = nullptr;
  NoteLastRefFrameNum(ctx);
}

}  // namespace wels
