/*
 * Decides the Intra 16x16 and chroma predictions of a macroblock, and supplies the candidate rows,
 * block availability and predicted mode that the Intra 4x4 decision works from. Neighbour bits
 * select a row, so a routine is tried only where the samples it reads exist. Both decisions cost
 * distortion plus lambda times the mode bits, using the hooks that WelsSelectIntraCostHooks must
 * have set beforehand. They leave the winning routine and a pointer to its prediction in the cache
 * for the coding step.
 */
#include "codec/encoder/intra_mode_decision.h"

#include <limits.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

constexpr uint8_t kAvailLeft = 1, kAvailTop = 2, kAvailTopLeft = 4, kAvailTopRight = 8;
constexpr int32_t kPlane = 3;

// Indexed by the left, top and top-left bits. Routines 4, 5 and 6 are DC from the left only, from
// the top only and from neither. Plane, routine 3, needs all three neighbours and so appears only
// in row 7.
const SIntraCandidates kIntra16x16[8] = {
    {1, {6}}, {2, {4, 1}}, {2, {5, 0}}, {3, {0, 1, 2}}, {1, {6}}, {2, {4, 1}}, {2, {5, 0}}, {4, {0, 1, 2, 3}},
};
// Chroma numbers DC 0 and vertical 2, the reverse of 16x16, so the two tables cannot be swapped.
const SIntraCandidates kIntraChroma[8] = {
    {1, {6}}, {2, {4, 1}}, {2, {5, 2}}, {3, {2, 1, 0}}, {1, {6}}, {2, {4, 1}}, {2, {5, 2}}, {4, {2, 1, 0, 3}},
};
// The top-right bit, 8, adds routines 3 and 7 where the top exists. DecideIntra4x4 relies on rows
// longer than five starting with 2, 1, 0, so keep that order.
const SIntraCandidates kIntra4x4[16] = {
    {1, {11}},          {3, {9, 1, 8}},       {2, {10, 0}},          {4, {2, 1, 0, 8}},
    {1, {11}},          {3, {9, 1, 8}},       {2, {10, 0}},          {7, {2, 1, 0, 8, 4, 5, 6}},
    {1, {11}},          {3, {9, 1, 8}},       {4, {10, 0, 3, 7}},    {6, {2, 1, 0, 8, 3, 7}},
    {1, {11}},          {3, {9, 1, 8}},       {4, {10, 0, 3, 7}},    {9, {2, 1, 0, 8, 3, 7, 4, 5, 6}},
};

// Column and row, in 4x4 blocks, of each block in decoding order.
constexpr int8_t kBlockX[16] = {0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3};
constexpr int8_t kBlockY[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};

constexpr uint8_t BlockAvail(uint8_t mb, int32_t block) {
  const int32_t x = kBlockX[block], y = kBlockY[block];
  const bool left = x > 0 || (mb & kAvailLeft) != 0;
  const bool top = y > 0 || (mb & kAvailTop) != 0;
  const bool top_left = (x > 0 && y > 0) || (x == 0 && y > 0 && (mb & kAvailLeft) != 0) ||
                        (y == 0 && x > 0 && (mb & kAvailTop) != 0) || (x == 0 && y == 0 && (mb & kAvailTopLeft) != 0);
  // Above the macroblock the top-right lies in the top neighbour, or for the
  // last column in the top-right one; inside it only where that block is
  // coded already.
  bool top_right = false;
  if (y == 0) {
    top_right = (mb & (x < 3 ? kAvailTop : kAvailTopRight)) != 0;
  } else {
    // Block 3 at (1, 1) would need block 4 at (2, 0), which is coded later, and block 11 likewise
    // needs block 12. Blocks 7, 13 and 15 would reach into the macroblock to the right.
    top_right = block != 3 && block != 7 && block != 11 && block != 13 && block != 15;
  }
  return static_cast<uint8_t>((left ? kAvailLeft : 0) | (top ? kAvailTop : 0) | (top_left ? kAvailTopLeft : 0) |
                              (top_right ? kAvailTopRight : 0));
}

struct SBlockAvailTable {
  uint8_t uiAvail[16][16];
  constexpr SBlockAvailTable() : uiAvail() {
    for (int mb = 0; mb < 16; ++mb) {
      for (int block = 0; block < 16; ++block) uiAvail[mb][block] = BlockAvail(static_cast<uint8_t>(mb), block);
    }
  }
};
constexpr SBlockAvailTable kBlockAvail;

// ue(v) lengths of the H.264 numbers 0..3.
constexpr int32_t kUeBits[4] = {1, 3, 3, 5};

// One candidate costed: the prediction lands in the free one of two
// buffers; a strictly cheaper one becomes the best and its buffer is kept.
struct SAlternatingBest {
  uint8_t* pBuffers[2];
  int32_t iFree = 0;
  int32_t iCost = INT_MAX;
  int32_t iRoutine = 0;
  // Null until an offer is accepted.
  uint8_t* pBest = nullptr;
  uint8_t* Free() const { return pBuffers[iFree]; }
  void Offer(int32_t cost, int32_t routine) {
    if (cost >= iCost) return;
    iCost = cost;
    iRoutine = routine;
    pBest = pBuffers[iFree];
    // Flips only on success, so a losing prediction is overwritten by the next one.
    iFree ^= 1;
  }
};

}  // namespace

// Reads sDistortionFuncs, so the distortion kernels have to be installed in the list first.
void WelsSelectIntraCostHooks(SEncoderFuncList* list, bool low_complexity) {
  SIntraCostHooks& hooks = list->sIntraCostHooks;
  const SDistortionKernels& kernels = list->sDistortionFuncs;
  if (low_complexity) {
    hooks.pfSampleCost = kernels.pfBlockSad;
    hooks.pfIntra16x16Combined3 = kernels.pfIntraCost16x16Sad;
    hooks.pfIntraChromaCombined3 = kernels.pfIntraCostChromaSad;
    // With null here, DecideIntra4x4 tries DC, H and V one at a time.
    hooks.pfIntra4x4Combined3 = nullptr;
  } else {
    hooks.pfSampleCost = kernels.pfBlockSatd;
    hooks.pfIntra16x16Combined3 = kernels.pfIntraCost16x16Satd;
    hooks.pfIntraChromaCombined3 = kernels.pfIntraCostChromaSatd;
    hooks.pfIntra4x4Combined3 = kernels.pfIntraCost4x4Satd;
  }
}

const SIntraCandidates& Intra16x16Candidates(uint8_t avail) { return kIntra16x16[avail & 7]; }
const SIntraCandidates& IntraChromaCandidates(uint8_t avail) { return kIntraChroma[avail & 7]; }
const SIntraCandidates& Intra4x4Candidates(uint8_t avail) { return kIntra4x4[avail & 15]; }
// Only mb_avail is masked; block must be 0 to 15.
uint8_t Intra4x4BlockAvail(uint8_t mb_avail, int32_t block) { return kBlockAvail.uiAvail[mb_avail & 15][block]; }

// Routines 4 to 6 count as DC, which is number 2 here and costs three bits; for chroma DC is
// number 0 and costs one.
int32_t Intra16x16ModeBits(int32_t routine) { return kUeBits[routine > kPlane ? 2 : routine]; }
int32_t IntraChromaModeBits(int32_t routine) { return kUeBits[routine > kPlane ? 0 : routine]; }

int32_t EncPredIntra4x4Mode(const int8_t* mode_cache, int32_t position) {
  const int32_t left = mode_cache[position - 1];
  const int32_t top = mode_cache[position - 8];
  // A negative entry on either side forces DC, mode 2. Otherwise the smaller mode is predicted:
  // left 5 and top 1 give 1.
  if (left < 0 || top < 0) return 2;
  return left < top ? left : top;
}

int32_t MdI16x16(const SEncoderFuncList* funcs, const SDqLayer* layer, SMbCache* cache, int32_t lambda) {
  const SIntraCostHooks& hooks = funcs->sIntraCostHooks;
  const PSampleSadSatdCostFunc cost16 = hooks.pfSampleCost[BLOCK_16x16];
  const PIntraPredFunc* predict = funcs->sIntraPredFuncs.pfPredIntra16x16;
  const uint8_t* enc = cache->pEncMb[0];
  const uint8_t* dec = cache->pDecMb[0];
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t dec_stride = layer->iCsStride[0];
  const SIntraCandidates& candidates = Intra16x16Candidates(cache->uiNeighbourAvail);
  // The winner may lie in pBufferInterPredMe, which must then stay untouched until the luma is
  // coded. Luma uses bytes 0 to 255 of both areas, and MdIntraChroma starts at 256, so neither
  // overwrites the other.
  SAlternatingBest best{{cache->pMemPredMb, cache->pBufferInterPredMe}};

  if (candidates.uiCount == 4 && hooks.pfIntra16x16Combined3 != nullptr) {
    // The combined routine's costs lack one lambda of each mode's bits.
    int32_t mode = 0;
    const int32_t combined =
        hooks.pfIntra16x16Combined3(dec, dec_stride, enc, enc_stride, &mode, lambda, cache->pBufferInterPredMe + 512);
    // The combined call yields a mode and a cost, so the winning prediction is built here.
    predict[mode](best.Free(), dec, dec_stride);
    best.Offer(combined, mode);
    predict[kPlane](best.Free(), dec, dec_stride);
    // Plane's five bits less the lambda added on return. With lambda 4, a combined cost of 500 and
    // a plane distortion of 480 compare as 500 against 496, so plane wins and 500 is returned.
    best.Offer(cost16(best.Free(), 16, enc, enc_stride) + 4 * lambda, kPlane);
    cache->uiLumaI16x16Mode = static_cast<uint8_t>(best.iRoutine);
    cache->pMemPredLuma = best.pBest;
    return best.iCost + lambda;
  }
  for (int32_t i = 0; i < candidates.uiCount; ++i) {
    const int32_t routine = candidates.uiRoutine[i];
    predict[routine](best.Free(), dec, dec_stride);
    best.Offer(cost16(best.Free(), 16, enc, enc_stride) + lambda * Intra16x16ModeBits(routine), routine);
  }
  // This is the routine number, so it can be 4 to 6 and is not always an H.264 mode.
  cache->uiLumaI16x16Mode = static_cast<uint8_t>(best.iRoutine);
  cache->pMemPredLuma = best.pBest;
  return best.iCost;
}

int32_t MdIntraChroma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMbCache* cache, int32_t lambda) {
  const SIntraCostHooks& hooks = funcs->sIntraCostHooks;
  const PSampleSadSatdCostFunc cost8 = hooks.pfSampleCost[BLOCK_8x8];
  const PIntraPredFunc* predict = funcs->sIntraPredFuncs.pfPredIntraChroma;
  const uint8_t* enc_cb = cache->pEncMb[1];
  const uint8_t* enc_cr = cache->pEncMb[2];
  const uint8_t* dec_cb = cache->pDecMb[1];
  const uint8_t* dec_cr = cache->pDecMb[2];
  // Cr is read with the Cb strides, so both planes must share them.
  const int32_t enc_stride = layer->iEncStride[1];
  const int32_t dec_stride = layer->iCsStride[1];
  const SIntraCandidates& candidates = IntraChromaCandidates(cache->uiNeighbourAvail);
  SAlternatingBest best{{cache->pMemPredMb + 256, cache->pBufferInterPredMe + 256}};
  // Both planes predicted, Cr behind Cb, and costed together.
  const auto predict_and_cost = [&](int32_t routine, uint8_t* pred) {
    predict[routine](pred, dec_cb, dec_stride);
    predict[routine](pred + 64, dec_cr, dec_stride);
    return cost8(pred, 8, enc_cb, enc_stride) + cost8(pred + 64, 8, enc_cr, enc_stride);
  };

  if (candidates.uiCount == 4 && hooks.pfIntraChromaCombined3 != nullptr) {
    int32_t mode = 0;
    const int32_t combined = hooks.pfIntraChromaCombined3(dec_cb, dec_stride, enc_cb, enc_stride, &mode, lambda,
                                                          cache->pBufferInterPredMe + 512, dec_cr, enc_cr);
    // Called for its prediction alone; the combined cost already covers this mode.
    predict_and_cost(mode, best.Free());
    best.Offer(combined, mode);
    best.Offer(predict_and_cost(kPlane, best.Free()) + 4 * lambda, kPlane);
    cache->uiChmaI8x8Mode = static_cast<uint8_t>(best.iRoutine);
    cache->pMemPredChroma = best.pBest;
    return best.iCost + lambda;
  }
  for (int32_t i = 0; i < candidates.uiCount; ++i) {
    const int32_t routine = candidates.uiRoutine[i];
    best.Offer(predict_and_cost(routine, best.Free()) + lambda * IntraChromaModeBits(routine), routine);
  }
  cache->uiChmaI8x8Mode = static_cast<uint8_t>(best.iRoutine);
  cache->pMemPredChroma = best.pBest;
  return best.iCost;
}

}  // namespace wels
