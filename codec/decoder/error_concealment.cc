/*
 * Fills in the macroblocks of ctx->pDec that were not decoded correctly, from the last decoded
 * picture or with grey. ConcealPicture picks the method and sets the status flags afterwards. The
 * slice methods walk the missing macroblocks through ForEachMissingMb, whereas the frame method
 * replaces the whole picture. The motion method has two stages that share iConcealMv and
 * pConcealRef in the context: AverageReferenceMotion fills them from the good macroblocks, then
 * ConcealMbByMotion reads them for each missing one.
 */
#include "codec/decoder/error_concealment.h"

#include <assert.h>
#include <string.h>

#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

constexpr uint8_t kGrey = 128;

struct MbGrid {
  int32_t width;
  int32_t height;
};

MbGrid GridOf(const SDecoderContext* ctx) {
  return {static_cast<int32_t>(ctx->pSps->iMbWidth), static_cast<int32_t>(ctx->pSps->iMbHeight)};
}

bool CurrentLayerIsIdr(const SDecoderContext* ctx) {
  // With no current layer the picture's own flag decides. NAL unit type 5 is an IDR slice; the
  // extension header carries its own flag.
  if (ctx->pCurDqLayer == nullptr) return ctx->pDec->bIdr;
  const SNalUnitHeaderExt& info = ctx->pCurDqLayer->sLayerInfo;
  return info.sNalUnitHeader.eNalUnitType == 5 || info.bIdrFlag;
}

// The previous picture as a source: only one of the current picture's size
// can be read over the current picture's sizes.
const Picture* UsableSource(const Picture* prev, const Picture* cur) {
  if (prev == nullptr || prev->pPlane[0] == nullptr) return nullptr;
  if (prev->iWidth != cur->iWidth || prev->iHeight != cur->iHeight) return nullptr;
  return prev;
}

// The end of a plane's share of the picture block; plane writes stay before it.
[[maybe_unused]] const uint8_t* PlaneEnd(const Picture* pic, int32_t plane) {
  // The planes lie back to back, so a plane ends where the next begins. The last has no successor
  // and is taken to be as long as the Cb plane.
  if (plane < 2) return pic->pBuffer[plane + 1];
  return pic->pBuffer[2] + (pic->pBuffer[2] - pic->pBuffer[1]);
}

void FillMb(Picture* cur, int32_t mb_x, int32_t mb_y) {
  for (int32_t plane = 0; plane < 3; ++plane) {
    const int32_t size = plane == 0 ? 16 : 8;
    const int32_t stride = cur->iStride[plane];
    uint8_t* dst = cur->pPlane[plane] + mb_y * size * stride + mb_x * size;
    for (int32_t row = 0; row < size; ++row) memset(dst + row * stride, kGrey, size);
  }
}

void CopyMb(const SDecoderContext* ctx, Picture* cur, const Picture* src, int32_t mb_x, int32_t mb_y) {
  const int32_t luma = cur->iStride[0], src_luma = src->iStride[0];
  ctx->sCopyFunc.pfBlockCopy16x16(cur->pPlane[0] + mb_y * 16 * luma + mb_x * 16, luma,
                                  src->pPlane[0] + mb_y * 16 * src_luma + mb_x * 16, src_luma);
  // Relies on the chroma stride being exactly half the luma stride in both pictures.
  const int32_t chroma = luma / 2, src_chroma = src_luma / 2;
  for (int32_t plane = 1; plane < 3; ++plane) {
    ctx->sCopyFunc.pfBlockCopy8x8(cur->pPlane[plane] + mb_y * 8 * chroma + mb_x * 8, chroma,
                                  src->pPlane[plane] + mb_y * 8 * src_chroma + mb_x * 8, src_chroma);
  }
}

// Counts each macroblock not decoded correctly as concealed and hands it,
// in raster order, to conceal(mb_x, mb_y).
template <typename Conceal>
void ForEachMissingMb(SDecoderContext* ctx, Conceal conceal) {
  const MbGrid grid = GridOf(ctx);
  for (int32_t mb_y = 0; mb_y < grid.height; ++mb_y) {
    for (int32_t mb_x = 0; mb_x < grid.width; ++mb_x) {
      // The flag is only read, so a concealed macroblock still counts as not correctly decoded
      // afterwards.
      if (ctx->sMb.pMbCorrectlyDecodedFlag[mb_y * grid.width + mb_x]) continue;
      // Adds to the picture's count without resetting it first.
      ++ctx->pDec->iMbEcedNum;
      conceal(mb_x, mb_y);
    }
  }
}

// A position in quarter samples of a 16-sample block kept inside [low, high]
// samples: near or past an edge it snaps to a whole sample.
int64_t ClampPosition(int64_t p, int32_t low, int32_t high) {
  // The six-tap luma filter reads 2 samples before a block and 3 after it, so a fractional
  // position needs that much room. With low 0, position 6 snaps to 4, a whole sample that needs no
  // filter, and -5 becomes -8 and then 0.
  if (p < (low + 2) * 4) {
    p &= ~static_cast<int64_t>(3);
    if (p < low * 4) p = low * 4;
  } else if (p > (high - 18) * 4) {
    // With high 176 the limit is 158 * 4 = 632: 635 snaps to 632, and 650 goes to 648 and then to
    // 640, the last position where 16 samples fit.
    p &= ~static_cast<int64_t>(3);
    if (p > (high - 16) * 4) p = (high - 16) * 4;
  }
  return p;
}

// Adds one vector of a decoded block to its reference index's sums.
struct MotionSums {
  int64_t sum[kMaxRefPicCount][2];
  int32_t count[kMaxRefPicCount];
};

void AddBlock(SDecoderContext* ctx, MotionSums* sums, int32_t mb, int32_t block) {
  const int32_t ref = ctx->sMb.pRefIndex[0][mb][block];
  // A negative index means the block has no list-0 reference; such a block adds nothing.
  if (ref < 0 || ref >= kMaxRefPicCount) return;
  sums->sum[ref][0] += ctx->sMb.pMv[0][mb][block][0];
  sums->sum[ref][1] += ctx->sMb.pMv[0][mb][block][1];
  ++sums->count[ref];
  ctx->pConcealRef[ref] = ctx->pRefList[0][ref];
}

}  // namespace

void ConcealPicture(SDecoderContext* ctx) {
  // Without a picture or an SPS there is nothing to size the work by, and no status flag is set.
  if (ctx->pDec == nullptr || ctx->pSps == nullptr) return;
  switch (ctx->pParam->eErrorConMethod) {
    case ERROR_CON_DISABLE:
      // Returns before the lines below the switch, so the picture is neither flagged as concealed
      // nor marked incomplete.
      ctx->iErrorCode |= DecodeStatusBitstreamError;
      return;
    case ERROR_CON_FRAME_COPY:
    case ERROR_CON_FRAME_COPY_CROSS_IDR:
      DoErrorConFrameCopy(ctx);
      break;
    case ERROR_CON_SLICE_COPY:
    case ERROR_CON_SLICE_COPY_CROSS_IDR:
    case ERROR_CON_SLICE_COPY_CROSS_IDR_FREEZE_RES_CHANGE:
      DoErrorConSliceCopy(ctx);
      break;
    default:
      // Has to come first: the copy reads the mean vector and reference computed here.
      AverageReferenceMotion(ctx);
      DoErrorConSliceMVCopy(ctx);
      break;
  }
  ctx->iErrorCode |= DecodeStatusDataConcealed;
  ctx->pDec->bComplete = false;
}

void DoErrorConFrameCopy(SDecoderContext* ctx) {
  Picture* cur = ctx->pDec;
  const MbGrid grid = GridOf(ctx);
  // Counts every macroblock, even correctly decoded ones, because the whole picture is replaced.
  // This is set even when there are no sample planes.
  cur->iMbEcedNum = grid.width * grid.height;
  if (cur->pPlane[0] == nullptr) return;
  const Picture* prev = UsableSource(ctx->pLastDecodedPicture, cur);
  // The plain method does not copy across an IDR picture, which becomes grey instead; the
  // CROSS_IDR variant keeps the source.
  if (ctx->pParam->eErrorConMethod == ERROR_CON_FRAME_COPY && CurrentLayerIsIdr(ctx)) prev = nullptr;
  // memcpy must not be given overlapping memory, so the picture is left as it stands.
  if (prev == cur) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "DoErrorConFrameCopy()::EC memcpy overlap.");
    return;
  }
  for (int32_t plane = 0; plane < 3; ++plane) {
    // Whole strides, padding columns included, in one run. Both pictures must have the same
    // strides, since size comes from cur alone; for 176 x 144 with stride 256 the luma run is
    // 36864 bytes.
    const size_t size = static_cast<size_t>(cur->iStride[plane]) * grid.height * (plane == 0 ? 16 : 8);
    assert(cur->pPlane[plane] + size <= PlaneEnd(cur, plane));
    if (prev == nullptr) {
      memset(cur->pPlane[plane], kGrey, size);
    } else {
      assert(prev->pPlane[plane] + size <= PlaneEnd(prev, plane));
      memcpy(cur->pPlane[plane], prev->pPlane[plane], size);
    }
  }
}

void DoErrorConSliceCopy(SDecoderContext* ctx) {
  Picture* cur = ctx->pDec;
  if (cur->pPlane[0] == nullptr) return;
  const Picture* src = UsableSource(ctx->pLastDecodedPicture, cur);
  if (ctx->pParam->eErrorConMethod == ERROR_CON_SLICE_COPY && CurrentLayerIsIdr(ctx)) src = nullptr;
  if (src == cur) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "DoErrorConSliceCopy()::EC memcpy overlap.");
    return;
  }
  // Correctly decoded macroblocks keep their samples.
  ForEachMissingMb(ctx, [&](int32_t mb_x, int32_t mb_y) {
    if (src != nullptr) {
      CopyMb(ctx, cur, src, mb_x, mb_y);
    } else {
      FillMb(cur, mb_x, mb_y);
    }
  });
}

void AverageReferenceMotion(SDecoderContext* ctx) {
  memset(ctx->iConcealMv, 0, sizeof(ctx->iConcealMv));
  memset(ctx->pConcealRef, 0, sizeof(ctx->pConcealRef));
  // Sums in 64 bits: 16 vectors of up to 2^15 in each of 36864 macroblocks
  // pass 32 bits.
  MotionSums sums = {};
  const MbGrid grid = GridOf(ctx);
  // Top-left 4x4 block of each 8x8 quarter in raster order; adding 1 moves one block right and
  // adding 4 one block down.
  static const int32_t kQuarterFirstBlock[4] = {0, 2, 8, 10};
  for (int32_t mb = 0; mb < grid.width * grid.height; ++mb) {
    if (!ctx->sMb.pMbCorrectlyDecodedFlag[mb]) continue;
    const uint16_t type = ctx->sMb.pMbType[mb];
    // Types are compared whole, not bit by bit, so intra macroblocks match no branch. Each
    // partition adds one vector whatever its area: a 16x16 vector of 8 and two 16x8 vectors of 2
    // average to 12 / 3 = 4.
    if (type == MB_TYPE_16x16 || type == MB_TYPE_SKIP) {
      AddBlock(ctx, &sums, mb, 0);
    } else if (type == MB_TYPE_16x8) {
      AddBlock(ctx, &sums, mb, 0);
      AddBlock(ctx, &sums, mb, 8);
    } else if (type == MB_TYPE_8x16) {
      AddBlock(ctx, &sums, mb, 0);
      AddBlock(ctx, &sums, mb, 2);
    } else if (type == MB_TYPE_8x8 || type == MB_TYPE_8x8_REF0) {
      for (int32_t q = 0; q < 4; ++q) {
        const int32_t first = kQuarterFirstBlock[q];
        switch (ctx->sMb.pSubMbType[mb][q]) {
          case 1:  // 8x8
            AddBlock(ctx, &sums, mb, first);
            break;
          case 2:  // 8x4
            AddBlock(ctx, &sums, mb, first);
            AddBlock(ctx, &sums, mb, first + 4);
            break;
          case 4:  // 4x8
            AddBlock(ctx, &sums, mb, first);
            AddBlock(ctx, &sums, mb, first + 1);
            break;
          case 8:  // 4x4
            for (int32_t offset : {0, 1, 4, 5}) AddBlock(ctx, &sums, mb, first + offset);
            break;
          default:
            break;
        }
      }
    }
  }
  for (int32_t ref = 0; ref < kMaxRefPicCount; ++ref) {
    // An index without vectors keeps its zero vector and null reference, and the division by zero
    // is avoided.
    if (sums.count[ref] == 0) continue;
    // The division truncates toward zero, so -7 / 2 gives -3.
    for (int32_t c = 0; c < 2; ++c) ctx->iConcealMv[ref][c] = static_cast<int32_t>(sums.sum[ref][c] / sums.count[ref]);
  }
}

void DoErrorConSliceMVCopy(SDecoderContext* ctx) {
  Picture* cur = ctx->pDec;
  if (cur->pPlane[0] == nullptr) return;
  const Picture* prev = UsableSource(ctx->pLastDecodedPicture, cur);
  if (prev == cur) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "DoErrorConSliceMVCopy()::EC memcpy overlap.");
    return;
  }
  ForEachMissingMb(ctx, [&](int32_t mb_x, int32_t mb_y) {
    if (prev != nullptr) {
      ConcealMbByMotion(ctx, cur, prev, mb_x, mb_y);
    } else {
      FillMb(cur, mb_x, mb_y);
    }
  });
}

void ConcealMbByMotion(SDecoderContext* ctx, Picture* cur, const Picture* prev, int32_t mb_x, int32_t mb_y) {
  const Picture* ref0 = ctx->pConcealRef[0];
  // A null ref0 means no good macroblock used index 0, so there is no motion to follow and the
  // co-located macroblock is copied.
  if (CurrentLayerIsIdr(ctx) || ref0 == nullptr) {
    CopyMb(ctx, cur, prev, mb_x, mb_y);
    return;
  }
  // The mean vector of index 0, scaled by POC distance to the previous picture
  // when that is not the reference the vectors point at; 64-bit products.
  int64_t mv[2] = {ctx->iConcealMv[0][0], ctx->iConcealMv[0][1]};
  if (prev != ref0) {
    const int64_t to_prev = static_cast<int64_t>(prev->iPoc) - cur->iPoc;
    const int64_t to_ref = static_cast<int64_t>(ref0->iPoc) - cur->iPoc;
    // With cur at POC 8, ref0 at 4 and prev at 6, a component of 10 becomes 10 * -2 / -4 = 5. A
    // reference with the POC of cur gives a zero vector instead of a division by zero.
    for (int64_t& c : mv) c = to_ref == 0 ? 0 : c * to_prev / to_ref;
  }
  int32_t left = 0, right = cur->iWidth, top = 0, bottom = cur->iHeight;
  const SSps* sps = ctx->pSps;
  // Keeps the source block inside the cropped area: a unit of 2 and a bottom offset of 4 move the
  // lower limit from 1088 to 1080.
  if (sps->bFrameCroppingFlag) {
    const int32_t unit = CropUnit(sps);
    left = unit * sps->iFrameCropLeftOffset;
    right = cur->iWidth - unit * sps->iFrameCropRightOffset;
    top = unit * sps->iFrameCropTopOffset;
    bottom = cur->iHeight - unit * sps->iFrameCropBottomOffset;
  }
  // A macroblock is 16 samples, or 64 quarter samples, wide.
  const int32_t px = static_cast<int32_t>(ClampPosition(mb_x * 64 + mv[0], left, right));
  const int32_t py = static_cast<int32_t>(ClampPosition(mb_y * 64 + mv[1], top, bottom));
  // The vector is taken again from the clamped position, so that its fraction agrees with the
  // source pointer passed below.
  const int32_t mvx = px - mb_x * 64, mvy = py - mb_y * 64;

  const int32_t luma = cur->iStride[0], prev_luma = prev->iStride[0];
  ctx->sMcFunc.pfMcLuma(prev->pPlane[0] + (py >> 2) * prev_luma + (px >> 2), prev_luma,
                        cur->pPlane[0] + mb_y * 16 * luma + mb_x * 16, luma, mvx, mvy, 16, 16);
  // Chroma positions in eighth samples: the luma vector as it is.
  const int32_t cx = mb_x * 64 + mvx, cy = mb_y * 64 + mvy;
  const int32_t chroma = cur->iStride[1], prev_chroma = prev->iStride[1];
  for (int32_t plane = 1; plane < 3; ++plane) {
    ctx->sMcFunc.pfMcChroma(prev->pPlane[plane] + (cy >> 3) * prev_chroma + (cx >> 3), prev_chroma,
                            cur->pPlane[plane] + mb_y * 8 * chroma + mb_x * 8, chroma, mvx, mvy, 8, 8);
  }
}

}  // namespace wels
