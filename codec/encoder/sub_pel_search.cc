#include "codec/encoder/sub_pel_search.h"

#include <string.h>

#include <algorithm>
#include <type_traits>

#include "codec/common/mc_planes.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/me_block.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

constexpr int32_t kSubPelBufferBytes = 640;

// The moves of one round: up, down, left, right.
constexpr int8_t kSubPelMoveX[4] = {0, 0, -1, 1};
constexpr int8_t kSubPelMoveY[4] = {-1, 1, 0, 0};

// The half-sample planes around one block for the candidates of the
// half-then-quarter search: each candidate is the full sample, one plane's
// sample or the rounded average of two, as the interpolation composes its
// sixteen positions, so a search filters each plane once instead of once or
// twice per candidate. The search reaches the whole-sample centre, the half
// samples two quarters along an axis and the quarters one along an axis from
// those; their operands lie at whole-sample offsets (x, y) with x in
// -1 .. width - 1 and y in 0 .. height - 1 of the horizontal plane, x in
// 0 .. width - 1 and y in -1 .. height - 1 of the vertical one, and both in
// -1 .. size - 1 of the centre one, which is what each plane holds. The
// centre plane is filtered when a candidate first needs it.
class PlanesAround {
 public:
  PlanesAround(const SEncoderFuncList* funcs, const SMeBlock* block, int32_t ref_stride, int32_t x, int32_t y)
      : funcs_(funcs),
        width_(kBlockWidth[block->eBlockSize]),
        height_(kBlockHeight[block->eBlockSize]),
        ref_stride_(ref_stride),
        x_(x),
        y_(y),
        centre_(block->pColocatedRef + (y >> 2) * ref_stride + (x >> 2)) {
    const SWelsMcFuncTable& mc = funcs_->sMcFuncs;
    mc.pfLumaHalfHor(centre_ - 1, ref_stride_, planes_[kHor - 1] + kStride, kStride, width_ + 1, height_);
    mc.pfLumaHalfVer(centre_ - ref_stride_, ref_stride_, planes_[kVer - 1] + 1, kStride, width_, height_ + 1);
  }

  // The prediction at quarter-sample vector (x, y): a plane's samples
  // (*stride theirs) or their average in `buffer` (*stride = 16).
  const uint8_t* Predict(int32_t x, int32_t y, uint8_t* buffer, int32_t* stride) {
    const int32_t dx = x - x_, dy = y - y_;
    const int32_t fx = dx & 3, fy = dy & 3, index = fy * 4 + fx;
    const uint8_t* first = Sample(g_kuiQuarterPlaneFirst[index], dx >> 2, (dy >> 2) + (fy == 3), stride);
    if ((index & 5) == 0) return first;
    int32_t second_stride = 0;
    const uint8_t* second = Sample(g_kuiQuarterPlaneSecond[index], (dx >> 2) + (fx == 3), dy >> 2, &second_stride);
    funcs_->sMcFuncs.pfSampleAverage(buffer, 16, first, *stride, second, second_stride, width_, height_);
    *stride = 16;
    return buffer;
  }

 private:
  enum { kFull, kHor, kVer, kCen };
  static constexpr int32_t kStride = 32;
  static constexpr int32_t kRows = 17;  // a 16-row block's, with offsets -1 .. 15

  const uint8_t* Corner() const { return centre_ - ref_stride_ - 1; }

  // Plane `plane` at whole-sample offset (dx, dy) from the centre.
  const uint8_t* Sample(int32_t plane, int32_t dx, int32_t dy, int32_t* stride) {
    if (plane == kFull) {
      *stride = ref_stride_;
      return centre_ + dy * ref_stride_ + dx;
    }
    if (plane == kCen && !centre_filtered_) {
      funcs_->sMcFuncs.pfLumaHalfCentre(Corner(), ref_stride_, planes_[kCen - 1], kStride, width_ + 1, height_ + 1);
      centre_filtered_ = true;
    }
    *stride = kStride;
    return planes_[plane - 1] + (dy + 1) * kStride + dx + 1;
  }

  const SEncoderFuncList* funcs_;
  const int32_t width_, height_, ref_stride_, x_, y_;
  const uint8_t* centre_;
  bool centre_filtered_ = false;
  alignas(16) uint8_t planes_[3][kRows * kStride];
};

// The candidate predictions of one search: each lands in a buffer that does
// not hold the winner so far. With `planes` they come from those.
class CandidateRing {
 public:
  CandidateRing(SSubPelBuffers* buffers, const SEncoderFuncList* funcs, const SMeBlock* block, int32_t ref_stride,
                PlanesAround* planes = nullptr)
      : buffers_(buffers), funcs_(funcs), block_(block), ref_stride_(ref_stride), planes_(planes) {}

  struct SPrediction {
    const uint8_t* pData;
    int32_t iStride;
  };
  SPrediction Predict(int32_t x, int32_t y) {
    next_ = (next_ + 1) & 3;
    if (buffers_->pBuf[next_] == buffers_->pBest) next_ = (next_ + 1) & 3;
    SPrediction p;
    p.pData = planes_ != nullptr
                  ? planes_->Predict(x, y, buffers_->pBuf[next_], &p.iStride)
                  : PredictQuarterBlock(funcs_, block_, ref_stride_, x, y, buffers_->pBuf[next_], &p.iStride);
    return p;
  }
  // The last prediction becomes the winner; a buffer holding it is not
  // reused, and the reference or the planes holding it stay as they are.
  void Keep(const SPrediction& p) {
    best_ = p;
    buffers_->pBest = p.pData == buffers_->pBuf[next_] ? buffers_->pBuf[next_] : nullptr;
  }
  // The winner's samples into `dst` (pitch 16).
  void CopyBest(uint8_t* dst) const {
    const int32_t w = kBlockWidth[block_->eBlockSize], h = kBlockHeight[block_->eBlockSize];
    const auto rows = [&](auto width) {
      for (int32_t row = 0; row < h; ++row) memcpy(dst + 16 * row, best_.pData + row * best_.iStride, width);
    };
    if (w == 16)
      rows(std::integral_constant<size_t, 16>());
    else if (w == 8)
      rows(std::integral_constant<size_t, 8>());
    else
      rows(std::integral_constant<size_t, 4>());
  }

 private:
  SSubPelBuffers* buffers_;
  const SEncoderFuncList* funcs_;
  const SMeBlock* block_;
  int32_t ref_stride_;
  PlanesAround* planes_;
  int32_t next_ = 0;
  SPrediction best_ = {};
};

uint32_t SubPelSatd(const SEncoderFuncList* funcs, const SMeBlock* block, int32_t enc_stride,
              const CandidateRing::SPrediction& p) {
  return static_cast<uint32_t>(
      funcs->sDistortionFuncs.pfBlockSatd[block->eBlockSize](block->pEncBlock, enc_stride, p.pData, p.iStride));
}

uint32_t SubPelSad(const SEncoderFuncList* funcs, const SMeBlock* block, int32_t enc_stride,
             const CandidateRing::SPrediction& p) {
  return static_cast<uint32_t>(
      funcs->sDistortionFuncs.pfBlockSad[block->eBlockSize](block->pEncBlock, enc_stride, p.pData, p.iStride));
}

}  // namespace

void WelsInitSubPelBuffers(SSubPelBuffers* buffers, SMbCache* cache, int32_t offset) {
  for (int32_t i = 0; i < 4; ++i) buffers->pBuf[i] = cache->pBufferInterPredMe + offset + kSubPelBufferBytes * i;
  buffers->pBest = nullptr;
}

const uint8_t* PredictQuarterBlock(const SEncoderFuncList* funcs, const SMeBlock* block, int32_t ref_stride,
                                   int32_t x, int32_t y, uint8_t* buffer, int32_t* stride) {
  const uint8_t* src = block->pColocatedRef + (y >> 2) * ref_stride + (x >> 2);
  if (((x | y) & 3) == 0) {
    *stride = ref_stride;
    return src;
  }
  funcs->sMcFuncs.pfMcLuma(src, ref_stride, buffer, 16, x, y, kBlockWidth[block->eBlockSize],
                           kBlockHeight[block->eBlockSize]);
  *stride = 16;
  return buffer;
}

void WelsSubPelSearchHalfQuarter(const SEncoderFuncList* funcs, uint8_t* dst, SMeBlock* block,
                                 SSubPelBuffers* buffers, int32_t enc_stride, int32_t ref_stride) {
  int32_t x = block->sBestMv.iMvX, y = block->sBestMv.iMvY;
  PlanesAround planes(funcs, block, ref_stride, x, y);
  CandidateRing ring(buffers, funcs, block, ref_stride, &planes);
  CandidateRing::SPrediction start = ring.Predict(x, y);
  ring.Keep(start);
  uint32_t best = SubPelSatd(funcs, block, enc_stride, start) + MvCostQuarter(*block, x, y);
  for (int32_t step = 2; step >= 1; --step) {
    const int32_t cx = x, cy = y;
    for (int32_t m = 0; m < 4; ++m) {
      const int32_t px = cx + step * kSubPelMoveX[m], py = cy + step * kSubPelMoveY[m];
      const CandidateRing::SPrediction p = ring.Predict(px, py);
      const uint32_t cost = SubPelSatd(funcs, block, enc_stride, p) + MvCostQuarter(*block, px, py);
      if (cost < best) {
        best = cost;
        x = px;
        y = py;
        ring.Keep(p);
      }
    }
  }
  block->sBestMv = SMVUnitXY{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  block->iBestSatdCost = best;
  ring.CopyBest(dst);
}

uint8_t* WelsSubPelRefine(const SSlice* slice, const SEncoderFuncList* funcs, SMeBlock* block,
                          SSubPelBuffers* buffers, uint8_t* dst, int32_t enc_stride, int32_t ref_stride, int32_t half,
                          int32_t quarter, bool keep_satd) {
  CandidateRing ring(buffers, funcs, block, ref_stride);
  int32_t x = block->sBestMv.iMvX, y = block->sBestMv.iMvY;
  uint32_t best = keep_satd && half == 0 ? block->iBestSatdCost : block->iBestCost;
  if (half > 0 && block->pParam->iSubPelRefine <= 2) {
    const int32_t px = std::clamp<int32_t>(block->sPredMv.iMvX, 4 * slice->sMvMin.iMvX, 4 * slice->sMvMax.iMvX);
    const int32_t py = std::clamp<int32_t>(block->sPredMv.iMvY, 4 * slice->sMvMin.iMvY, 4 * slice->sMvMax.iMvY);
    if (px != x || py != y) {
      const uint32_t cost = SubPelSad(funcs, block, enc_stride, ring.Predict(px, py)) + MvCostQuarter(*block, px, py);
      if (cost < best) {
        best = cost;
        x = px;
        y = py;
      }
    }
  }
  // Packed as cost << 6 | code, so that one minimum also settles ties: the
  // current position, then up, down, left, right.
  constexpr uint64_t kCode[4] = {2, 6, 16, 48};
  for (int32_t round = 0; round < half; ++round) {
    uint64_t packed = static_cast<uint64_t>(best) << 6;
    int32_t move = -1;
    for (int32_t m = 0; m < 4; ++m) {
      const int32_t px = x + 2 * kSubPelMoveX[m], py = y + 2 * kSubPelMoveY[m];
      const uint64_t cost = SubPelSad(funcs, block, enc_stride, ring.Predict(px, py)) + MvCostQuarter(*block, px, py);
      const uint64_t candidate = cost << 6 | kCode[m];
      if (candidate < packed) {
        packed = candidate;
        move = m;
      }
    }
    if (move < 0) break;
    best = static_cast<uint32_t>(packed >> 6);
    x += 2 * kSubPelMoveX[move];
    y += 2 * kSubPelMoveY[move];
  }
  CandidateRing::SPrediction at = ring.Predict(x, y);
  ring.Keep(at);
  if (!(keep_satd && half == 0)) {
    const uint32_t satd = SubPelSatd(funcs, block, enc_stride, at);
    block->iSearchThreshold = static_cast<int32_t>(satd);
    best = satd + MvCostQuarter(*block, x, y);
  }
  int32_t came_from = -1;  // the move that would go back
  for (int32_t round = 0; round < quarter; ++round) {
    const int32_t cx = x, cy = y;
    int32_t moved = -1;
    for (int32_t m = 0; m < 4; ++m) {
      if (m == came_from) continue;
      const int32_t px = cx + kSubPelMoveX[m], py = cy + kSubPelMoveY[m];
      const CandidateRing::SPrediction p = ring.Predict(px, py);
      const uint32_t cost = SubPelSatd(funcs, block, enc_stride, p) + MvCostQuarter(*block, px, py);
      if (cost < best) {
        best = cost;
        x = px;
        y = py;
        moved = m;
        ring.Keep(p);
      }
    }
    if (moved < 0) break;
    came_from = moved ^ 1;
  }
  if (dst != nullptr) ring.CopyBest(dst);
  block->sBestMv = SMVUnitXY{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  block->iBestSatdCost = best;
  block->iSearchThreshold = static_cast<int32_t>(best - MvCostQuarter(*block, x, y));
  block->pRefBlock = block->pColocatedRef + (y >> 2) * ref_stride + (x >> 2);
  return block->pRefBlock;
}

}  // namespace wels
